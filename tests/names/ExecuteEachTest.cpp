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

TEST_F(ExecuteEachTest, TheValueLengthBoundHolds) {
    const std::string file =
        MakeFile(kSchema +
                 "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');"
                 "INSERT INTO RNames VALUES ('Welsh','male',printf('%.*c', " +
                 std::to_string(kValueLengthLimit + 1) + ", 'a'),'','');");
    SQLConnection connection(file);
    connection.SetConnected(true);
    ExpectDatabaseError([&] { ExecuteAll(connection, "SELECT * FROM RNames"); },
                        "string or blob too big", SQLITE_TOOBIG);
}

} // namespace
} // namespace quillbrook
