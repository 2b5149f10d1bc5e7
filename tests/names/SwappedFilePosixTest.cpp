// A names file or journal that another process swaps for a FIFO while the
// engine opens it: the look at the name comes an instant before the open,
// and a FIFO put there in between must still be refused, never waited on.
// Also a file under another's lease, whose every open would otherwise wait
// for the lease to break.
#include "HostileFiles.h"
#include "HostileFilesPosix.h"
#include "names/SQLConnection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillbrook {
namespace {

using namespace std::chrono_literals;
using testing::ExitStatusWithin;
using testing::HostileFileTest;
using testing::kEitherAll;
using testing::kSchema;

const std::string kRow = "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');";

struct SwapCase {
    const char* name;
    const char* swapped; // what changes places with a FIFO: "" for the names file
};

// A journal that holds no transaction (its first byte is zero), which the
// engine opens to look at whenever it finds one beside the names file.
void MakeEmptyJournal(const std::filesystem::path& path) {
    std::FILE* journal = std::fopen(path.c_str(), "wb");
    if (journal != nullptr) {
        std::fputc(0, journal);
        std::fclose(journal);
    }
}

class SwappedFileTest : public HostileFileTest, public ::testing::WithParamInterface<SwapCase> {};

// Tries enough that, without the guard, the swap lands between look and open
// in many of them on any machine; with it, each try ends at once.
constexpr int kTries = 300;

// Keeps a FIFO under one of the two names and the other file under the
// other, changing their places as fast as it can. The engine may delete what
// it finds under a journal's name (once it has rolled the journal back, or
// found nothing in it); whatever it deleted is put back.
void SwapWithFifo(const std::filesystem::path& target, const std::filesystem::path& fifo,
                  bool journal, const std::atomic<bool>& done) {
    auto isFifo = [](const std::filesystem::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    };
    while (!done) {
        if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0 ||
            !journal) {
            continue;
        }
        if (!std::filesystem::exists(target)) {
            MakeEmptyJournal(target);
        }
        if (!std::filesystem::exists(fifo) || (!isFifo(target) && !isFifo(fifo))) {
            std::filesystem::remove(fifo);
            mkfifo(fifo.c_str(), 0600);
        }
    }
}

TEST_P(SwappedFileTest, AFifoSwappedInUnderTheNameIsRefusedEveryTimeWithoutBlocking) {
    const std::string file = MakeFile(kSchema + kRow);
    const bool journal = *GetParam().swapped != '\0';
    const std::filesystem::path target = file + GetParam().swapped;
    if (journal) {
        MakeEmptyJournal(target);
    }
    const std::filesystem::path fifo = dir / "a fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const int status = ExitStatusWithin(
        [&] {
            std::atomic<bool> done{false};
            std::thread swapper(SwapWithFifo, target, fifo, journal, std::cref(done));
            int outcome = 0;
            for (int attempt = 0; attempt < kTries && outcome == 0; ++attempt) {
                try {
                    SQLConnection connection(file);
                    connection.SetConnected(true);
                    if (connection.Execute(kEitherAll).FieldByName("GivenName").AsString() !=
                        "Rhys") {
                        outcome = 10;
                    }
                } catch (const DatabaseError& e) {
                    // Refused, as a FIFO found under the name is.
                    if (e.primaryCode() != SQLITE_CANTOPEN) {
                        outcome = 11;
                    }
                }
            }
            done = true;
            swapper.join();
            return outcome;
        },
        60s);
    EXPECT_EQ(status, 0) << "-1: blocked; 10: another name read; 11: another failure";
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedFileTest,
                         ::testing::Values(SwapCase{"names_file", ""},
                                           SwapCase{"journal", "-journal"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LeaseCase {
    const char* name;
    int lease; // F_RDLCK or F_WRLCK
    // What an open of the names file then gives: the given name read, or
    // the failure's message.
    const char* read;
};

class LeaseTest : public HostileFileTest, public ::testing::WithParamInterface<LeaseCase> {};

TEST_P(LeaseTest, AFileUnderAnotherProgramsLeaseFailsAtOnceInsteadOfWaitingForIt) {
    const std::string file = MakeFile(kSchema + kRow);
    // A lease is the file owner's; the one who takes it here is a child that
    // ignores the kernel's call to let go, so every other open of the file
    // would wait the kernel's whole lease-break time (45 s by default).
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        signal(SIGIO, SIG_IGN);
        const int descriptor = ::open(file.c_str(), O_RDONLY);
        const char taken = descriptor >= 0 &&
                                   fcntl(descriptor, F_SETLEASE, GetParam().lease) == 0 &&
                                   fcntl(descriptor, F_SETSIG, SIGIO) == 0
                               ? 'y'
                               : 'n';
        (void)!write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    char taken = 'n';
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    close(ready[1]);
    if (taken != 'y') {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this file system takes no leases";
    }

    // A read lease lets others read: the engine's open for writing fails at
    // once, and its open for reading then reads the names. A write lease
    // lets nobody open the file: that fails at once, as a locked file does.
    const auto started = std::chrono::steady_clock::now();
    const int status = ExitStatusWithin(
        [&] {
            SQLConnection connection(file);
            try {
                connection.SetConnected(true);
                return connection.Execute(kEitherAll).FieldByName("GivenName").AsString() ==
                               GetParam().read
                           ? 0
                           : 10;
            } catch (const DatabaseError& e) {
                return std::string(e.what()) == GetParam().read && e.primaryCode() == SQLITE_BUSY &&
                               !connection.Connected()
                           ? 0
                           : 11;
            }
        },
        20s);
    const auto took = std::chrono::steady_clock::now() - started;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(status, 0) << "-1: waited for the lease; 10: another name; 11: another failure";
    EXPECT_LT(took, 10s);
}

INSTANTIATE_TEST_SUITE_P(Leases, LeaseTest,
                         ::testing::Values(LeaseCase{"read_lease", F_RDLCK, "Rhys"},
                                           LeaseCase{"write_lease", F_WRLCK, "database is locked"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillbrook
