// Builds the names database from the names sources:
//   quillbrook-build-names --sources DIR --output FILE
//                          [--rows N] [--cap-per-mille C] [--seed S]
// read by the same rules as the bulk command's (names/CommandLine.h).
// DIR holds one <NAME_SET>.tsv per category, a famous folder of well-known
// people whose full names no row may carry (one list per category), an outside
// folder of such lists derived from outside sources, and a LICENSES folder whose files
// travel inside the database. Any fault in a source is reported as
// file:line: problem and fails the run without touching FILE.

#include "Builder.h"
#include "Database.h"
#include "FamousPeople.h"
#include "Sources.h"
#include "names/CommandLine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillbrook::names_data;
using quillbrook::CommandOption;
using quillbrook::ParseWholeNumber;
using quillbrook::Quoted;
using quillbrook::ReadOptions;
using quillbrook::TryHelpLine;
using quillbrook::UsageError;

std::vector<Notice> ReadNotices(const std::filesystem::path& directory) {
    std::vector<Notice> notices;
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        return notices;
    }
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file()) {
            std::ifstream in(item.path(), std::ios::binary);
            notices.push_back(
                {item.path().filename().string(),
                 {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
        }
    }
    std::sort(notices.begin(), notices.end(),
              [](const Notice& a, const Notice& b) { return a.file < b.file; });
    return notices;
}

constexpr std::string_view kProgram = "quillbrook-build-names";

enum class Option { Sources, Output, Rows, CapPerMille, Seed, Help };

constexpr std::array<CommandOption, 6> kOptions{{
    {"sources", '\0', true, static_cast<int>(Option::Sources)},
    {"output", '\0', true, static_cast<int>(Option::Output)},
    {"rows", '\0', true, static_cast<int>(Option::Rows)},
    {"cap-per-mille", '\0', true, static_cast<int>(Option::CapPerMille)},
    {"seed", '\0', true, static_cast<int>(Option::Seed)},
    {"help", 'h', false, static_cast<int>(Option::Help)},
}};

std::string HelpText() {
    return "Usage: quillbrook-build-names --sources DIR --output FILE [OPTION]...\n"
           "Builds the names database FILE from the names sources in DIR.\n"
           "\n"
           "      --sources DIR        one <NAME_SET>.tsv per category, with famous/ and\n"
           "                           LICENSES/ beside them\n"
           "      --output FILE        the database to write, replaced when whole\n"
           "      --rows N             people per category and gender, from 1 to " +
           std::to_string(std::numeric_limits<int>::max()) + " (default " +
           std::to_string(BuildOptions{}.rowsPerGender) +
           ")\n"
           "      --cap-per-mille C    the most rows of a thousand one name may take, from\n"
           "                           1 to 1000 (default " +
           std::to_string(BuildOptions{}.capPerMille) +
           ")\n"
           "      --seed S             the seed of the draw, from 0 to\n"
           "                           18446744073709551615 (default " +
           std::to_string(BuildOptions{}.seed) +
           ")\n"
           "  -h, --help               show this help and end\n"
           "\n"
           "Exit status: 0 when built; 1 when a source is faulty or the build fails; 2\n"
           "for a command line it does not understand.\n";
}

// A whole number from `least` to `most`, or a UsageError naming `what`.
std::uint64_t WholeNumber(std::string_view what, std::string_view value, std::uint64_t least,
                          std::uint64_t most) {
    const auto number = ParseWholeNumber(value, most);
    if (!number || *number < least) {
        throw UsageError(std::string(what) + " must be a whole number from " +
                         std::to_string(least) + " to " + std::to_string(most) + ", not " +
                         Quoted(value));
    }
    return *number;
}

int Run(const std::vector<std::string>& arguments) {
    std::optional<std::filesystem::path> sourcesDir;
    std::optional<std::filesystem::path> output;
    BuildOptions options;
    bool help = false;
    try {
        constexpr auto kIntMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        ReadOptions(kOptions, arguments, [&](int id, std::string_view value) {
            switch (static_cast<Option>(id)) {
            case Option::Sources:
                sourcesDir = std::filesystem::path(value);
                break;
            case Option::Output:
                output = std::filesystem::path(value);
                break;
            case Option::Rows:
                options.rowsPerGender = static_cast<int>(
                    WholeNumber("the rows per category and gender", value, 1, kIntMost));
                break;
            case Option::CapPerMille:
                options.capPerMille =
                    static_cast<int>(WholeNumber("the cap per mille", value, 1, 1000));
                break;
            case Option::Seed:
                options.seed =
                    WholeNumber("the seed", value, 0, std::numeric_limits<std::uint64_t>::max());
                break;
            case Option::Help:
                help = true;
                break;
            }
        });
        if (!help && !sourcesDir) {
            throw UsageError("the sources folder must be given: --sources DIR");
        }
        if (!help && !output) {
            throw UsageError("the database to write must be given: --output FILE");
        }
    } catch (const UsageError& usage) {
        std::cerr << kProgram << ": " << usage.what() << '\n' << TryHelpLine(kProgram) << '\n';
        return 2;
    }
    if (help) {
        std::cout << HelpText();
        return 0;
    }

    std::vector<std::string> errors;
    const auto sources = ReadSourceDirectory(*sourcesDir, errors);
    // The hand lists first, then the outside ones: each refusal is logged
    // under every list that holds the name, in this order.
    auto famousLists = ReadFamousDirectory(*sourcesDir / std::string(kFamousFolder), errors);
    auto outsideLists = ReadOutsideDirectory(*sourcesDir / std::string(kOutsideFolder), errors);
    famousLists.insert(famousLists.end(), std::make_move_iterator(outsideLists.begin()),
                       std::make_move_iterator(outsideLists.end()));
    options.refusedFullNames.AddLists(famousLists);
    if (!errors.empty()) {
        for (const auto& error : errors) {
            std::cerr << error << '\n';
        }
        std::cerr << "names database not built: " << errors.size() << " fault(s) in the sources\n";
        return 1;
    }
    if (sources.empty()) {
        std::cerr << sourcesDir->string() << ": no names sources (*.tsv)\n";
        return 1;
    }
    for (const auto& category : KnownCategories()) {
        const bool present = std::any_of(sources.begin(), sources.end(),
                                         [&](const auto& s) { return s.category == category; });
        if (!present) {
            std::cerr << "warning: no names source for " << category << '\n';
        }
    }

    std::vector<Person> people;
    BuildReport report;
    for (const auto& source : sources) {
        auto category = BuildPeople(source, options, &report);
        people.insert(people.end(), std::make_move_iterator(category.begin()),
                      std::make_move_iterator(category.end()));
    }
    WriteDatabase(*output, people, sources, ReadNotices(*sourcesDir / "LICENSES"));
    std::cout << output->string() << ": " << sources.size() << " categories, "
              << options.rowsPerGender << " people per category and gender\n";
    // How many draws each list turned away: a name of two lists counts for both.
    for (const auto& list : famousLists) {
        const auto it = report.refusedByList.find(list.label);
        const long refused = it == report.refusedByList.end() ? 0 : it->second;
        std::cout << list.label << ": " << refused
                  << (refused == 1 ? " drawn person" : " drawn people") << " refused, of "
                  << list.people.size() << " listed\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "names database not built: " << e.what() << '\n';
        return 1;
    }
}
