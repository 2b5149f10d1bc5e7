#include "Database.h"

#include <map>
#include <sqlite3.h>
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

class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(path + ": " + message);
        }
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    // Runs a prepared insert once per call of `bind`'s values.
    class Insert {
    public:
        Insert(sqlite3* db, const char* sql) : db_(db) {
            if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
                throw std::runtime_error(sqlite3_errmsg(db));
            }
        }
        ~Insert() { sqlite3_finalize(statement_); }
        Insert(const Insert&) = delete;
        Insert& operator=(const Insert&) = delete;

        Insert& Text(int column, const std::string& value) {
            sqlite3_bind_text(statement_, column, value.c_str(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
            return *this;
        }
        Insert& Integer(int column, sqlite3_int64 value) {
            sqlite3_bind_int64(statement_, column, value);
            return *this;
        }
        void Run() {
            if (sqlite3_step(statement_) != SQLITE_DONE) {
                throw std::runtime_error(sqlite3_errmsg(db_));
            }
            sqlite3_reset(statement_);
        }

    private:
        sqlite3* db_;
        sqlite3_stmt* statement_ = nullptr;
    };

    Insert Prepare(const char* sql) { return Insert(db_, sql); }

private:
    sqlite3* db_ = nullptr;
};

void Fill(const std::string& path, const std::vector<Person>& people,
          const std::vector<CategorySource>& sources, const std::vector<Notice>& notices) {
    Db db(path);
    db.Exec(kSchema);
    db.Exec("BEGIN");
    {
        auto insert = db.Prepare("INSERT INTO RNames (NAME_SET, GENDER, GivenName, "
                                 "MiddleInitial, Surname) VALUES (?, ?, ?, ?, ?)");
        for (const auto& person : people) {
            insert.Text(1, person.category)
                .Text(2, person.gender)
                .Text(3, person.givenName)
                .Text(4, person.middleInitial)
                .Text(5, person.surname)
                .Run();
        }
    }
    {
        auto insert = db.Prepare("INSERT INTO NameSources VALUES (?, ?, ?, ?, ?)");
        for (const auto& source : sources) {
            std::map<std::tuple<std::string, std::string, std::string>, sqlite3_int64> counts;
            for (const auto& entry : source.entries) {
                ++counts[{std::string(KindWord(entry.kind)), std::string(GenderWord(entry.gender)),
                          entry.source}];
            }
            for (const auto& [key, count] : counts) {
                insert.Text(1, source.category)
                    .Text(2, std::get<0>(key))
                    .Text(3, std::get<1>(key))
                    .Text(4, std::get<2>(key))
                    .Integer(5, count)
                    .Run();
            }
        }
    }
    {
        auto insert = db.Prepare("INSERT INTO Notices VALUES (?, ?)");
        for (const auto& notice : notices) {
            insert.Text(1, notice.file).Text(2, notice.text).Run();
        }
    }
    // The statistics let the planner reach one category of either gender
    // through the key (a skip-scan over GENDER) instead of scanning.
    db.Exec("ANALYZE");
    db.Exec("COMMIT");
    db.Exec("VACUUM");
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
