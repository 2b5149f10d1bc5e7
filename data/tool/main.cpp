// Builds the names database from the names sources:
//   quillbrook-build-names --sources DIR --output FILE
//                          [--rows N] [--cap-per-mille C] [--seed S]
// DIR holds one <NAME_SET>.tsv per category, a famous folder of well-known
// people whose full names no row may carry (one list per category), an outside
// folder of such lists derived from outside sources, and a LICENSES folder whose files
// travel inside the database. Any fault in a source is reported as
// file:line: problem and fails the run without touching FILE.

#include "Builder.h"
#include "Database.h"
#include "FamousPeople.h"
#include "Sources.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillbrook::names_data;

template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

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

int Usage() {
    std::cerr << "usage: quillbrook-build-names --sources DIR --output FILE [--rows N] "
                 "[--cap-per-mille C] [--seed S]\n";
    return 2;
}

int Run(int argc, char** argv) {
    std::optional<std::filesystem::path> sourcesDir;
    std::optional<std::filesystem::path> output;
    BuildOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        const std::string_view value = argv[++i];
        if (option == "--sources") {
            sourcesDir = std::filesystem::path(value);
        } else if (option == "--output") {
            output = std::filesystem::path(value);
        } else if (option == "--rows") {
            const auto rows = ParseNumber<int>(value);
            if (!rows || *rows < 1) {
                return Usage();
            }
            options.rowsPerGender = *rows;
        } else if (option == "--cap-per-mille") {
            const auto cap = ParseNumber<int>(value);
            if (!cap || *cap < 1 || *cap > 1000) {
                return Usage();
            }
            options.capPerMille = *cap;
        } else if (option == "--seed") {
            const auto seed = ParseNumber<std::uint64_t>(value);
            if (!seed) {
                return Usage();
            }
            options.seed = *seed;
        } else {
            return Usage();
        }
    }
    if (!sourcesDir || !output) {
        return Usage();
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
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "names database not built: " << e.what() << '\n';
        return 1;
    }
}
