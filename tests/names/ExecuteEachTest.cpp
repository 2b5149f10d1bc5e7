// Reading every row of one statement through the connection that the window
// uses, under the same bounds.
#include "HostileFiles.h"
#include "names/Errors.h"
#include "names/SQLConnection.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillbrook {
namespace {

using namespace std::chrono_literals;
using testing::ExpectDatabaseError;
using testing::HostileFileTest;
using testing::kSchema;

using Rows = std::vector<std::vector<std::string>>;

struct Collected {
    std::vector<std::string> columns;
    Rows rows;
    int columnCalls = 0;
};

Collected ExecuteAll(SQLConnection& connection, const std::string& statement,
                     const std::vector<std::string>& parameters = {}) {
    Collected collected;
    connection.ExecuteEach(
        statement, parameters,
        [&](const std::vector<std::string>& names) {
            collected.columns = names;
            ++collected.columnCalls;
        },
        [&](const SQLConnection::Row& row) {
            EXPECT_EQ(collected.columnCalls, 1) << "a row came before the column names";
            collected.rows.emplace_back();
            for (size_t i = 0; i < collected.columns.size(); ++i) {
                collected.rows.back().emplace_back(row.Text(i));
            }
        });
    return collected;
}

class ExecuteEachTest : public HostileFileTest {
protected:
    std::string MakeNamesFile() {
        return MakeFile(kSchema +
                        "INSERT INTO RNames VALUES ('Welsh','female','Carys',NULL,'Pryce');"
                        "INSERT INTO RNames VALUES ('Dutch','male','Joost','P.','Berg');"
                        "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');"
                        "INSERT INTO RNames VALUES ('x'' OR ''1''=''1','male','Hit','','');");
    }
};

TEST_F(ExecuteEachTest, HandsOverEveryRowInTheEnginesOrderWithTheColumnNamesFirst) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    const Collected all = ExecuteAll(connection, "SELECT * FROM RNames ORDER BY Surname");
    EXPECT_EQ(all.columnCalls, 1);
    EXPECT_EQ(all.columns, (std::vector<std::string>{"NAME_SET", "GENDER", "GivenName",
                                                     "MiddleInitial", "Surname"}));
    EXPECT_EQ(all.rows, (Rows{{"x' OR '1'='1", "male", "Hit", "", ""},
                              {"Dutch", "male", "Joost", "P.", "Berg"},
                              {"Welsh", "male", "Rhys", "T.", "Evans"},
                              {"Welsh", "female", "Carys", "", "Pryce"}}));
}

TEST_F(ExecuteEachTest, BindsEachParameterAsOneTextValue) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    const std::string statement =
        "SELECT GivenName FROM RNames WHERE (NAME_SET=?1 OR NAME_SET=?2) AND GENDER=?3 "
        "ORDER BY GivenName";
    const struct {
        const char* name;
        std::vector<std::string> parameters;
        Rows rows;
    } cases[] = {
        {"two categories, one gender", {"Welsh", "Dutch", "male"}, {{"Joost"}, {"Rhys"}}},
        {"text that would change a literal statement", {"x' OR '1'='1", "'", "male"}, {{"Hit"}}},
        {"a quote alone", {"'", "' OR 1=1 --", "male"}, {}},
        {"letter case counts", {"welsh", "DUTCH", "male"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExecuteAll(connection, statement, c.parameters).rows, c.rows);
    }
}

TEST_F(ExecuteEachTest, AStatementWithoutRowsStillNamesItsColumns) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    const Collected none = ExecuteAll(
        connection, "SELECT GivenName, Surname FROM RNames WHERE NAME_SET=?1", {"Czech"});
    EXPECT_EQ(none.columnCalls, 1);
    EXPECT_EQ(none.columns, (std::vector<std::string>{"GivenName", "Surname"}));
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(ExecuteEachTest, FailuresCarryTheEnginesMessageWhereverTheyHappen) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    const struct {
        const char* name;
        std::string statement;
        std::vector<std::string> parameters;
        const char* message;
        int code;
        size_t rowsBefore;
    } cases[] = {
        {"compiling", "SELECT * FROM Names", {}, "no such table: Names", SQLITE_ERROR, 0},
        {"binding",
         "SELECT * FROM RNames WHERE GENDER=?1",
         {"male", "female"},
         "column index out of range",
         SQLITE_RANGE,
         0},
        {"the third row",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) "
         "SELECT CASE WHEN n = 3 THEN abs(-9223372036854775807 - 1) ELSE n END FROM r",
         {},
         "integer overflow",
         SQLITE_ERROR,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t rows = 0;
        ExpectDatabaseError(
            [&] {
                connection.ExecuteEach(
                    c.statement, c.parameters, [](const std::vector<std::string>&) {},
                    [&](const SQLConnection::Row&) { ++rows; });
            },
            c.message, c.code);
        EXPECT_EQ(rows, c.rowsBefore);
    }
    EXPECT_EQ(ExecuteAll(connection, "SELECT * FROM RNames").rows.size(), 4u);
}

TEST_F(ExecuteEachTest, AFailureInTheCallerLeavesTheConnectionUsableAndClosable) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    EXPECT_THROW(connection.ExecuteEach(
                     "SELECT * FROM RNames", {}, [](const std::vector<std::string>&) {},
                     [](const SQLConnection::Row&) { throw std::runtime_error("enough"); }),
                 std::runtime_error);
    EXPECT_EQ(ExecuteAll(connection, "SELECT * FROM RNames").rows.size(), 4u);
    connection.SetConnected(false);
    EXPECT_THROW(ExecuteAll(connection, "SELECT * FROM RNames"), std::logic_error);
}

TEST_F(ExecuteEachTest, TheTimeLimitHoldsForTheWholeStatementCallbacksIncluded) {
    const std::string file = MakeFile(
        "CREATE VIEW Endless AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n FROM r;"
        // Ten rows of a few thousand of the engine's steps each, so that its
        // progress callback looks at the clock during every row.
        "CREATE VIEW Ten AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
        "WHERE n < 10) SELECT n, (WITH RECURSIVE s(k) AS (SELECT n UNION ALL SELECT k + 1 FROM s "
        "WHERE k < n + 3000) SELECT count(*) FROM s) AS work FROM r;");
    SQLConnection connection(file, DefaultSqliteLibraryName(), 300ms);
    connection.SetConnected(true);

    size_t endlessRows = 0;
    auto started = std::chrono::steady_clock::now();
    ExpectDatabaseError(
        [&] {
            connection.ExecuteEach(
                "SELECT * FROM Endless", {}, [](const std::vector<std::string>&) {},
                [&](const SQLConnection::Row&) { ++endlessRows; });
        },
        "interrupted", SQLITE_INTERRUPT);
    EXPECT_GT(endlessRows, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    // Each step is short, but the rows take longer than the limit together.
    size_t slowRows = 0;
    ExpectDatabaseError(
        [&] {
            connection.ExecuteEach(
                "SELECT * FROM Ten", {}, [](const std::vector<std::string>&) {},
                [&](const SQLConnection::Row&) {
                    ++slowRows;
                    std::this_thread::sleep_for(100ms);
                });
        },
        "interrupted", SQLITE_INTERRUPT);
    EXPECT_LT(slowRows, 10u);

    // The next statement has the full limit again.
    EXPECT_EQ(ExecuteAll(connection, "SELECT * FROM Ten").rows.size(), 10u);
}

// How many of the engine's steps each row of `statement` takes, counted on a
// connection of the test's own over `file`, across `rows` rows.
double StepsPerRow(const std::string& file, const std::string& statement, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, statement.c_str(), -1, &raw, nullptr);
    // The first row's steps include the statement's start: count from it.
    sqlite3_step(raw);
    const int first = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_VM_STEP, 0);
    for (int i = 0; i < rows; ++i) {
        sqlite3_step(raw);
    }
    const int last = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_VM_STEP, 0);
    sqlite3_finalize(raw);
    sqlite3_close(db);
    return static_cast<double>(last - first) / rows;
}

TEST_F(ExecuteEachTest, TheClockIsReadEveryThousandStepsOfTheEngine) {
    // The engine calls the program back every 1,000 steps of its virtual
    // machine (docs/names-files.md): once the time is up, at most 1,000 more
    // steps run before the statement stops, whatever the clock says. The
    // first row's callback waits past the limit; the rows after it are then
    // counted in the engine's steps, not in time.
    const std::string file = MakeFile(
        "CREATE VIEW Endless AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n FROM r;");
    const std::string statement = "SELECT n FROM Endless";
    const double stepsPerRow = StepsPerRow(file, statement, 10'000);
    ASSERT_GT(stepsPerRow, 1.0);

    SQLConnection connection(file, DefaultSqliteLibraryName(), 500ms);
    connection.SetConnected(true);
    size_t rows = 0;
    ExpectDatabaseError(
        [&] {
            connection.ExecuteEach(
                statement, {}, [](const std::vector<std::string>&) {},
                [&](const SQLConnection::Row&) {
                    if (++rows == 1) {
                        std::this_thread::sleep_for(600ms);
                    }
                });
        },
        "interrupted", SQLITE_INTERRUPT);
    ASSERT_GE(rows, 1u) << "stopped before its first row";
    const double rowsAfterTheLimit = static_cast<double>(rows - 1);
    EXPECT_LE(rowsAfterTheLimit, 1'000 / stepsPerRow + 1) << stepsPerRow << " steps a row";
}

TEST_F(ExecuteEachTest, TheValueLengthBoundHolds) {
    // The promised 1,000,000 bytes, written out rather than taken from the
    // code's constant.
    const std::string file =
        MakeFile(kSchema +
                 "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');"
                 "INSERT INTO RNames VALUES ('Dutch','male',printf('%.*c', " +
                 std::to_string(1'000'000) +
                 ", 'b'),'','');"
                 "INSERT INTO RNames VALUES ('Welsh','male',printf('%.*c', " +
                 std::to_string(1'000'001) + ", 'a'),'','');");
    SQLConnection connection(file);
    connection.SetConnected(true);
    const Collected atBound =
        ExecuteAll(connection, "SELECT GivenName FROM RNames WHERE NAME_SET = ?", {"Dutch"});
    ASSERT_EQ(atBound.rows.size(), 1u);
    EXPECT_EQ(atBound.rows[0][0], std::string(1'000'000, 'b'));
    ExpectDatabaseError([&] { ExecuteAll(connection, "SELECT * FROM RNames"); },
                        "string or blob too big", SQLITE_TOOBIG);
}

TEST_F(ExecuteEachTest, HandsOverEveryByteOfAValueEvenPastANul) {
    // What the file stores, byte for byte: a NUL inside a value does not end
    // it, and bytes that are no UTF-8 are handed over as they are.
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh','male',CAST(X'41004200' AS TEXT),"
                           "CAST(X'41C328FF' AS TEXT),'');");
    SQLConnection connection(file);
    connection.SetConnected(true);
    const Collected all = ExecuteAll(connection, "SELECT GivenName, MiddleInitial FROM RNames");
    ASSERT_EQ(all.rows.size(), 1u);
    EXPECT_EQ(all.rows[0][0], std::string("A\0B\0", 4));
    EXPECT_EQ(all.rows[0][1], "\x41\xC3\x28\xFF");
}

} // namespace
} // namespace quillbrook
