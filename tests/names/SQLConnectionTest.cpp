#include "names/SQLConnection.h"

#include "Fixtures.h"
#include "common/Selections.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/Errors.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace quillbrook {
namespace {

using testing::ExpectDatabaseError;
using testing::kNamesSchema;
using testing::ReadBytes;
using testing::RunSql;
using testing::TempDir;
using testing::WorkingDirectory;

const std::string kSchema = kNamesSchema;

const std::string kMaleAll = "SELECT * FROM RNames WHERE GENDER='male' ORDER BY RANDOM() LIMIT 1";

class SQLConnectionTest : public ::testing::Test {
protected:
    // A names file with one Welsh woman and one Dutch man.
    std::string MakeNamesFile(const std::string& schema = kSchema) {
        const std::string file = dir.file("names.sqlite");
        RunSql(file, schema +
                         "INSERT INTO RNames VALUES ('Welsh','female','Carys','M.','Pryce');"
                         "INSERT INTO RNames VALUES ('Dutch','male','Joost','P.','van der Berg');");
        return file;
    }

    ResultSet OpenAndExecute(const std::string& file, const std::string& statement) {
        SQLConnection connection(file);
        connection.SetConnected(true);
        return connection.Execute(statement);
    }

    TempDir dir;
};

TEST_F(SQLConnectionTest, ReadsTheMatchingRowByColumnName) {
    const ResultSet result = OpenAndExecute(MakeNamesFile(), kMaleAll);
    ASSERT_TRUE(result.HasRow());
    EXPECT_EQ(result.FieldByName("GivenName").AsString(), "Joost");
    EXPECT_EQ(result.FieldByName("Surname").AsString(), "van der Berg");
    EXPECT_EQ(result.Fields().size(), 5u);
}

TEST_F(SQLConnectionTest, IsClosedUntilOpenedAndAfterClosing) {
    SQLConnection connection(MakeNamesFile());
    EXPECT_FALSE(connection.Connected());
    connection.SetConnected(true);
    EXPECT_TRUE(connection.Connected());
    connection.SetConnected(false);
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.Execute(kMaleAll), std::logic_error);
}

TEST_F(SQLConnectionTest, MissingFileFailsWithTheEnginesMessageAndCreatesNothing) {
    const std::string file = dir.file("absent.sqlite");
    SQLConnection connection(file);
    ExpectDatabaseError([&] { connection.SetConnected(true); }, "unable to open database file",
                        SQLITE_CANTOPEN);
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SQLConnectionTest, AFailedOpenIsTriedAfreshOnceTheFileAppears) {
    const std::string file = dir.file("later.sqlite");
    SQLConnection connection(file);
    EXPECT_THROW(connection.SetConnected(true), DatabaseError);

    RunSql(file, kSchema + "INSERT INTO RNames VALUES ('Czech','male','Jan','K.','Novák');");
    connection.SetConnected(true);
    EXPECT_EQ(connection.Execute(kMaleAll).FieldByName("Surname").AsString(), "Novák");
}

TEST_F(SQLConnectionTest, LooksForTheNamesFileInTheWorkingDirectory) {
    RunSql(dir.file(kNamesFileName), kSchema + "INSERT INTO RNames VALUES "
                                               "('Welsh','male','Dafydd','R.','Jones');");
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);

    {
        WorkingDirectory cd(dir.path());
        SQLConnection connection;
        connection.SetConnected(true);
        EXPECT_EQ(connection.Execute(kMaleAll).FieldByName("GivenName").AsString(), "Dafydd");
    }
    {
        WorkingDirectory cd(elsewhere);
        SQLConnection connection;
        EXPECT_THROW(connection.SetConnected(true), DatabaseError);
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere / kNamesFileName));
}

TEST_F(SQLConnectionTest, AFileThatIsNotADatabaseOpensAndItsFirstStatementFails) {
    const std::string file = dir.file("names.txt");
    std::ofstream(file) << "Carys Pryce\nJoost van der Berg\n";
    SQLConnection connection(file);
    connection.SetConnected(true);
    ExpectDatabaseError([&] { connection.Execute(kMaleAll); }, "file is not a database",
                        SQLITE_NOTADB);
}

TEST_F(SQLConnectionTest, StatementFailuresCarryTheEnginesMessageOnly) {
    SQLConnection connection(MakeNamesFile());
    connection.SetConnected(true);
    const std::tuple<const char*, std::string, int> cases[] = {
        {"no such table", "SELECT * FROM Names LIMIT 1", SQLITE_ERROR},
        {"no such column", "SELECT * FROM RNames WHERE Nickname='x'", SQLITE_ERROR},
        {"syntax", "SELECT * FROM RNames WHERE (", SQLITE_ERROR},
        {"fails while stepping", "SELECT abs(-9223372036854775807 - 1) FROM RNames", SQLITE_ERROR},
    };
    const char* messages[] = {"no such table: Names", "no such column: Nickname",
                              "incomplete input", "integer overflow"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::get<0>(cases[i]));
        ExpectDatabaseError([&] { connection.Execute(std::get<1>(cases[i])); }, messages[i],
                            std::get<2>(cases[i]));
    }
    // The connection stays usable after a failed statement.
    EXPECT_EQ(connection.Execute(kMaleAll).FieldByName("GivenName").AsString(), "Joost");
}

TEST_F(SQLConnectionTest, NoMatchingRowIsNotAnErrorAndReadsEmpty) {
    const ResultSet result =
        OpenAndExecute(MakeNamesFile(),
                       "SELECT * FROM RNames WHERE NAME_SET='Japanese' ORDER BY RANDOM() LIMIT 1");
    EXPECT_FALSE(result.HasRow());
    EXPECT_EQ(result.FieldByName("GivenName").AsString(), "");
    EXPECT_EQ(AssembleName(result, NameShape::FirstMiddleAndLastName), "  ");
    EXPECT_THROW(result.FieldByName("Nickname"), FieldNotFound);
}

TEST_F(SQLConnectionTest, NullValuesReadAsEmptyText) {
    const std::string file = dir.file("nulls.sqlite");
    RunSql(file, kSchema + "INSERT INTO RNames VALUES ('Welsh','male','Rhys',NULL,NULL);");
    const ResultSet result = OpenAndExecute(file, kMaleAll);
    ASSERT_TRUE(result.HasRow());
    EXPECT_EQ(AssembleName(result, NameShape::FirstMiddleAndLastName), "Rhys  ");
}

TEST_F(SQLConnectionTest, ColumnsAreFoundWhateverTheLetterCaseOfTheSchema) {
    const std::string file = dir.file("shouting.sqlite");
    RunSql(file, "CREATE TABLE RNames (name_set TEXT, gender TEXT, GIVENNAME TEXT, "
                 "middleinitial TEXT, SurName TEXT);"
                 "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');");
    const ResultSet result = OpenAndExecute(file, kMaleAll);
    EXPECT_EQ(AssembleName(result, NameShape::FirstMiddleAndLastName), "Rhys T. Evans");
}

TEST_F(SQLConnectionTest, GenderIsMatchedAsStoredUnlessTheColumnIgnoresCase) {
    const std::string rows = "INSERT INTO RNames VALUES ('Welsh','Male','Rhys','T.','Evans');";
    const std::string plain = dir.file("plain.sqlite");
    RunSql(plain, kSchema + rows);
    EXPECT_FALSE(OpenAndExecute(plain, kMaleAll).HasRow());

    const std::string nocase = dir.file("nocase.sqlite");
    RunSql(nocase,
           "CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT COLLATE NOCASE, GivenName TEXT, "
           "MiddleInitial TEXT, Surname TEXT);" +
               rows);
    EXPECT_TRUE(OpenAndExecute(nocase, kMaleAll).HasRow());
}

TEST_F(SQLConnectionTest, KeepsUnicodeTextIntact) {
    const std::string file = dir.file("unicode.sqlite");
    RunSql(file, kSchema + "INSERT INTO RNames VALUES ('Vietnamese','male','Minh','Đ.','Nguyễn');");
    EXPECT_EQ(AssembleName(OpenAndExecute(file, kMaleAll), NameShape::FirstMiddleAndLastName),
              "Minh Đ. Nguyễn");
}

TEST_F(SQLConnectionTest, KeepsEveryByteOfAValueEvenPastANul) {
    // What the file stores, byte for byte: a NUL inside a value does not end
    // it, and bytes that are no UTF-8 are handed over as they are.
    const std::string file = dir.file("bytes.sqlite");
    RunSql(file, kSchema + "INSERT INTO RNames VALUES ('Welsh','male',CAST(X'41004200' AS TEXT),"
                           "CAST(X'41C328FF' AS TEXT),'Lee');");
    const ResultSet result = OpenAndExecute(file, kMaleAll);
    ASSERT_TRUE(result.HasRow());
    EXPECT_EQ(result.FieldByName("GivenName").AsString(), std::string("A\0B\0", 4));
    EXPECT_EQ(result.FieldByName("MiddleInitial").AsString(), "\x41\xC3\x28\xFF");
    EXPECT_EQ(result.FieldByName("Surname").AsString(), "Lee");
}

TEST_F(SQLConnectionTest, ALockedDatabaseFailsAtOnce) {
    const std::string file = MakeNamesFile();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "BEGIN EXCLUSIVE; DELETE FROM RNames;", nullptr, nullptr, nullptr),
        SQLITE_OK);

    SQLConnection connection(file);
    connection.SetConnected(true);
    const auto started = std::chrono::steady_clock::now();
    ExpectDatabaseError([&] { connection.Execute(kMaleAll); }, "database is locked", SQLITE_BUSY);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));

    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(connection.Execute(kMaleAll).HasRow());
}

TEST_F(SQLConnectionTest, AMissingLibraryIsReportedByItsFileNameAtOpening) {
    const std::string file = MakeNamesFile();
    // A library that is absent, and one that loads but is no SQLite.
#ifdef _WIN32
    const char* libraries[] = {"quillbrook-no-such-sqlite.dll", "kernel32.dll"};
#else
    const char* libraries[] = {"libquillbrook-no-such-sqlite.so.0", "libm.so.6"};
#endif
    for (const char* library : libraries) {
        SCOPED_TRACE(library);
        SQLConnection connection(file, library);
        try {
            connection.SetConnected(true);
            ADD_FAILURE() << "expected LibraryNotFound";
        } catch (const LibraryNotFound& e) {
            EXPECT_EQ(e.what(), std::string(library) + " not found");
        }
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(SQLConnectionTest, NeverChangesTheNamesFileNorLeavesFilesBesideIt) {
    const std::string file = MakeNamesFile();
    const std::string before = ReadBytes(file);
    {
        SQLConnection connection(file);
        connection.SetConnected(true);
        std::string gender;
        const Selection welsh = testing::SelectionOf(CategoryMode::SpecificCategories,
                                                     GenderChoice::Either, {"English", "Dutch"});
        for (int i = 0; i < 200; ++i) {
            const ResultSet result = connection.Execute(*ComposeQuery(welsh, gender));
            ASSERT_TRUE(result.HasRow());
        }
        // Side files would show up while the connection is still open.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            EXPECT_FALSE(std::filesystem::exists(file + suffix)) << suffix;
        }
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SQLConnectionTest, EveryNameIsThePathOfAFileNeverADatabaseOfTheEnginesOwn) {
    const std::string names = MakeNamesFile();
    struct Case {
        const char* name;
        bool fileOfThatName; // a copy of the names file under that name
    };
    const Case cases[] = {
        {"", false},
        {":memory:", false},
        {":memory:", true},
        {"file:names.sqlite", false},
        {"file:names.sqlite?vfs=unix", false},
        {"FILE:names.sqlite", false},
        {"file:copy.sqlite", true},
    };
    WorkingDirectory in(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'" + (c.fileOfThatName ? " present" : ""));
#ifdef _WIN32
        if (c.fileOfThatName) {
            continue; // no file name there holds a colon
        }
#endif
        const std::filesystem::path copy = dir / c.name;
        if (c.fileOfThatName) {
            std::filesystem::copy_file(names, copy);
        }
        SQLConnection connection(c.name);
        if (c.fileOfThatName) {
            connection.SetConnected(true);
            EXPECT_EQ(connection.Execute(kMaleAll).FieldByName("GivenName").AsString(), "Joost");
            connection.SetConnected(false);
            std::filesystem::remove(copy);
        } else {
            ExpectDatabaseError([&] { connection.SetConnected(true); },
                                "unable to open database file", SQLITE_CANTOPEN);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(SQLConnectionTest, AReadOnlyFileStillReads) {
    const std::string file = MakeNamesFile();
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
#ifndef _WIN32
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores file permissions";
    }
#endif
    EXPECT_TRUE(OpenAndExecute(file, kMaleAll).HasRow());
}

} // namespace
} // namespace quillbrook
