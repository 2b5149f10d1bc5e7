#pragma once

#include "names/CommandLine.h"
#include "names/SQLConnection.h"
#include "names/Selection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillbrook::bulk {

// The most names one run makes.
inline constexpr std::uint64_t kMaximumCount = 10'000'000;

enum class Format { Text, Csv, Tsv, Json, JsonLines };
enum class Action { Generate, ListCategories, Help, Version };

struct Options {
    Action action = Action::Generate;
    std::uint64_t count = 1;
    NameShape shape = NameShape::FirstAndLastName;
    GenderChoice gender = GenderChoice::Male;
    // The captions asked for, spelt as the window spells them; empty for all.
    std::vector<std::string> categories;
    std::string namesFile = kNamesFileName;
    std::optional<std::uint64_t> seed;
    bool unique = false;
    Format format = Format::Text;
    // U+FEFF first, for a spreadsheet that reads a file without one in the
    // system's ANSI code page.
    bool bom = false;
};

// Reads the arguments after the program's name. Throws UsageError
// (names/CommandLine.h).
Options ParseOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string HelpText();

// The captions of the category boxes in alphabetical order, as --list-categories
// prints them.
std::vector<std::string> CategoriesInAlphabeticalOrder();

} // namespace quillbrook::bulk
