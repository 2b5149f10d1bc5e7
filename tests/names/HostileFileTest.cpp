// The names file comes from outside: these tests hand the connection files
// made to hurt it and pin the bounds that keep the program responsive.
#include "HostileFiles.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/Errors.h"
#include "names/SQLConnection.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <future>
#include <memory>
#include <windows.h>
#endif

namespace quillbrook {
namespace {

using namespace std::chrono_literals;
using testing::ExpectDatabaseError;
using testing::HostileFileTest;
using testing::kEitherAll;
using testing::kSchema;

TEST_F(HostileFileTest, AStatementWithinTheTimeLimitIsNotStopped) {
    // About a quarter of a second of work, under a limit of two seconds.
    const std::string file = MakeFile(
        "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
        "WHERE n < 300000) SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, 'x' || n AS GivenName, "
        "'' AS MiddleInitial, '' AS Surname FROM r;");
    SQLConnection connection(file, DefaultSqliteLibraryName(), 2s);
    connection.SetConnected(true);
    EXPECT_TRUE(connection.Execute(kEitherAll).HasRow());
}

TEST_F(HostileFileTest, ValuesAreHandedBackInFullUpToTheLengthBoundAndFailBeyondIt) {
    // The figures users are promised (docs/names-files.md), written out
    // rather than taken from the code's constant, so that another constant
    // fails here.
    constexpr int kPromisedLongest = 1'000'000;
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh', 'male', printf('%.*c', " +
                 std::to_string(kPromisedLongest) +
                 ", 'a'), '', '');"
                 "INSERT INTO RNames VALUES ('Dutch', 'male', printf('%.*c', " +
                 std::to_string(1'000'001) +
                 ", 'b'), '', '');"
                 "CREATE TABLE Generated (NAME_SET TEXT, GivenName TEXT GENERATED ALWAYS AS "
                 "(hex(zeroblob(200000000))) VIRTUAL);"
                 "INSERT INTO Generated (NAME_SET) VALUES ('Welsh');");
    SQLConnection connection(file);
    connection.SetConnected(true);

    const ResultSet atBound = connection.Execute("SELECT * FROM RNames WHERE NAME_SET='Welsh'");
    EXPECT_EQ(atBound.FieldByName("GivenName").AsString(),
              std::string(static_cast<size_t>(kPromisedLongest), 'a'));

    ExpectDatabaseError([&] { connection.Execute("SELECT * FROM RNames WHERE NAME_SET='Dutch'"); },
                        "string or blob too big", SQLITE_TOOBIG);
    // A value the statement computes is held to the same bound: one byte
    // within it reads, one byte beyond fails.
    EXPECT_EQ(connection
                  .Execute("SELECT substr(GivenName, 2) || 'x' AS GivenName FROM RNames "
                           "WHERE NAME_SET='Welsh'")
                  .FieldByName("GivenName")
                  .AsString(),
              std::string(999'999, 'a') + "x");
    ExpectDatabaseError(
        [&] {
            connection.Execute(
                "SELECT GivenName || 'x' AS GivenName FROM RNames WHERE NAME_SET='Welsh'");
        },
        "string or blob too big", SQLITE_TOOBIG);
    // A tiny file whose column would compute a 400 MB value fails at once.
    const auto started = std::chrono::steady_clock::now();
    ExpectDatabaseError([&] { connection.Execute("SELECT * FROM Generated"); },
                        "string or blob too big", SQLITE_TOOBIG);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST_F(HostileFileTest, TheLengthBoundHoldsForARowsColumnsTogetherWhenTheStatementSorts) {
    // Each value alone is well within the bound; the window's statement
    // sorts whole rows, and the two together are beyond it.
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh', 'male', printf('%.*c', 600000, "
                           "'a'), '', printf('%.*c', 600000, 'b'));");
    SQLConnection connection(file);
    connection.SetConnected(true);
    EXPECT_EQ(connection.Execute("SELECT GivenName FROM RNames ORDER BY RANDOM() LIMIT 1")
                  .FieldByName("GivenName")
                  .AsString()
                  .size(),
              600'000u);
    ExpectDatabaseError([&] { connection.Execute(kEitherAll); }, "string or blob too big",
                        SQLITE_TOOBIG);
}

TEST_F(HostileFileTest, ACategoryCaptionStaysOneStringLiteral) {
    const std::string hostile = "x' ) OR 1=1 --";
    const std::string other = "') OR 1=1 --";
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('x'' ) OR 1=1 --', 'male', 'Hit', '', '');"
                           "INSERT INTO RNames VALUES ('Welsh', 'male', 'Miss', '', '');"
                           "INSERT INTO RNames VALUES ('Dutch', 'male', 'Miss', '', '');");
    SQLConnection connection(file);
    connection.SetConnected(true);
    std::string gender;

    Selection selection;
    selection.mode = CategoryMode::SpecificCategories;
    selection.gender = GenderChoice::Either;
    selection.categories = {{hostile, true}};
    for (int i = 0; i < 20; ++i) {
        const ResultSet result = connection.Execute(*ComposeQuery(selection, gender));
        ASSERT_TRUE(result.HasRow());
        EXPECT_EQ(result.FieldByName("GivenName").AsString(), "Hit");
        EXPECT_EQ(result.FieldByName("NAME_SET").AsString(), hostile);
    }

    selection.categories = {{other, true}};
    selection.gender = GenderChoice::Male;
    EXPECT_FALSE(connection.Execute(*ComposeQuery(selection, gender)).HasRow());
}

// `text` joined `count` times by `separator`.
std::string Repeated(const std::string& text, int count, const std::string& separator = "") {
    std::string joined;
    for (int i = 0; i < count; ++i) {
        joined += (i > 0 ? separator : "") + text;
    }
    return joined;
}

// A names file whose RNames is a view over a table with one name, Ann Lee;
// `givenName` is what the view makes of the table's GivenName, `from` what
// it reads from.
std::string ViewOverOneName(const std::string& givenName, const std::string& from = "T") {
    return "CREATE TABLE T (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT, "
           "Surname TEXT);"
           "INSERT INTO T VALUES ('Welsh', 'male', 'Ann', '', 'Lee');"
           "CREATE VIEW RNames AS SELECT NAME_SET, GENDER, " +
           givenName + " AS GivenName, MiddleInitial, Surname FROM " + from + ";";
}

struct EngineLimitCase {
    const char* name;
    std::string schema;
    const char* message; // or nullptr: the name is read
    int code;
};

// Reads a name from a file made by C's schema: "Ann" where C expects no
// error, else the engine's exact message and code.
void ExpectTheCasesOutcome(const EngineLimitCase& c) {
    testing::TempDir folder;
    const std::string file = folder.file("names.sqlite");
    testing::RunSql(file, c.schema);
    SQLConnection connection(file);
    connection.SetConnected(true);
    if (c.message == nullptr) {
        EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Ann");
    } else {
        ExpectDatabaseError([&] { connection.Execute(kEitherAll); }, c.message, c.code);
    }
}

TEST_F(HostileFileTest, WhatAStatementMayBecomeIsBoundedWhileItCompiles) {
    const std::string uniteOneHundred =
        "CREATE VIEW RNames AS " + Repeated("SELECT * FROM T", 100, " UNION ALL ") + ";";
    const EngineLimitCase cases[] = {
        // The promised figures, written out rather than taken from the
        // code's constants: depth 200, 100 SELECTs in one compound.
        {"an expression just within the depth limit",
         ViewOverOneName("GivenName" + Repeated(" || ''", 199)), nullptr, 0},
        {"an expression one deeper", ViewOverOneName("GivenName" + Repeated(" || ''", 200)),
         "malformed database schema (RNames) - Expression tree is too large (maximum depth 200)",
         SQLITE_CORRUPT},
        {"a compound of as many SELECTs as allowed",
         ViewOverOneName("GivenName", "T") + "DROP VIEW RNames;" + uniteOneHundred, nullptr, 0},
        {"a compound of one SELECT more",
         ViewOverOneName("GivenName", "T") +
             "DROP VIEW RNames;"
             "CREATE VIEW RNames AS " +
             Repeated("SELECT * FROM T", 101, " UNION ALL ") + ";",
         "malformed database schema (RNames) - too many terms in compound SELECT", SQLITE_CORRUPT},
        {"a choice among 10,000 values",
         ViewOverOneName("CASE GivenName " + Repeated("WHEN 'Bo' THEN 'x'", 10'000, " ") +
                         " ELSE GivenName END"),
         nullptr, 0},
        {"a choice among 40,000 values, past the instruction limit",
         ViewOverOneName("CASE GivenName " + Repeated("WHEN 'Bo' THEN 'x'", 40'000, " ") +
                         " ELSE GivenName END"),
         "out of memory", SQLITE_NOMEM},
    };
    for (const EngineLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheCasesOutcome(c);
    }
}

TEST_F(HostileFileTest, NoStatementCanAlterTheFilesStructure) {
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans');");
    const std::string before = testing::ReadBytes(file);
    SQLConnection connection(file);
    connection.SetConnected(true);
    // What would let ordinary SQL corrupt the file is refused or has no effect.
    connection.Execute("PRAGMA writable_schema = ON");
    ExpectDatabaseError(
        [&] { connection.Execute("UPDATE sqlite_schema SET sql = 'CREATE TABLE RNames (x)'"); },
        "table sqlite_master may not be modified", SQLITE_ERROR);
    ExpectDatabaseError([&] { connection.Execute("ATTACH ':memory:' AS other"); },
                        "too many attached databases - max 0", SQLITE_ERROR);
    connection.SetConnected(false);
    EXPECT_EQ(testing::ReadBytes(file), before);
}

// Whether the engine itself lets a view read an FTS5 table when the schema is
// not trusted. Later SQLite releases tag FTS5 harmless (the 3.53 built for
// Windows does; Debian's 3.40 does not), and then the program has nothing to
// refuse either.
bool EngineLetsAViewReadFts5() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const bool read = sqlite3_exec(db,
                                   "CREATE VIRTUAL TABLE F USING fts5(x);"
                                   "CREATE VIEW V AS SELECT * FROM F; SELECT * FROM V;",
                                   nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return read;
}

TEST_F(HostileFileTest, TheSchemaIsNotTrustedWithWhatIsUnsafeInsideAView) {
    // A view may not read through a table-valued function or a virtual
    // table that is not harmless everywhere; the statements the window sends
    // may read such a table directly, and a view over a table is ordinary.
    const std::string fts5 = "CREATE VIRTUAL TABLE F USING fts5(NAME_SET, GENDER, GivenName, "
                             "MiddleInitial, Surname);"
                             "INSERT INTO F VALUES ('Welsh', 'male', 'Ann', '', 'Lee');";
    const EngineLimitCase cases[] = {
        {"a view over a table", ViewOverOneName("GivenName"), nullptr, 0},
        {"a view over a pragma",
         ViewOverOneName("(SELECT name FROM pragma_table_info('T') WHERE cid = 2)"),
         "unsafe use of virtual table \"pragma_table_info\"", SQLITE_ERROR},
        {"an FTS5 table read directly",
         "CREATE VIRTUAL TABLE RNames USING fts5(NAME_SET, GENDER, "
         "GivenName, MiddleInitial, Surname);"
         "INSERT INTO RNames VALUES ('Welsh', 'male', 'Ann', '', "
         "'Lee');",
         nullptr, 0},
        {"a view over an FTS5 table", fts5 + "CREATE VIEW RNames AS SELECT * FROM F;",
         EngineLetsAViewReadFts5() ? nullptr : "unsafe use of virtual table \"F\"", SQLITE_ERROR},
    };
    const bool haveFts5 = sqlite3_compileoption_used("ENABLE_FTS5") != 0;
    for (const EngineLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!haveFts5 && std::string(c.name).find("FTS5") != std::string::npos) {
            continue;
        }
        ExpectTheCasesOutcome(c);
    }
}

TEST(SqliteLibraryName, IsTheRuntimeLibraryNotTheDevelopmentLink) {
#if defined(__linux__)
    EXPECT_EQ(DefaultSqliteLibraryName(), "libsqlite3.so.0");
#elif defined(_WIN32)
    EXPECT_EQ(DefaultSqliteLibraryName(), "sqlite3.dll");
#else
    GTEST_SKIP() << "no fixed library name on this platform";
#endif
}

TEST_F(HostileFileTest, ALockedFileFailsAtOnceWithoutWaiting) {
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans');");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "BEGIN EXCLUSIVE; DELETE FROM RNames;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The lock goes away after a while: a long busy time-out would wait for
    // it and succeed, a short one would still sleep before it gave up. The
    // engine sleeps a millisecond first on Linux; Windows' sleeps are coarser
    // and a failing step under Wine alone takes a few milliseconds.
    std::thread release([holder] {
        std::this_thread::sleep_for(400ms);
        sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    });

    SQLConnection connection(file);
    connection.SetConnected(true);
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 10; ++i) {
        const auto started = std::chrono::steady_clock::now();
        ExpectDatabaseError([&] { connection.Execute(kEitherAll); }, "database is locked",
                            SQLITE_BUSY);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - started);
    }
    release.join();
    sqlite3_close(holder);
#ifdef __linux__
    EXPECT_LT(fastest, 1ms);
#else
    EXPECT_LT(fastest, 20ms);
#endif
    EXPECT_TRUE(connection.Execute(kEitherAll).HasRow());
}

#ifdef _WIN32
// What opening `name` and running a statement on it gives, or "blocked"
// when that had not ended after 5 s; apart, on a thread left behind then.
std::string OpeningWithin5s(const std::string& name) {
    auto outcome = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = outcome->get_future();
    std::thread([name, outcome] {
        try {
            SQLConnection connection(name);
            connection.SetConnected(true);
            connection.Execute(kEitherAll);
            outcome->set_value("read");
        } catch (const DatabaseError& e) {
            outcome->set_value(std::string(e.what()) + " (" + std::to_string(e.primaryCode()) +
                               ")");
        }
    }).detach();
    return result.wait_for(5s) == std::future_status::ready ? result.get() : "blocked";
}

TEST_F(HostileFileTest, APipeADeviceOrAFolderIsRefusedBeforeAnythingReadsIt) {
    // A pipe with a server that never writes: a client's open succeeds at
    // once, and its first read would wait for ever.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\quillbrook-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::filesystem::create_directory(dir / "folder.sqlite");
    const std::string refused =
        "unable to open database file (" + std::to_string(SQLITE_CANTOPEN) + ")";
    const std::string pipe(pipeName.begin(), pipeName.end());
    for (const std::string& name : {pipe, std::string("CON"), std::string("NUL"),
                                    std::string("COM1"), (dir / "folder.sqlite").string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpeningWithin5s(name), refused);
    }
    CloseHandle(server);
}

TEST_F(HostileFileTest, AFileAnotherProgramHoldsWithoutSharingFailsAtOnceAsALockedOne) {
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans');");
    const std::wstring wide = std::filesystem::path(file).wstring();
    const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The engine tries such an open again for more than a second, for
    // reading and writing, then for reading, and fails as for a missing file.
    EXPECT_EQ(OpeningWithin5s(file), "database is locked (" + std::to_string(SQLITE_BUSY) + ")");
    CloseHandle(holder);
    EXPECT_EQ(OpeningWithin5s(file), "read");
}
#endif

} // namespace
} // namespace quillbrook
