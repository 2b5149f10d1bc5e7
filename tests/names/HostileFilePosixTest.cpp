// The hostile-file cases that need POSIX: a child process to survive a
// statement or a file that would block for ever, FIFOs, and the one SQLite
// library that the test and the code under test share (on Windows the tests
// link a copy of the engine of their own).
#include "HostileFiles.h"
#include "HostileFilesPosix.h"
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
using testing::ExitStatusWithin;
using testing::ExpectDatabaseError;
using testing::HostileFileTest;
using testing::kEitherAll;
using testing::kSchema;
using testing::ProbeRun;
using testing::RunProbe;
using testing::RunSql;

// An RNames whose every statement runs until something stops it.
const std::string kEndlessView =
    "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
    "SELECT n + 1 FROM r) SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, "
    "'x' || n AS GivenName, '' AS MiddleInitial, '' AS Surname FROM r;";

TEST_F(HostileFileTest, AStatementThatNeverEndsIsInterruptedAtTheTimeLimit) {
    const std::string file = MakeFile(
        "CREATE TABLE Real (GivenName TEXT); INSERT INTO Real VALUES ('Ann');" + kEndlessView);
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

// The peak of the process's resident memory so far, in bytes.
long long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return -1;
}

// AddressSanitizer keeps freed memory aside and shadows all of it, so the
// process's resident memory says nothing about the program's under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeansAnything = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeansAnything = false;
#else
constexpr bool kResidentMemoryMeansAnything = true;
#endif
#else
constexpr bool kResidentMemoryMeansAnything = true;
#endif

const std::string kMaleAll = "SELECT * FROM RNames WHERE GENDER='male' ORDER BY RANDOM() LIMIT 1";

TEST_F(HostileFileTest, AViewThatFansOutWhileCompilingFailsWithinTheBounds) {
    // A file of 12 KB whose view stands for 65,536 SELECTs, made by
    // make_fan_out_names_file.py: compiling it alone takes the engine most
    // of a minute and a quarter of a gigabyte when nothing bounds it.
    const std::string file = dir.file(kNamesFileName);
    std::filesystem::copy_file(QUILLBROOK_FAN_OUT_FILE, file);
    constexpr long long kMostResidentBytes = 200LL * 1024 * 1024;
    const int status = ExitStatusWithin(
        [&] {
            sqlite3_memory_highwater(1);
            SQLConnection connection(file);
            connection.SetConnected(true);
            for (int click = 0; click < 2; ++click) {
                const auto started = std::chrono::steady_clock::now();
                try {
                    connection.Execute(kMaleAll);
                    return 10;
                } catch (const DatabaseError& e) {
                    if (std::string(e.what()) != "out of memory" ||
                        e.primaryCode() != SQLITE_NOMEM) {
                        return 11;
                    }
                }
                if (std::chrono::steady_clock::now() - started >= kStatementTimeLimit) {
                    return 12;
                }
            }
            if (sqlite3_memory_highwater(0) > 64LL * 1024 * 1024) {
                return 13;
            }
            if (kResidentMemoryMeansAnything && PeakResidentBytes() > kMostResidentBytes) {
                return 14;
            }
            // The connection still answers.
            return connection.Execute("SELECT count(*) AS n FROM sqlite_schema")
                               .FieldByName("n")
                               .AsString() == "33"
                       ? 0
                       : 15;
        },
        60s);
    EXPECT_EQ(status, 0) << "-1: never ended; 10: no failure; 11: another failure; 12: past the "
                            "time limit; 13: the engine's heap beyond its limit; 14: more than "
                            "200 MB resident; 15: the next statement failed";
}

TEST_F(HostileFileTest, OpeningLimitsTheEnginesHeapTo64MiB) {
    // The engine this process links is the one the connection loads, so its
    // heap limit (one for the whole process) shows what opening set. The
    // figure is the one users are promised, written out rather than taken
    // from the code's constant.
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans');");
    sqlite3_hard_heap_limit64(0);
    ASSERT_EQ(sqlite3_hard_heap_limit64(-1), 0);
    SQLConnection connection(file);
    connection.SetConnected(true);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 64 * 1024 * 1024);
    EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Rhys");
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 64 * 1024 * 1024);
}

TEST_F(HostileFileTest, TheConnectionHoldsThePromisedLimitsAndDefences) {
    // Read from the engine's own handle, against the figures users are
    // promised (docs/names-files.md), written out: a constant changed in the
    // code fails here even where the engine's rounding hides it (it grows a
    // statement's instructions by doubling, so any instruction limit from
    // 86,016 to 172,031 fails the same statements).
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans');");
    EngineWatch watch;
    SQLConnection connection(file);
    connection.SetConnected(true);
    sqlite3* db = watch.connection();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1), 1'000'000);
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, -1), 100'000);
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1), 200);
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, -1), 100);
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1), 0);
    int defensive = -1;
    int trustedSchema = -1;
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trustedSchema), SQLITE_OK);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trustedSchema, 0);
    EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Rhys");
}

TEST_F(HostileFileTest, TheTimeLimitStopsCompilingToo) {
    // 4,096 SELECTs: within the heap and size limits, but far longer to
    // compile than the limit here (80 to 150 ms on a 15-core machine, twenty
    // times the limit and more). The engine calls its progress callback only
    // while it runs a statement, so without a bound of its own compiling
    // would go on to its end and the statement be stopped only once it began
    // to run.
    const std::string file = dir.file(kNamesFileName);
    std::filesystem::copy_file(QUILLBROOK_SMALL_FAN_OUT_FILE, file);
    constexpr auto kLimit = 4ms;
    EngineWatch watch; // sees a statement when it begins to run
    SQLConnection connection(file, DefaultSqliteLibraryName(), kLimit);
    connection.SetConnected(true);
    const auto started = std::chrono::steady_clock::now();
    ExpectDatabaseError([&] { connection.Execute(kMaleAll); }, "interrupted", SQLITE_INTERRUPT);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kLimit);
    EXPECT_TRUE(watch.statements().empty()) << "it ran: " << watch.statements().front();

    // The same view compiles and runs to its end within the usual limit.
    SQLConnection patient(file);
    patient.SetConnected(true);
    EXPECT_EQ(patient.Execute(kMaleAll).FieldByName("GivenName").AsString(), "Ann");
}

TEST_F(HostileFileTest, TheTimeLimitStopsReadingTheSchemaToo) {
    // 40,000 views in a file of 2 MB: the engine reads them all, running
    // through the schema on its virtual machine, before it can compile the
    // first statement, and that alone takes it longer than a second.
    const std::string file = MakeFile(
        kSchema +
        "PRAGMA writable_schema = ON;"
        "INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) "
        "SELECT 'view', 'v' || n, 'v' || n, 0, 'CREATE VIEW v' || n || ' AS SELECT 1' FROM "
        "(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 40000) "
        "SELECT n FROM r);");
    const auto timed = [&](SQLConnection& connection) {
        connection.SetConnected(true);
        const auto started = std::chrono::steady_clock::now();
        try {
            connection.Execute(kMaleAll);
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "interrupted");
        }
        return std::chrono::steady_clock::now() - started;
    };
    EngineWatch watch;
    SQLConnection bounded(file, DefaultSqliteLibraryName(), 20ms);
    const auto stopped = timed(bounded);
    EXPECT_TRUE(watch.statements().empty()) << "it ran: " << watch.statements().front();

    // Stopped while it read, not once it had read it all.
    SQLConnection patient(file);
    const auto whole = timed(patient);
    EXPECT_LT(stopped * 4, whole) << std::chrono::duration<double>(stopped).count() << " s of "
                                  << std::chrono::duration<double>(whole).count() << " s";
}

TEST_F(HostileFileTest, AStopForEveryStatementEndsTheOneUnderWayAtOnceAndEveryLaterOneUntilLifted) {
    const std::string file = MakeFile(
        "CREATE TABLE Real (GivenName TEXT); INSERT INTO Real VALUES ('Ann');" + kEndlessView);
    // Apart, since the stop is for the whole process.
    const int status = ExitStatusWithin(
        [&] {
            SQLConnection connection(file);
            connection.SetConnected(true);
            const auto started = std::chrono::steady_clock::now();
            std::thread stopper([] {
                std::this_thread::sleep_for(200ms);
                SetEveryStatementStopped(true);
            });
            int outcome = 0;
            try {
                connection.Execute(kEitherAll);
                outcome = 10;
            } catch (const DatabaseError& e) {
                // Without the stop the statement would run its 10 s.
                const auto took = std::chrono::steady_clock::now() - started;
                outcome = std::string(e.what()) != "interrupted" ? 11 : took > 3s ? 12 : 0;
            }
            stopper.join();
            if (outcome != 0) {
                return outcome;
            }
            // A later statement, however short, fails before it runs.
            try {
                connection.Execute("SELECT * FROM Real");
                return 13;
            } catch (const DatabaseError& e) {
                if (std::string(e.what()) != "interrupted" || !EveryStatementStopped()) {
                    return 14;
                }
            }
            // Statements run again once the stop is lifted.
            SetEveryStatementStopped(false);
            return connection.Execute("SELECT * FROM Real").FieldByName("GivenName").AsString() ==
                           "Ann"
                       ? 0
                       : 15;
        },
        30s);
    EXPECT_EQ(status, 0) << "-1: never stopped; 10: no failure; 11: another failure; "
                            "12: stopped only after 3 s; 13: a later statement ran; "
                            "14: it failed otherwise; 15: none ran once the stop was lifted";
}

TEST_F(HostileFileTest, TheProgramsTimeLimitIsTenSecondsAndNoMore) {
    const std::string file = MakeFile(kEndlessView);
    // The connection as the window makes it, apart, so that a statement
    // nothing stops fails the test instead of hanging it.
    const int status = ExitStatusWithin(
        [&] {
            SQLConnection connection(file);
            connection.SetConnected(true);
            const auto started = std::chrono::steady_clock::now();
            try {
                connection.Execute(kMaleAll);
                return 10;
            } catch (const DatabaseError& e) {
                if (std::string(e.what()) != "interrupted") {
                    return 11;
                }
            }
            const auto took = std::chrono::steady_clock::now() - started;
            return took < 10s ? 12 : took > 11s ? 13 : 0;
        },
        30s);
    EXPECT_EQ(status, 0) << "-1: never stopped; 10: no failure; 11: another failure; "
                            "12: stopped before 10 s; 13: stopped after more than 11 s";
}

TEST_F(HostileFileTest, ANamesFileThatIsALinkToADatabaseOpensThroughIt) {
    const std::string real =
        MakeFile("PRAGMA journal_mode=WAL;" + kSchema +
                     "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');",
                 "real.sqlite");
    std::filesystem::create_directory(dir / "links");
    // A link by its absolute path, one by a relative path, and a link to a link.
    std::filesystem::create_symlink(real, dir / "links" / "absolute.sqlite");
    std::filesystem::create_symlink("../real.sqlite", dir / "links" / "relative.sqlite");
    std::filesystem::create_symlink("relative.sqlite", dir / "links" / "chained.sqlite");
    for (const char* link : {"absolute.sqlite", "relative.sqlite", "chained.sqlite"}) {
        SCOPED_TRACE(link);
        SQLConnection connection((dir / "links" / link).string());
        connection.SetConnected(true);
        EXPECT_EQ(connection.Execute(kMaleAll).FieldByName("GivenName").AsString(), "Rhys");
        // The side files lie beside the real file, not beside the link.
        EXPECT_TRUE(std::filesystem::exists(real + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(dir / "links" / (std::string(link) + "-wal")));
    }
}

TEST_F(HostileFileTest, TheEngineIsLoadedOnlyFromTheSystemsLibraryFolders) {
    // An imposter engine lies beside the names file under the engine's own
    // name, and in folders below it, as a folder from elsewhere may hold:
    // among them every folder the system keeps libraries in, but relative,
    // so that a folder the code names without its leading slash is found
    // here.
    MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');",
             kNamesFileName);
    const std::vector<std::string> imposterFolders = {
        ".",
#ifdef QUILLBROOK_LIBRARY_ARCHITECTURE
        "lib/" QUILLBROOK_LIBRARY_ARCHITECTURE,
        "usr/lib/" QUILLBROOK_LIBRARY_ARCHITECTURE,
#endif
        "lib64",
        "usr/lib64",
        "lib",
        "usr/lib",
    };
    for (const std::string& folder : imposterFolders) {
        std::filesystem::create_directories(dir / folder);
        std::filesystem::copy_file(QUILLBROOK_FAKE_SQLITE,
                                   dir / folder / DefaultSqliteLibraryName());
    }
    std::filesystem::copy_file(QUILLBROOK_FAKE_SQLITE, dir / "libquillbrook-only-here.so.0");
    const auto before = testing::Snapshot(dir.path());

    // Entries of the loader's search path that stand for the working
    // directory (the names file's own folder) or a folder below it.
    const std::string namesFolder = dir.path().string();
    const std::string namesFolderFromAbove = "../" + dir.path().filename().string();
    const std::pair<const char*, std::string> searchPaths[] = {
        {"empty", ""},
        {"one empty entry", ":"},
        {"an empty entry last", "/nonexistent:"},
        {"an empty entry first", ":/nonexistent"},
        {"an empty entry between", "/nonexistent::/nonexistent"},
        {"the working directory", "."},
        {"the working directory with a slash", "./"},
        {"the names file's folder by its absolute path", namesFolder},
        {"the names file's folder from the folder above", namesFolderFromAbove},
        {"a relative folder", "lib"},
        {"a relative folder from the working directory", "./lib"},
        {"a relative lib64", "lib64"},
        {"a relative lib64 from the working directory", "./lib64"},
        {"a relative usr/lib64", "usr/lib64"},
        {"a relative usr/lib", "usr/lib"},
#ifdef QUILLBROOK_LIBRARY_ARCHITECTURE
        {"a relative lib/<architecture>", "lib/" QUILLBROOK_LIBRARY_ARCHITECTURE},
        {"a relative usr/lib/<architecture>", "usr/lib/" QUILLBROOK_LIBRARY_ARCHITECTURE},
#endif
        {"every one of them",
         ":.:./:" + namesFolder + ":" + namesFolderFromAbove + ":lib:lib64:usr/lib64:usr/lib"},
    };
    {
        SCOPED_TRACE("unset");
        const ProbeRun run = RunProbe({}, dir.path(), nullptr);
        EXPECT_EQ(run.output, "Rhys");
        EXPECT_EQ(run.status, 0);
    }
    for (const auto& [name, searchPath] : searchPaths) {
        SCOPED_TRACE(name);
        const ProbeRun run = RunProbe({}, dir.path(), searchPath.c_str());
        EXPECT_EQ(run.output, "Rhys");
        EXPECT_EQ(run.status, 0);
    }
    // A library found nowhere else is missing, as it always was, whatever
    // the search path says.
    for (const std::string& searchPath : {std::string(":"), std::string("."), namesFolder}) {
        SCOPED_TRACE(searchPath);
        const ProbeRun alone = RunProbe({"libquillbrook-only-here.so.0", kNamesFileName},
                                        dir.path(), searchPath.c_str());
        EXPECT_EQ(alone.output, "libquillbrook-only-here.so.0 not found unloaded unloaded\n");
    }
    EXPECT_EQ(testing::Snapshot(dir.path()), before);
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
        EXPECT_EQ(testing::OpeningFailsWithoutBlocking(file.string()), 0)
            << "-1: blocked; 10: no failure; 11: another failure";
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

TEST_F(HostileFileTest, AFailedOpenReleasesTheEnginesHandleAndTheLibrary) {
    const std::filesystem::path linked = LinkedSqliteLibrary();
    ASSERT_FALSE(linked.empty());
    // A copy under another name loads apart from the usual one, so whether it
    // is still loaded shows whether the connection let it go. The probe
    // opens through it: it links no engine, whereas in this process the
    // copy's calls into its own entry points would reach the linked one.
    const std::filesystem::path copy = dir / "libsqlite3-copy.so.0";
    std::filesystem::copy_file(linked, copy);
    std::filesystem::create_directory(dir / "a directory");
    const std::string good =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');");

    const ProbeRun run = RunProbe(
        {copy.string(), dir.file("absent.sqlite"), dir.file("a directory"), good}, dir.path());
    EXPECT_EQ(run.output, "unable to open database file unloaded unloaded\n"
                          "unable to open database file unloaded unloaded\n"
                          "Rhys loaded unloaded\n");
    EXPECT_EQ(run.status, 0);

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
