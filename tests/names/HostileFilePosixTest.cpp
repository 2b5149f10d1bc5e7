// The hostile-file cases that need POSIX: a child process to survive a
// statement or a file that would block for ever, FIFOs, and the one SQLite
// library that the test and the code under test share (on Windows the tests
// link a copy of the engine of their own).
#include "HostileFiles.h"
#include "common/EngineWatch.h"
#include "common/Selections.h"
#include "names/ComposeQuery.h"
#include "names/SQLConnection.h"

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillbrook {
namespace {

using namespace std::chrono_literals;
using testing::EngineWatch;
using testing::ExpectDatabaseError;
using testing::HostileFileTest;
using testing::kEitherAll;
using testing::kSchema;
using testing::RunSql;

// Runs `action` in a child process and reports its exit status, or -1 when it
// had not ended after `limit` (the child is then killed): a file that blocks
// the engine in the operating system must fail the test, not hang it.
int ExitStatusWithin(const std::function<int()>& action, std::chrono::milliseconds limit) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 1;
        try {
            status = action();
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST_F(HostileFileTest, AStatementThatNeverEndsIsInterruptedAtTheTimeLimit) {
    const std::string file =
        MakeFile("CREATE TABLE Real (GivenName TEXT); INSERT INTO Real VALUES ('Ann');"
                 "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                 "SELECT n + 1 FROM r) SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, "
                 "'x' || n AS GivenName, '' AS MiddleInitial, '' AS Surname FROM r;");
    // Run apart, so that a statement nothing stops fails the test instead of
    // hanging it.
    const int status = ExitStatusWithin(
        [&] {
            SQLConnection connection(file, DefaultSqliteLibraryName(), 300ms);
            connection.SetConnected(true);
            for (int attempt = 0; attempt < 2; ++attempt) {
                const auto started = std::chrono::steady_clock::now();
                try {
                    connection.Execute(kEitherAll);
                    return 10;
                } catch (const DatabaseError& e) {
                    if (std::string(e.what()) != "interrupted" ||
                        e.primaryCode() != SQLITE_INTERRUPT) {
                        return 11;
                    }
                }
                const auto took = std::chrono::steady_clock::now() - started;
                if (took < 300ms || took > 3s) {
                    return 12;
                }
            }
            // Each statement gets the whole limit afresh, so the next one runs.
            return connection.Execute("SELECT * FROM Real").FieldByName("GivenName").AsString() ==
                           "Ann"
                       ? 0
                       : 13;
        },
        10s);
    EXPECT_EQ(status, 0) << "-1: never stopped; 10: no failure; 11: another failure; "
                            "12: stopped too early or late; 13: the next statement failed";
}

TEST_F(HostileFileTest, ANamesFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    const std::filesystem::path directory = dir / "a directory";
    std::filesystem::create_directory(directory);
    const std::filesystem::path fifo = dir / "a fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path device = dir / "a device";
    std::filesystem::create_symlink("/dev/zero", device);

    for (const std::filesystem::path& file : {directory, fifo, device}) {
        SCOPED_TRACE(file.filename().string());
        const int status = ExitStatusWithin(
            [&] {
                SQLConnection connection(file.string());
                try {
                    connection.SetConnected(true);
                    connection.Execute(kEitherAll);
                    return 10;
                } catch (const DatabaseError& e) {
                    return std::string(e.what()) == "unable to open database file" &&
                                   e.primaryCode() == SQLITE_CANTOPEN && !connection.Connected()
                               ? 0
                               : 11;
                }
            },
            5s);
        EXPECT_EQ(status, 0) << "-1: blocked; 10: no failure; 11: another failure";
    }
}

TEST_F(HostileFileTest, RunsNothingButTheGivenStatementsAndFinalisesEachOutsideATransaction) {
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh','female','Carys','M.','Pryce');"
                           "INSERT INTO RNames VALUES ('Dutch','male','Joost','P.','Berg');");
    const Selection welsh = testing::SelectionOf(CategoryMode::SpecificCategories,
                                                 GenderChoice::Female, {"English", "Dutch"});
    std::string gender;
    const std::vector<std::string> sent = {*ComposeQuery(welsh, gender), kEitherAll,
                                           "SELECT * FROM Missing"};

    EngineWatch watch;
    {
        SQLConnection connection(file);
        connection.SetConnected(true);
        ASSERT_NE(watch.connection(), nullptr);
        EXPECT_TRUE(watch.statements().empty()) << "opening ran " << watch.statements().front();
        for (const std::string& statement : sent) {
            try {
                connection.Execute(statement);
            } catch (const DatabaseError&) {
            }
            EXPECT_EQ(sqlite3_next_stmt(watch.connection(), nullptr), nullptr)
                << "a statement was left open: " << statement;
            EXPECT_NE(sqlite3_get_autocommit(watch.connection()), 0)
                << "a transaction is open after: " << statement;
            // Another program can write the file between two generations.
            EXPECT_NO_THROW(RunSql(file, "BEGIN IMMEDIATE; UPDATE RNames SET Surname = Surname; "
                                         "COMMIT;"));
        }
    }
    // The statement that failed to compile never ran.
    EXPECT_EQ(watch.statements(), std::vector<std::string>(sent.begin(), sent.end() - 1));
}

// The path the dynamic loader gives the SQLite library this test links.
std::filesystem::path LinkedSqliteLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return std::filesystem::canonical(info.dli_fname);
}

bool IsMapped(const std::filesystem::path& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(library.string()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(HostileFileTest, AFailedOpenReleasesTheEnginesHandleAndTheLibrary) {
    const std::filesystem::path linked = LinkedSqliteLibrary();
    ASSERT_FALSE(linked.empty());
    // A copy under another name loads apart from the linked one, so whether it
    // is still loaded shows whether the connection let it go.
    const std::filesystem::path copy = dir / "libsqlite3-copy.so.0";
    std::filesystem::copy_file(linked, copy);
    std::filesystem::create_directory(dir / "a directory");
    const std::string good = MakeFile(kSchema);

    for (const std::string name : {"absent.sqlite", "a directory"}) {
        SCOPED_TRACE(name);
        SQLConnection connection(dir.file(name), copy.string());
        EXPECT_THROW(connection.SetConnected(true), DatabaseError);
        EXPECT_FALSE(IsMapped(copy));
    }
    {
        SQLConnection connection(good, copy.string());
        connection.SetConnected(true);
        EXPECT_TRUE(IsMapped(copy));
        connection.SetConnected(false);
        EXPECT_FALSE(IsMapped(copy));
    }

    // The engine allocates a handle even for an open that fails; with the
    // linked library the engine's own count shows it is given back.
    // A connection of the test's own shows that the engine counts at all.
    sqlite3* own = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &own), SQLITE_OK);
    const sqlite3_int64 before = sqlite3_memory_used();
    ASSERT_GT(before, 0) << "the engine keeps no count of its memory";
    for (int i = 0; i < 20; ++i) {
        SQLConnection connection(dir.file("absent.sqlite"));
        EXPECT_THROW(connection.SetConnected(true), DatabaseError);
    }
    EXPECT_EQ(sqlite3_memory_used(), before);
    sqlite3_close(own);
}

} // namespace
} // namespace quillbrook
