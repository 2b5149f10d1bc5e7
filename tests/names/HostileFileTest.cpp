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
    const std::string limit = std::to_string(kValueLengthLimit);
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh', 'male', printf('%.*c', " + limit +
                 ", 'a'), '', '');"
                 "INSERT INTO RNames VALUES ('Dutch', 'male', printf('%.*c', " +
                 std::to_string(kValueLengthLimit + 1) +
                 ", 'b'), '', '');"
                 "CREATE TABLE Generated (NAME_SET TEXT, GivenName TEXT GENERATED ALWAYS AS "
                 "(hex(zeroblob(200000000))) VIRTUAL);"
                 "INSERT INTO Generated (NAME_SET) VALUES ('Welsh');");
    SQLConnection connection(file);
    connection.SetConnected(true);

    const ResultSet atBound = connection.Execute("SELECT * FROM RNames WHERE NAME_SET='Welsh'");
    EXPECT_EQ(atBound.FieldByName("GivenName").AsString(),
              std::string(static_cast<size_t>(kValueLengthLimit), 'a'));

    ExpectDatabaseError([&] { connection.Execute("SELECT * FROM RNames WHERE NAME_SET='Dutch'"); },
                        "string or blob too big", SQLITE_TOOBIG);
    // A tiny file whose column would compute a 400 MB value fails at once.
    const auto started = std::chrono::steady_clock::now();
    ExpectDatabaseError([&] { connection.Execute("SELECT * FROM Generated"); },
                        "string or blob too big", SQLITE_TOOBIG);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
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

} // namespace
} // namespace quillbrook
