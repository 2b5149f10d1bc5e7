#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbrook::names_data {

// One well-known person of a category, written as the category's own names
// list writes the names (same romanization, same capitalisation).
struct FamousPerson {
    std::string given;
    std::string surname;
    std::string who; // a few words: "President of Croatia 1990–1999", "footballer"
    int line = 0;
};

// One category's list of well-known people, famous/<NAME_SET>.tsv.
struct FamousList {
    std::string category; // the file name without ".tsv"
    std::string path;
    std::vector<FamousPerson> people; // in file order
};

// The header every famous-people list has after its opening comments.
inline constexpr std::string_view kFamousHeader = "given\tsurname\twho";

// The folder of the famous-people lists inside a names sources folder.
inline constexpr std::string_view kFamousFolder = "famous";

// Reads and checks one famous-people list; `path` names it in messages and
// its stem is the category. Each fault adds "<path>:<line>: <problem>" to
// `errors` (line 0 for the file as a whole); the result is only usable when
// none was added.
FamousList ParseFamousList(const std::string& path, std::string_view text,
                           std::vector<std::string>& errors);

// Every *.tsv directly in `directory`, sorted by file name; no lists when the
// folder does not exist. A file with faults adds them to `errors` and is left out.
std::vector<FamousList> ReadFamousDirectory(const std::filesystem::path& directory,
                                            std::vector<std::string>& errors);

// (given name, surname) pairs that no drawn person may carry.
using FullNames = std::set<std::pair<std::string, std::string>>;

// The full names of every list. A reader who knows a famous name knows it
// whatever the category the program was asked for, so the union serves every
// category.
FullNames FullNamesOf(const std::vector<FamousList>& lists);

} // namespace quillbrook::names_data
