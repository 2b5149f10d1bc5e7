// The files the engine opens beside a names file (its rollback journal, its
// -wal and -shm files) are held to the same rule as the names file, and a
// names file opens under any path the system can open.
#include "HostileFiles.h"
#include "HostileFilesPosix.h"
#include "names/SQLConnection.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillbrook {
namespace {

using namespace std::chrono_literals;
using testing::ExitStatusWithin;
using testing::ExpectDatabaseError;
using testing::HostileFileTest;
using testing::kEitherAll;
using testing::kSchema;
using testing::ReadBytes;
using testing::Snapshot;

// The account of a user who owns nothing here.
constexpr uid_t kNobody = 65534;

const std::string kRow = "INSERT INTO RNames VALUES ('Welsh','male','Rhys','T.','Evans');";

enum class Kind { Fifo, Folder, DeviceLink };

struct SideFileCase {
    const char* name;
    bool walMode;
    const char* suffix;
    Kind kind;
};

void MakeSideFile(const std::filesystem::path& path, Kind kind) {
    switch (kind) {
    case Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::Folder:
        std::filesystem::create_directory(path);
        break;
    case Kind::DeviceLink:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    }
}

TEST_F(HostileFileTest, SideFilesThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    const SideFileCase cases[] = {
        {"a FIFO journal", false, "-journal", Kind::Fifo},
        {"a folder journal", false, "-journal", Kind::Folder},
        {"a journal linked to a device", false, "-journal", Kind::DeviceLink},
        {"a FIFO -wal", true, "-wal", Kind::Fifo},
        {"a -wal linked to a device", true, "-wal", Kind::DeviceLink},
        {"a FIFO -shm", true, "-shm", Kind::Fifo},
        {"a -shm linked to a device", true, "-shm", Kind::DeviceLink},
    };
    for (const SideFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const std::string file = folder.file(kNamesFileName);
        testing::RunSql(file, (c.walMode ? "PRAGMA journal_mode=WAL;" : "") + kSchema + kRow);
        MakeSideFile(file + c.suffix, c.kind);
        const auto before = Snapshot(folder.path());

        // Apart, so that a side file that blocks fails the test, not hangs it.
        const int status = ExitStatusWithin(
            [&] {
                SQLConnection connection(file);
                connection.SetConnected(true);
                for (int click = 0; click < 2; ++click) {
                    try {
                        connection.Execute(kEitherAll);
                        return 10;
                    } catch (const DatabaseError& e) {
                        if (std::string(e.what()) != "unable to open database file" ||
                            e.primaryCode() != SQLITE_CANTOPEN) {
                            return 11;
                        }
                    }
                }
                return 0;
            },
            5s);
        EXPECT_EQ(status, 0) << "-1: blocked; 10: no failure; 11: another failure";
        EXPECT_EQ(Snapshot(folder.path()), before);
    }
}

// Runs `action` apart as the user who reads the names file in the cases
// below: the nobody account when this process is root (which may write any
// file, whatever its permissions), else this process's own user.
int AsReader(const std::function<int()>& action) {
    return ExitStatusWithin(
        [&] {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
                return 12;
            }
            return action();
        },
        10s);
}

// The given name of a names file's one row as the reader gets it: 0 when
// it is Rhys, 10 for another, 11 for a failure.
int ReaderGetsRhys(const std::string& file) {
    return AsReader([&] {
        try {
            SQLConnection connection(file);
            connection.SetConnected(true);
            return connection.Execute(kEitherAll).FieldByName("GivenName").AsString() == "Rhys"
                       ? 0
                       : 10;
        } catch (const DatabaseError&) {
            return 11;
        }
    });
}

// What lies beside a WAL-mode names file before the reader opens it.
enum class SharedMemory { None, OthersReadable, OthersUnreadable, LinkElsewhere };

struct WalSideCase {
    const char* name;
    // The row only in a -wal file, as a program that died left it; or the
    // file closed cleanly, with nothing beside it.
    bool rowOnlyInWal;
    mode_t fileMode;   // of the names file and its -wal
    mode_t folderMode; // of the folder they lie in
    SharedMemory shm;
};

class WalSideFileTest : public HostileFileTest,
                        public ::testing::WithParamInterface<WalSideCase> {};

// Writes the file in WAL mode with its row; for `rowOnlyInWal`, the file's
// and the -wal's bytes as they are before the engine writes the row back.
void MakeWalModeFile(const std::string& file, bool rowOnlyInWal, const std::string& scratch) {
    testing::RunSql(scratch, "PRAGMA journal_mode=WAL;" + kSchema);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kRow.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    if (rowOnlyInWal) {
        std::ofstream(file + "-wal", std::ios::binary) << ReadBytes(scratch + "-wal");
        std::ofstream(file, std::ios::binary) << ReadBytes(scratch);
    }
    sqlite3_close(db);
    if (!rowOnlyInWal) {
        std::ofstream(file, std::ios::binary) << ReadBytes(scratch);
    }
}

TEST_P(WalSideFileTest, AWalModeFileReadsWithoutAnyFileLeftBesideIt) {
    const WalSideCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.shm == SharedMemory::OthersReadable || c.shm == SharedMemory::OthersUnreadable) {
        if (!root) {
            GTEST_SKIP() << "a -shm of another user needs root to make";
        }
    }
    testing::TempDir aside;
    std::filesystem::create_directory(dir / "folder");
    const std::string file = (dir / "folder" / kNamesFileName).string();
    MakeWalModeFile(file, c.rowOnlyInWal, aside.file("scratch.sqlite"));
    const uid_t reader = root ? kNobody : ::geteuid();
    const std::string shm = file + "-shm";
    const std::filesystem::path elsewhere = aside.path() / "elsewhere";
    switch (c.shm) {
    case SharedMemory::None:
        break;
    case SharedMemory::OthersReadable:
    case SharedMemory::OthersUnreadable:
        // As a reader of the file that the user may not write would find it
        // when its owner has it open: 32 KiB of shared memory.
        std::ofstream(shm, std::ios::binary) << std::string(32768, '\0');
        ASSERT_EQ(::chmod(shm.c_str(), c.shm == SharedMemory::OthersReadable ? 0644 : 0600), 0);
        break;
    case SharedMemory::LinkElsewhere:
        std::ofstream(elsewhere, std::ios::binary) << std::string(32768, '\0');
        ASSERT_EQ(::chown(elsewhere.c_str(), reader, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(aside.path().c_str(), 0755), 0);
        std::filesystem::create_symlink(elsewhere, shm);
        break;
    }
    for (const std::string& own : {file, file + "-wal"}) {
        if (std::filesystem::exists(own)) {
            ASSERT_EQ(::chown(own.c_str(), reader, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chmod(own.c_str(), c.fileMode), 0);
        }
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown((dir / "folder").c_str(), reader, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod((dir / "folder").c_str(), c.folderMode), 0);
    const auto before = Snapshot(dir / "folder");
    const auto elsewhereBefore = Snapshot(aside.path());

    EXPECT_EQ(ReaderGetsRhys(file), 0)
        << "-1: blocked; 10: another name; 11: a failure; 12: no reader";
    EXPECT_EQ(Snapshot(dir / "folder"), before);
    EXPECT_EQ(Snapshot(aside.path()), elsewhereBefore);
    ::chmod((dir / "folder").c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalSideFileTest,
    ::testing::Values(
        WalSideCase{"read_only_file", false, 0444, 0777, SharedMemory::None},
        WalSideCase{"read_only_file_row_only_in_wal", true, 0444, 0777, SharedMemory::None},
        WalSideCase{"read_only_folder", false, 0644, 0555, SharedMemory::None},
        WalSideCase{"read_only_folder_row_only_in_wal", true, 0644, 0555, SharedMemory::None},
        WalSideCase{"shm_of_another_user_read_only", false, 0644, 0777,
                    SharedMemory::OthersReadable},
        WalSideCase{"shm_of_another_user_unreadable", false, 0644, 0777,
                    SharedMemory::OthersUnreadable},
        WalSideCase{"shm_of_another_user_row_only_in_wal", true, 0644, 0777,
                    SharedMemory::OthersReadable},
        WalSideCase{"shm_a_link_elsewhere", false, 0644, 0777, SharedMemory::LinkElsewhere},
        WalSideCase{"shm_a_link_elsewhere_row_only_in_wal", true, 0644, 0777,
                    SharedMemory::LinkElsewhere}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileFileTest, AHotJournalBesideAFileTheUserMayNotWriteFailsInPlainWords) {
    // Enough rows that a change spills pages into the file before it commits.
    const std::string file =
        MakeFile(kSchema + kRow +
                 "INSERT INTO RNames SELECT 'Welsh', 'female', 'Padding', 'P', hex(randomblob(100))"
                 " FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r"
                 " WHERE n < 2000) SELECT n FROM r);");
    // A program that died in the middle of a change leaves a hot journal.
    const int died = ExitStatusWithin(
        [&] {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(
                db,
                "PRAGMA cache_size=2; BEGIN;"
                " UPDATE RNames SET GivenName = 'Uncommitted', Surname = hex(randomblob(100));",
                nullptr, nullptr, nullptr);
            _exit(0);
            return 0;
        },
        10s);
    ASSERT_EQ(died, 0);
    ASSERT_GT(std::filesystem::file_size(file + "-journal"), 0u);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const auto before = Snapshot(dir.path());

    // The engine must roll the journal back before it reads, and may not.
    const int status = AsReader([&] {
        try {
            SQLConnection connection(file);
            connection.SetConnected(true);
            connection.Execute(kEitherAll);
            return 10;
        } catch (const DatabaseError& e) {
            return std::string(e.what()) == "the names file needs repairing before it can be read,"
                                            " but it or its folder is read-only" &&
                           e.primaryCode() == SQLITE_READONLY
                       ? 0
                       : 11;
        }
    });
    EXPECT_EQ(status, 0) << "-1: blocked; 10: no failure; 11: another failure; 12: no reader";
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// The bytes of a rollback journal that holds no page and names `superJournal`
// as the super-journal of its transaction, for a database of `pages` pages of
// 4,096 bytes: what a program that died while committing to several
// databases at once leaves beside each of them.
std::string JournalNaming(const std::string& superJournal, uint32_t pages) {
    const std::string magic = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    auto bigEndian = [](uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
        return bytes;
    };
    constexpr uint32_t kPageSize = 4096;
    // The header: no records, a nonce, the database's size, sector and page size.
    std::string journal = magic + bigEndian(0) + bigEndian(0x12345678) + bigEndian(pages) +
                          bigEndian(512) + bigEndian(kPageSize);
    journal.resize(512, '\0');
    uint32_t sum = 0;
    for (unsigned char c : superJournal) {
        sum += c;
    }
    // The super-journal's record: the page number no page has, the name, its
    // length and checksum, the magic again.
    journal += bigEndian(0x40000000 / kPageSize + 1) + superJournal +
               bigEndian(static_cast<uint32_t>(superJournal.size())) + bigEndian(sum) + magic;
    return journal;
}

TEST_F(HostileFileTest, AJournalThatNamesAnyFileAsItsSuperJournalNeverDeletesIt) {
    const std::string file = MakeFile(kSchema + kRow, kNamesFileName);
    const std::filesystem::path precious = dir / "elsewhere" / "letter.txt";
    std::filesystem::create_directory(precious.parent_path());
    std::ofstream(precious) << "words the engine would read as the names of journals\n";
    const auto pages = static_cast<uint32_t>(std::filesystem::file_size(file) / 4096);
    std::ofstream(file + "-journal", std::ios::binary) << JournalNaming(precious.string(), pages);

    SQLConnection connection(file);
    connection.SetConnected(true);
    // The journal is rolled back (it holds nothing) and goes; what it names
    // is never opened, so the first statement fails and the next reads.
    ExpectDatabaseError([&] { connection.Execute(kEitherAll); }, "unable to open database file",
                        SQLITE_CANTOPEN);
    EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Rhys");
    EXPECT_EQ(ReadBytes(precious), "words the engine would read as the names of journals\n");
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// A chain of folders below `base`, each name 200 bytes, made and entered one
// by one, deeper than the system lets a path name at once. The process works
// in the deepest while the object lives, and the chain is removed with it
// the same way, which a path too long to name allows.
class DeepFolder {
public:
    DeepFolder(const std::filesystem::path& base, size_t depthBytes)
        : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        std::filesystem::current_path(base);
        path_ = base.string();
        while (path_.size() < base.string().size() + depthBytes) {
            if (::mkdir(kComponent.c_str(), 0700) != 0 || ::chdir(kComponent.c_str()) != 0) {
                throw std::runtime_error("cannot make the deep folder");
            }
            path_ += "/" + kComponent;
            ++depth_;
        }
    }
    ~DeepFolder() {
        for (; depth_ > 0; --depth_) {
            // A test's own folders beside the chain are short to name here.
            for (const auto& entry : std::filesystem::directory_iterator(".")) {
                if (entry.path().filename() != kComponent) {
                    std::error_code ignored;
                    std::filesystem::remove_all(entry.path().filename(), ignored);
                }
            }
            if (::chdir("..") != 0 || ::rmdir(kComponent.c_str()) != 0) {
                break;
            }
        }
        if (previous_ >= 0) {
            (void)::fchdir(previous_);
            ::close(previous_);
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // The deepest folder's path, which may be too long for the system.
    const std::string& path() const { return path_; }

private:
    inline static const std::string kComponent = std::string(200, 'd');
    int previous_;
    std::string path_;
    int depth_ = 0;
};

// Whether any entry of the working directory is named so.
bool HereIs(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

// A link from the names file (or from a link it leads to) and where it points.
struct Link {
    const char* name;
    const char* target;
};

struct LongPathCase {
    const char* name;
    size_t depthBytes;
    // The names file given by its absolute path, and opened from a short
    // working directory elsewhere; or relative to the working directory, as
    // the window's.
    bool absoluteName;
    bool walMode;
    // The links that lead from the names file to the real file (its name
    // relative to the deep folder), each target relative to its link.
    std::vector<Link> links;
    const char* real = kNamesFileName;
};

TEST_F(HostileFileTest, ANamesFileUnderAPathLongerThanTheEnginesOwnLimitOpens) {
    const LongPathCase cases[] = {
        {"just beyond the engine's 512 bytes", 600, false, false, {}},
        {"absolute, near the system's 4,096 bytes", 3800, true, false, {}},
        {"in WAL mode, whose side files come and go", 1200, false, true, {}},
        {"through a link, with side files beside the real file",
         1200,
         false,
         true,
         {{kNamesFileName, "real.sqlite"}},
         "real.sqlite"},
        {"through a link to a link, with side files beside the real file",
         1200,
         false,
         true,
         {{kNamesFileName, "middle.sqlite"}, {"middle.sqlite", "real.sqlite"}},
         "real.sqlite"},
        {"through a link to a link, not in WAL mode",
         1200,
         false,
         false,
         {{kNamesFileName, "middle.sqlite"}, {"middle.sqlite", "real.sqlite"}},
         "real.sqlite"},
        {"through a link into a folder below, to a link back up",
         1200,
         false,
         true,
         {{kNamesFileName, "below/middle.sqlite"}, {"below/middle.sqlite", "../real.sqlite"}},
         "real.sqlite"},
        {"absolute, through a link to a link, from another working directory",
         1200,
         true,
         true,
         {{kNamesFileName, "below/middle.sqlite"}, {"below/middle.sqlite", "../real.sqlite"}},
         "real.sqlite"},
        {"deeper than any path the system takes", 5000, false, false, {}},
        // For comparison, within the engine's own limit, where the names of
        // the side files are made without the alias and are as long.
        {"in WAL mode, near but within the engine's 512 bytes", 400, false, true, {}},
    };
    // The file's bytes, made where the engine's own limit does not stop it.
    const std::string source = dir.file("source.sqlite");
    const std::string walSource = dir.file("wal.sqlite");
    testing::RunSql(source, kSchema + kRow);
    testing::RunSql(walSource, "PRAGMA journal_mode=WAL;" + kSchema + kRow);

    for (const LongPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeepFolder deep(dir.path(), c.depthBytes);
        const std::string real = c.real;
        std::ofstream(real, std::ios::binary) << ReadBytes(c.walMode ? walSource : source);
        for (const Link& link : c.links) {
            const std::filesystem::path folder = std::filesystem::path(link.name).parent_path();
            if (!folder.empty()) {
                std::filesystem::create_directories(folder);
            }
            ASSERT_EQ(::symlink(link.target, link.name), 0) << link.name;
        }
        const std::string name =
            c.absoluteName ? deep.path() + "/" + kNamesFileName : std::string(kNamesFileName);

        // The deep folder, to come back to from a short working directory.
        const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(here, 0);
        if (c.absoluteName) {
            ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        }
        SQLConnection connection(name);
        connection.SetConnected(true);
        EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Rhys");
        ASSERT_EQ(::fchdir(here), 0);
        ::close(here);
        if (c.walMode) {
            EXPECT_TRUE(HereIs(real + "-wal") && HereIs(real + "-shm"));
        }
        // No side file lies beside a link, nor in the other working directory.
        for (const Link& link : c.links) {
            for (const char* suffix : {"-wal", "-shm", "-journal"}) {
                EXPECT_FALSE(HereIs(link.name + std::string(suffix))) << link.name << suffix;
            }
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            EXPECT_FALSE(std::filesystem::exists(dir / (kNamesFileName + std::string(suffix))));
        }
        connection.SetConnected(false);
        EXPECT_FALSE(HereIs(real + "-wal") || HereIs(real + "-shm") || HereIs(real + "-journal"));
    }
}

// The names of the working directory's entries, links not followed.
std::set<std::string> EntryNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(HostileFileTest, UnderAPathLongerThanTheEnginesOwnLimitWhatCannotOpenFailsAtOnce) {
    // What no database is fails as it does under a short path, and none says
    // its path is too long: a file not there (and none made), a folder not
    // there, a link to nothing, a link to itself, two links to each other.
    // Apart, so that links followed for ever fail the test, not hang it.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // name, target
        const char* namesFile = kNamesFileName;
    };
    const Case cases[] = {
        {"no file", {}},
        {"no folder", {}, "missing/DurizeDodur.sqlite"},
        {"a link to a missing file", {{kNamesFileName, "missing.sqlite"}}},
        {"a link into a missing folder", {{kNamesFileName, "missing/real.sqlite"}}},
        {"a link to itself", {{kNamesFileName, kNamesFileName}}},
        {"two links to each other", {{kNamesFileName, "other"}, {"other", kNamesFileName}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeepFolder deep(dir.path(), 1200);
        for (const auto& [link, target] : c.links) {
            ASSERT_EQ(::symlink(target, link), 0);
        }
        const auto before = EntryNames();
        EXPECT_EQ(testing::OpeningFailsWithoutBlocking(c.namesFile), 0)
            << "-1: never ended; 10: no failure; 11: another failure";
        EXPECT_EQ(EntryNames(), before);
    }
}

// How many descriptors this process holds.
size_t OpenDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

TEST_F(HostileFileTest, UnderAPathLongerThanTheEnginesOwnLimitNoDescriptorIsLeftOpen) {
    // The folders opened to stand in for a long path are closed with the
    // connection, those passed on the way through links at once, and a
    // failed open keeps none: the window tries to open again at every click.
    testing::RunSql(dir.file("source.sqlite"), kSchema + kRow);
    DeepFolder deep(dir.path(), 1200);
    std::ofstream("real.sqlite", std::ios::binary) << ReadBytes(dir.file("source.sqlite"));
    ASSERT_EQ(::symlink("below/middle.sqlite", kNamesFileName), 0);
    std::filesystem::create_directory("below");
    ASSERT_EQ(::symlink("../real.sqlite", "below/middle.sqlite"), 0);

    const size_t before = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        SQLConnection connection(kNamesFileName);
        connection.SetConnected(true);
        EXPECT_EQ(connection.Execute(kEitherAll).FieldByName("GivenName").AsString(), "Rhys");
        connection.SetConnected(false);
        SQLConnection absent("absent.sqlite");
        EXPECT_THROW(absent.SetConnected(true), DatabaseError);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(HostileFileTest, APathTooLongForTheSystemSaysSo) {
    DeepFolder deep(dir.path(), 4200);
    testing::RunSql(dir.file("source.sqlite"), kSchema + kRow);
    std::ofstream(kNamesFileName, std::ios::binary) << ReadBytes(dir.file("source.sqlite"));
    SQLConnection connection(deep.path() + "/" + kNamesFileName);
    // The message users are promised, written out.
    ExpectDatabaseError([&] { connection.SetConnected(true); },
                        "unable to open database file: path too long", SQLITE_CANTOPEN);
    EXPECT_FALSE(connection.Connected());
}

} // namespace
} // namespace quillbrook
