#include "Database.h"

#include "names/Errors.h"
#include "names/LinkedSqlite.h"
#include "names/SQLWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

namespace quillbrook::names_data {

namespace {

// Column names and the 'male'/'female' words are what the program's
// statements compare and read.
//
// Every statement ends in ORDER BY RANDOM() LIMIT 1, so the engine visits
// every matching row; what a layout can save is the cost of reaching them.
// RNames is therefore clustered on the two filtered columns, gender first: a
// gender, a gender and some categories, or a category under either gender
// (two ranges, through the statistics that ANALYZE leaves, which make the
// planner skip over GENDER) is each a contiguous run of the table, with no
// index to look up and no second copy of the rows. The whole table is the key,
// which also keeps any row from appearing twice. Large pages make a full scan
// (All Categories with either gender, the slowest statement) cheaper: the
// table is a little larger than SQLite's default page cache, so the scan
// reads it from the file again each time, and it does so in few large reads.
// The cache is left at its default, which bounds the memory a reader's page
// cache takes. bench/README.md has the figures.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = DELETE;
PRAGMA page_size = 32768;
PRAGMA user_version = 1;
CREATE TABLE RNames (
    NAME_SET TEXT NOT NULL,
    GENDER TEXT NOT NULL CHECK (GENDER IN ('male', 'female')),
    GivenName TEXT NOT NULL,
    MiddleInitial TEXT NOT NULL,
    Surname TEXT NOT NULL,
    PRIMARY KEY (GENDER, NAME_SET, GivenName, MiddleInitial, Surname)
) WITHOUT ROWID;
CREATE TABLE NameSources (
    NAME_SET TEXT NOT NULL,
    Kind TEXT NOT NULL,
    Gender TEXT NOT NULL,
    Source TEXT NOT NULL,
    Entries INTEGER NOT NULL,
    PRIMARY KEY (NAME_SET, Kind, Gender, Source)
);
CREATE TABLE Notices (
    File TEXT PRIMARY KEY,
    Notice TEXT NOT NULL
);
)sql";

void Fill(const std::string& path, const std::vector<Person>& people,
          const std::vector<CategorySource>& sources, const std::vector<Notice>& notices) {
    // The build machine's own engine, linked in: see names/README.md.
    std::optional<SQLWriter> opened;
    try {
        opened.emplace(LinkedSqlite(), path);
    } catch (const DatabaseError& error) {
        // The engine's message alone does not say which file it could not make.
        throw DatabaseError(path + ": " + error.what(), error.extendedCode());
    }
    SQLWriter& db = *opened;
    db.Execute(kSchema);
    db.Execute("BEGIN");
    {
        auto insert = db.Prepare("INSERT INTO RNames (NAME_SET, GENDER, GivenName, "
                                 "MiddleInitial, Surname) VALUES (?, ?, ?, ?, ?)");
        for (const auto& person : people) {
            insert.Bind(1, person.category)
                .Bind(2, person.gender)
                .Bind(3, person.givenName)
                .Bind(4, person.middleInitial)
                .Bind(5, person.surname)
                .Run();
        }
    }
    {
        auto insert = db.Prepare("INSERT INTO NameSources VALUES (?, ?, ?, ?, ?)");
        for (const auto& source : sources) {
            std::map<std::tuple<std::string, std::string, std::string>, std::int64_t> counts;
            for (const auto& entry : source.entries) {
                ++counts[{std::string(KindWord(entry.kind)), std::string(GenderWord(entry.gender)),
                          entry.source}];
            }
            for (const auto& [key, count] : counts) {
                insert.Bind(1, source.category)
                    .Bind(2, std::get<0>(key))
                    .Bind(3, std::get<1>(key))
                    .Bind(4, std::get<2>(key))
                    .Bind(5, count)
                    .Run();
            }
        }
    }
    {
        auto insert = db.Prepare("INSERT INTO Notices VALUES (?, ?)");
        for (const auto& notice : notices) {
            insert.Bind(1, notice.file).Bind(2, notice.text).Run();
        }
    }
    // The statistics let the planner reach one category of either gender
    // through the key (a skip-scan over GENDER) instead of scanning.
    db.Execute("ANALYZE");
    db.Execute("COMMIT");
    db.Execute("VACUUM");
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

void WriteDatabase(const std::filesystem::path& output, const std::vector<Person>& people,
                   const std::vector<CategorySource>& sources, const std::vector<Notice>& notices) {
    const std::filesystem::path partial = output.string() + ".partial";
    const std::filesystem::path journal = partial.string() + "-journal";
    RemoveQuietly(partial);
    RemoveQuietly(journal);
    try {
        Fill(partial.string(), people, sources, notices);
        std::filesystem::rename(partial, output);
    } catch (...) {
        RemoveQuietly(partial);
        RemoveQuietly(journal);
        throw;
    }
}

} // namespace quillbrook::names_data
