#pragma once

#include "Builder.h"
#include "FamousPeople.h"
#include "Sources.h"
#include "common/RunProgram.h"
#include "common/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace quillbrook::names_data::testing {

using quillbrook::testing::ReadBytes;
using quillbrook::testing::TempDir;

inline void WriteAll(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

struct ToolRun {
    int exitCode = -1;
    std::string errors; // what the tool wrote to its error stream
    std::string output; // and to its standard output
};

// Runs the build tool on `sources`, writing `output`, with `extraArguments`
// after those two, each handed to it as it is.
inline ToolRun RunTool(const std::filesystem::path& sources, const std::filesystem::path& output,
                       const std::vector<std::string>& extraArguments = {}) {
    std::vector<std::string> arguments{"--sources", sources.string(), "--output", output.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    const auto run = quillbrook::testing::RunProgram(QB_BUILD_NAMES_TOOL, arguments);
    return {run.status, run.err, run.out};
}

// Names never to be shown as a person's name: placeholders, titles and
// suffixes that leak from careless lists. Compared without regard to case
// with the whole name and with each of its blank- or hyphen-separated parts.
inline const std::set<std::string>& Blocklist() {
    static const std::set<std::string> words{
        "baby",  "boy",   "girl",  "test",   "testing", "unknown", "anonymous",   "none",
        "null",  "name",  "first", "last",   "surname", "mr",      "mrs",         "ms",
        "miss",  "dr",    "prof",  "sir",    "madam",   "jr",      "sr",          "ii",
        "iii",   "iv",    "esq",   "sample", "example", "dummy",   "placeholder", "foo",
        "lorem", "ipsum", "xxx",   "tbd",    "user",    "default", "redacted",    "fake"};
    return words;
}

// The blocked word `name` is or contains as a part, or "" when there is none.
inline std::string BlockedWordIn(const std::string& name) {
    std::string lower;
    for (const char c : name) {
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (Blocklist().count(lower) > 0) {
        return lower;
    }
    std::string part;
    for (std::size_t i = 0; i <= lower.size(); ++i) {
        if (i == lower.size() || lower[i] == ' ' || lower[i] == '-') {
            if (Blocklist().count(part) > 0) {
                return part;
            }
            part.clear();
        } else {
            part += lower[i];
        }
    }
    return "";
}

// The names sources in the repository, each parsed; a faulty file fails the
// calling test through `errors`.
inline std::vector<CategorySource> RepositorySources(std::vector<std::string>& errors) {
    return ReadSourceDirectory(QB_NAMES_SOURCES, errors);
}

// The build's options as the repository's build uses them: the defaults, and
// the full names of the famous-people lists and of the outside lists refused.
// A check that builds a category again to learn its rows' groups must draw
// exactly what the build drew.
inline BuildOptions RepositoryBuildOptions() {
    std::vector<std::string> errors;
    BuildOptions options;
    const std::filesystem::path sources(QB_NAMES_SOURCES);
    options.refusedFullNames.AddLists(
        ReadFamousDirectory(sources / std::string(kFamousFolder), errors));
    options.refusedFullNames.AddLists(
        ReadOutsideDirectory(sources / std::string(kOutsideFolder), errors));
    if (!errors.empty()) {
        throw std::runtime_error(errors.front());
    }
    return options;
}

// The faults `parse` (ParseSource, ParseFamousList) finds in `text`, each
// without the "<path>:" it starts with.
template <typename Parser>
std::vector<std::string> FaultsOf(Parser parse, const std::string& path, std::string_view text) {
    std::vector<std::string> errors;
    parse(path, text, errors);
    for (auto& error : errors) {
        if (error.rfind(path + ":", 0) == 0) {
            error.erase(0, path.size() + 1);
        }
    }
    return errors;
}

// The faults ParseSource finds in a names file.
inline std::vector<std::string> FaultsOf(const std::string& path, std::string_view text) {
    return FaultsOf(ParseSource, path, text);
}

// The first `most` problems, one a line, for a failure message.
inline std::string Lines(const std::vector<std::string>& problems, std::size_t most = 40) {
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < most; ++i) {
        text += "\n  " + problems[i];
    }
    if (problems.size() > most) {
        text += "\n  ... and " + std::to_string(problems.size() - most) + " more";
    }
    return text;
}

// One person of the built RNames, without the category.
struct BuiltPerson {
    std::string gender;
    std::string given;
    std::string initial;
    std::string surname;
    bool operator<(const BuiltPerson& o) const {
        return std::tie(gender, given, initial, surname) <
               std::tie(o.gender, o.given, o.initial, o.surname);
    }
};

// Every person of the built database, by category; empty where the file
// cannot be read, which the callers' checks then report.
inline std::map<std::string, std::vector<BuiltPerson>> ReadBuiltPeople(const char* database) {
    std::map<std::string, std::vector<BuiltPerson>> people;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT NAME_SET, GENDER, GivenName, MiddleInitial, Surname FROM RNames",
                           -1, &statement, nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const auto text = [&](int i) {
                return std::string(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            };
            people[text(0)].push_back({text(1), text(2), text(3), text(4)});
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return people;
}

} // namespace quillbrook::names_data::testing
