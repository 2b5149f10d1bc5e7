#include "Options.h"

#include "names/Categories.h"
#include "names/CommandLine.h"
#include "names/Text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace quillbrook::bulk {
namespace {

template <typename Value, size_t N>
std::optional<Value> LookUp(const std::array<std::pair<std::string_view, Value>, N>& words,
                            std::string_view word) {
    for (const auto& [spelling, value] : words) {
        if (EqualIgnoringAsciiCase(spelling, word)) {
            return value;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, NameShape>, 4> kShapes{{
    {"given", NameShape::FirstName},
    {"surname", NameShape::LastName},
    {"full", NameShape::FirstAndLastName},
    {"initial", NameShape::FirstMiddleAndLastName},
}};
constexpr std::array<std::pair<std::string_view, GenderChoice>, 3> kGenders{{
    {"male", GenderChoice::Male},
    {"female", GenderChoice::Female},
    {"either", GenderChoice::Either},
}};
constexpr std::array<std::pair<std::string_view, Format>, 5> kFormats{{
    {"text", Format::Text},
    {"csv", Format::Csv},
    {"tsv", Format::Tsv},
    {"json", Format::Json},
    {"jsonl", Format::JsonLines},
}};

// Every option by the names it goes by, those that take a value first.
enum class Valued { Count, Shape, Gender, Category, NamesFile, Seed, Format };
enum class Flag { Unique = 100, Bom, ListCategories, Help, Version };

constexpr auto Id(Valued which) {
    return static_cast<int>(which);
}
constexpr auto Id(Flag which) {
    return static_cast<int>(which);
}

constexpr std::array<CommandOption, 12> kOptions{{
    {"count", 'n', true, Id(Valued::Count)},
    {"shape", '\0', true, Id(Valued::Shape)},
    {"gender", 'g', true, Id(Valued::Gender)},
    {"category", 'c', true, Id(Valued::Category)},
    {"names-file", '\0', true, Id(Valued::NamesFile)},
    {"seed", '\0', true, Id(Valued::Seed)},
    {"format", '\0', true, Id(Valued::Format)},
    {"unique", '\0', false, Id(Flag::Unique)},
    {"bom", '\0', false, Id(Flag::Bom)},
    {"list-categories", '\0', false, Id(Flag::ListCategories)},
    {"help", 'h', false, Id(Flag::Help)},
    {"version", '\0', false, Id(Flag::Version)},
}};

void Apply(Options& options, Valued which, std::string_view value) {
    switch (which) {
    case Valued::Count: {
        const auto count = ParseWholeNumber(value, kMaximumCount);
        if (!count || *count == 0) {
            throw UsageError("the count must be a whole number from 1 to " +
                             std::to_string(kMaximumCount) + ", not " + Quoted(value));
        }
        options.count = *count;
        return;
    }
    case Valued::Shape:
        if (const auto shape = LookUp(kShapes, value)) {
            options.shape = *shape;
            return;
        }
        throw UsageError("unknown shape " + Quoted(value) +
                         ": choose given, surname, full or initial");
    case Valued::Gender:
        if (const auto gender = LookUp(kGenders, value)) {
            options.gender = *gender;
            return;
        }
        throw UsageError("unknown gender " + Quoted(value) + ": choose male, female or either");
    case Valued::Category: {
        const auto found = std::find_if(
            kCategoryCaptions.begin(), kCategoryCaptions.end(),
            [&](std::string_view caption) { return EqualIgnoringAsciiCase(caption, value); });
        if (found == kCategoryCaptions.end()) {
            throw UsageError("unknown category " + Quoted(value) +
                             ": --list-categories lists them");
        }
        options.categories.emplace_back(*found);
        return;
    }
    case Valued::NamesFile:
        if (value.empty()) {
            throw UsageError("the names file must be named");
        }
        options.namesFile = value;
        return;
    case Valued::Seed: {
        const auto seed = ParseWholeNumber(value, std::numeric_limits<std::uint64_t>::max());
        if (!seed) {
            throw UsageError("the seed must be a whole number from 0 to " +
                             std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " +
                             Quoted(value));
        }
        options.seed = *seed;
        return;
    }
    case Valued::Format:
        if (const auto format = LookUp(kFormats, value)) {
            options.format = *format;
            return;
        }
        throw UsageError("unknown format " + Quoted(value) +
                         ": choose text, csv, tsv, json or jsonl");
    }
}

} // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    ReadOptions(kOptions, arguments, [&](int id, std::string_view value) {
        switch (static_cast<Flag>(id)) {
        case Flag::Unique:
            options.unique = true;
            return;
        case Flag::Bom:
            options.bom = true;
            return;
        case Flag::ListCategories:
            options.action = Action::ListCategories;
            return;
        case Flag::Help:
            options.action = Action::Help;
            return;
        case Flag::Version:
            options.action = Action::Version;
            return;
        }
        Apply(options, static_cast<Valued>(id), value);
    });
    if (options.bom && (options.format == Format::Json || options.format == Format::JsonLines)) {
        throw UsageError("--bom is for the text, csv and tsv formats: JSON carries no byte order "
                         "mark");
    }
    return options;
}

std::vector<std::string> CategoriesInAlphabeticalOrder() {
    std::vector<std::string> captions(kCategoryCaptions.begin(), kCategoryCaptions.end());
    std::sort(captions.begin(), captions.end());
    return captions;
}

std::string HelpText() {
    return "Usage: quillbrook-names [OPTION]...\n"
           "Writes random personal names from the names file to standard output.\n"
           "\n"
           "  -n, --count N          how many names, from 1 to " +
           std::to_string(kMaximumCount) +
           " (default 1)\n"
           "      --shape SHAPE      given, surname, full or initial: the given name, the\n"
           "                         surname, both, or both with a middle initial between\n"
           "                         (default full)\n"
           "  -g, --gender GENDER    male, female or either (default male)\n"
           "  -c, --category NAME    only names of this category, in any letter case;\n"
           "                         repeat it for more; English draws the Welsh names;\n"
           "                         without it, names of every category\n"
           "      --names-file PATH  the names file, only ever read (default\n"
           "                         DurizeDodur.sqlite in the working directory)\n"
           "      --seed N           start the random draw at N, from 0 to\n"
           "                         18446744073709551615: the same seed, names file and\n"
           "                         options give the same output on every platform\n"
           "      --unique           never the same name twice in one run\n"
           "      --format FORMAT    text (one name a line), csv, tsv, json or jsonl\n"
           "                         (default text); all but text carry the columns\n"
           "                         given_name, middle_initial, surname, gender,\n"
           "                         category and name\n"
           "      --bom              start with a byte order mark (U+FEFF), for\n"
           "                         spreadsheets that read UTF-8 only after one; text,\n"
           "                         csv and tsv\n"
           "      --list-categories  list the categories and end\n"
           "  -h, --help             show this help and end\n"
           "      --version          show the version and end\n"
           "\n"
           "Exit status: 0 on success; 1 when the names file fails or cannot supply the\n"
           "names asked for; 2 for a command line it does not understand.\n"
           "\n"
           "Long options may be shortened to any beginning that names one alone; short\n"
           "options may be grouped (-hn 5); -- ends the options.\n";
}

} // namespace quillbrook::bulk
