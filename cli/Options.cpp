#include "Options.h"

#include "names/Categories.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace quillbrook::bulk {
namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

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

// Digits only: no sign, no blanks, no base prefix. Empty when the text is no
// such number or it exceeds `maximum`.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t maximum) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The options that take a value, by every name they go by.
enum class Valued { Count, Shape, Gender, Category, NamesFile, Seed, Format };

struct ValuedOption {
    std::string_view longName;
    char shortName; // '\0' for none
    Valued which;
};

constexpr std::array<ValuedOption, 7> kValued{{
    {"--count", 'n', Valued::Count},
    {"--shape", '\0', Valued::Shape},
    {"--gender", 'g', Valued::Gender},
    {"--category", 'c', Valued::Category},
    {"--names-file", '\0', Valued::NamesFile},
    {"--seed", '\0', Valued::Seed},
    {"--format", '\0', Valued::Format},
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
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];

        // --name=value, --name value, -x value and -xvalue.
        const ValuedOption* valued = nullptr;
        std::optional<std::string_view> attached;
        for (const ValuedOption& option : kValued) {
            if (argument == option.longName) {
                valued = &option;
            } else if (argument.size() > option.longName.size() &&
                       argument.substr(0, option.longName.size()) == option.longName &&
                       argument[option.longName.size()] == '=') {
                valued = &option;
                attached = argument.substr(option.longName.size() + 1);
            } else if (option.shortName != '\0' && argument.size() >= 2 && argument[0] == '-' &&
                       argument[1] == option.shortName) {
                valued = &option;
                if (argument.size() > 2) {
                    attached = argument.substr(2);
                }
            }
            if (valued != nullptr) {
                break;
            }
        }
        if (valued != nullptr) {
            if (!attached) {
                if (i + 1 == arguments.size()) {
                    throw UsageError("option " + Quoted(argument) + " needs a value");
                }
                attached = arguments[++i];
            }
            Apply(options, valued->which, *attached);
            continue;
        }

        if (argument == "--unique") {
            options.unique = true;
        } else if (argument == "--list-categories") {
            options.action = Action::ListCategories;
        } else if (argument == "-h" || argument == "--help") {
            options.action = Action::Help;
        } else if (argument == "--version") {
            options.action = Action::Version;
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option " + Quoted(argument));
        } else {
            throw UsageError("unexpected argument " + Quoted(argument));
        }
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
           "      --list-categories  list the categories and end\n"
           "  -h, --help             show this help and end\n"
           "      --version          show the version and end\n"
           "\n"
           "Exit status: 0 on success; 1 when the names file fails or cannot supply the\n"
           "names asked for; 2 for a command line it does not understand.\n";
}

} // namespace quillbrook::bulk
