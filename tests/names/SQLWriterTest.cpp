// The writer the names database is built with, on both ways to the engine:
// the library loaded at run time and the engine linked into the test.

#include "names/SQLWriter.h"

#include "Fixtures.h"
#include "names/Errors.h"
#include "names/LinkedSqlite.h"
#include "names/SqliteLibrary.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

using testing::TempDir;

void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every row of `table` in `file`, read with the linked engine on its own, one
// "typeof(a)=a|typeof(b)=b" line a row in key order.
std::vector<std::string> Rows(const std::string& file, const std::string& table) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT typeof(a) || '=' || quote(a) || '|' || typeof(b) || '=' "
                                "|| quote(b) FROM " +
                                table + " ORDER BY rowid";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The engine the writer is handed, by how it was reached.
enum class Engine { Loaded, Linked };

// So that each case is listed by the engine's way rather than by its bytes.
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Loaded ? "the loaded library" : "the linked engine");
}

class SQLWriterTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Loaded) {
            loaded_ = std::make_unique<SqliteLibrary>(DefaultSqliteLibraryName());
        }
    }
    const SqliteEntryPoints& engine() const {
        return GetParam() == Engine::Loaded ? *loaded_ : LinkedSqlite();
    }

    TempDir dir;

private:
    std::unique_ptr<SqliteLibrary> loaded_;
};

INSTANTIATE_TEST_SUITE_P(BothWaysToTheEngine, SQLWriterTest,
                         ::testing::Values(Engine::Loaded, Engine::Linked), [](const auto& info) {
                             return info.param == Engine::Loaded ? std::string("Loaded")
                                                                 : std::string("Linked");
                         });

TEST_P(SQLWriterTest, CreatesTheFileAndStoresEveryBoundValueAsItWasBound) {
    struct Case {
        std::string text;
        std::int64_t number;
        std::string stored; // as Rows() gives it
    };
    const std::vector<Case> cases{
        {"Carys", 40, "text='Carys'|integer=40"},
        {"", 0, "text=''|integer=0"},
        {"it's \"Zoë\" Łódź", -1, "text='it''s \"Zoë\" Łódź'|integer=-1"},
        {std::string("a\0b", 3), INT64_MAX, "text='a'|integer=9223372036854775807"},
        {"ap Rhys", INT64_MIN, "text='ap Rhys'|integer=-9223372036854775808"},
    };
    const std::string file = dir.file("made.sqlite");
    ASSERT_FALSE(std::filesystem::exists(file));
    {
        SQLWriter writer(engine(), file);
        writer.Execute("CREATE TABLE t (a TEXT NOT NULL, b INTEGER NOT NULL);");
        auto insert = writer.Prepare("INSERT INTO t VALUES (?, ?)");
        for (const auto& c : cases) {
            insert.Bind(1, c.text).Bind(2, c.number).Run();
        }
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(c.stored);
    }
    EXPECT_EQ(Rows(file, "t"), expected);
    // The text with a NUL in it is stored whole, three bytes, though quote() stops at the NUL.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT length(CAST(a AS BLOB)) FROM t WHERE rowid = 4", -1, &statement,
                       nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 3);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_P(SQLWriterTest, AScriptRunsEveryStatementInTurnAndAnotherWriterSeesTheFileAsLeft) {
    const std::string file = dir.file("script.sqlite");
    {
        SQLWriter writer(engine(), file);
        writer.Execute("-- a comment first\nCREATE TABLE t (a TEXT, b INTEGER);\n"
                       "INSERT INTO t VALUES ('one', 1);  SELECT * FROM t;\n"
                       "INSERT INTO t SELECT a || 'more', b + 1 FROM t;\n  -- and one last\n");
        writer.Execute("");
    }
    SQLWriter again(engine(), file);
    again.Execute("INSERT INTO t VALUES ('three', 3)");
    EXPECT_EQ(Rows(file, "t"),
              (std::vector<std::string>{"text='one'|integer=1", "text='onemore'|integer=2",
                                        "text='three'|integer=3"}));
}

// Each failure carries the engine's own message and extended code, exactly;
// what ran before it stays run, and the writer goes on working after it.
TEST_P(SQLWriterTest, EveryFailureIsTheEnginesExactMessageAndExtendedCode) {
    struct Case {
        std::string what;
        std::function<void(SQLWriter&)> action;
        std::string message;
        int extendedCode;
        std::vector<std::string> rowsAfter;
    };
    const std::vector<std::string> one{"text='one'|integer=1"};
    const std::vector<Case> cases{
        {"a syntax error in a script's second statement",
         [](SQLWriter& w) { w.Execute("INSERT INTO t VALUES ('one', 1); CREATE TABL u (x);"); },
         "near \"TABL\": syntax error", SQLITE_ERROR, one},
        {"a script statement that fails as it steps",
         [](SQLWriter& w) {
             w.Execute("INSERT INTO t VALUES ('one', 1); INSERT INTO t (b) VALUES (2)");
         },
         "NOT NULL constraint failed: t.a", SQLITE_CONSTRAINT_NOTNULL, one},
        {"a statement over a table that is not there",
         [](SQLWriter& w) { w.Prepare("INSERT INTO nowhere VALUES (?)"); },
         "no such table: nowhere",
         SQLITE_ERROR,
         {}},
        {"a parameter the statement does not have",
         [](SQLWriter& w) { w.Prepare("INSERT INTO t VALUES (?, ?)").Bind(3, "x"); },
         "column index out of range",
         SQLITE_RANGE,
         {}},
        {"a number bound past the statement's parameters",
         [](SQLWriter& w) { w.Prepare("INSERT INTO t VALUES (?, ?)").Bind(0, std::int64_t{1}); },
         "column index out of range",
         SQLITE_RANGE,
         {}},
        {"a key inserted twice, the second time",
         [](SQLWriter& w) {
             auto insert = w.Prepare("INSERT INTO t VALUES (?, ?)");
             insert.Bind(1, "one").Bind(2, std::int64_t{1}).Run();
             insert.Run();
         },
         "UNIQUE constraint failed: t.a", SQLITE_CONSTRAINT_PRIMARYKEY, one},
        {"a check that fails",
         [](SQLWriter& w) { w.Prepare("INSERT INTO t VALUES ('two', -2)").Run(); },
         "CHECK constraint failed: b >= 0",
         SQLITE_CONSTRAINT_CHECK,
         {}},
        {"a commit with no transaction",
         [](SQLWriter& w) { w.Execute("COMMIT"); },
         "cannot commit - no transaction is active",
         SQLITE_ERROR,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.file("failing.sqlite");
        std::filesystem::remove(file);
        SQLWriter writer(engine(), file);
        writer.Execute("CREATE TABLE t (a TEXT PRIMARY KEY NOT NULL, b INTEGER CHECK (b >= 0))");
        try {
            c.action(writer);
            ADD_FAILURE() << "expected DatabaseError: " << c.message;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.extendedCode(), c.extendedCode);
        }
        EXPECT_EQ(Rows(file, "t"), c.rowsAfter);
        // The writer still works after the failure.
        writer.Prepare("INSERT INTO t VALUES ('after', 9)").Run();
        auto expected = c.rowsAfter;
        expected.push_back("text='after'|integer=9");
        EXPECT_EQ(Rows(file, "t"), expected);
    }
}

// A statement that failed as it stepped runs again with new values.
TEST_P(SQLWriterTest, AnInsertThatFailedRunsAgainWithOtherValues) {
    const std::string file = dir.file("again.sqlite");
    SQLWriter writer(engine(), file);
    writer.Execute("CREATE TABLE t (a TEXT PRIMARY KEY, b INTEGER)");
    auto insert = writer.Prepare("INSERT INTO t VALUES (?, ?)");
    insert.Bind(1, "one").Bind(2, std::int64_t{1}).Run();
    EXPECT_THROW(insert.Run(), DatabaseError);
    insert.Bind(1, "two").Run(); // the number stays bound
    EXPECT_EQ(Rows(file, "t"),
              (std::vector<std::string>{"text='one'|integer=1", "text='two'|integer=1"}));
}

TEST_P(SQLWriterTest, AFileThatCannotBeOpenedFailsTheConstructorWithTheEnginesMessage) {
    struct Case {
        std::string what;
        std::string path;
        std::string message;
        int extendedCode;
    };
    std::filesystem::create_directory(dir / "a folder");
    WriteBytes(dir.file("a file"), "not a folder");
    const std::vector<Case> cases{
        {"in a folder that does not exist", dir.file("no such folder/out.sqlite"),
         "unable to open database file", SQLITE_CANTOPEN},
        {"in a file taken for a folder", dir.file("a file/out.sqlite"),
         "unable to open database file", SQLITE_CANTOPEN},
        // The engine's Windows VFS tells a folder apart; its Unix one does not.
        {"where a folder is", dir.file("a folder"), "unable to open database file",
#ifdef _WIN32
         SQLITE_CANTOPEN_ISDIR},
#else
         SQLITE_CANTOPEN},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            SQLWriter writer(engine(), c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.extendedCode(), c.extendedCode);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

// The engine opens any file lazily: a file that is no database fails at the
// first statement that reads it.
TEST_P(SQLWriterTest, AFileThatIsNoDatabaseFailsItsFirstStatement) {
    const std::string file = dir.file("text.sqlite");
    WriteBytes(file, std::string(4096, 'x'));
    SQLWriter writer(engine(), file);
    try {
        writer.Execute("CREATE TABLE t (a)");
        ADD_FAILURE() << "wrote into a file that is no database";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "file is not a database");
        EXPECT_EQ(e.extendedCode(), SQLITE_NOTADB);
    }
}

TEST_P(SQLWriterTest, PreparingTextWithoutAStatementIsRefused) {
    SQLWriter writer(engine(), dir.file("empty.sqlite"));
    for (const std::string text : {"", "  \n", "-- only a comment"}) {
        EXPECT_THROW(writer.Prepare(text), std::invalid_argument) << '"' << text << '"';
    }
}

} // namespace
} // namespace quillbrook
