#include "GuardedVfs.h"

#include "Errors.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifndef __linux__
#include <filesystem>
#include <system_error>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace quillbrook {

struct GuardedVfs::State {
    sqlite3_vfs vfs{};
    sqlite3_vfs* inner = nullptr;
    std::string name;
    bool refusedAsTooLong = false;
    bool refusedUnderALease = false;
#ifdef __linux__
    // Folders opened to stand in for long paths; they must stay open while
    // any file under them is, so they are closed with the VFS.
    std::vector<int> folders;
#endif
};

namespace {

using State = GuardedVfs::State;

State& StateOf(sqlite3_vfs* vfs) {
    return *static_cast<State*>(vfs->pAppData);
}

// Anything but a regular file is refused: opening or reading a FIFO or a
// terminal blocks in the operating system, where no time bound reaches, and a
// device can answer reads for ever. A name that cannot be examined is left to
// the engine, whose open then fails or succeeds on its own terms.
bool IsPresentButNotARegularFile(const char* name) noexcept {
#ifdef _WIN32
    try {
        const std::string utf8(name);
        const std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    } catch (...) {
        return false;
    }
#else
    struct stat status {};
    return ::stat(name, &status) == 0 && !S_ISREG(status.st_mode);
#endif
}

// Whether the last open on this thread failed because another program
// holds the file: under a lease on Linux, opened without sharing on Windows.
thread_local bool openMetALease = false;

#ifdef _WIN32
// The Windows VFS's every open of a file, as OpenWithoutWaiting below on
// Linux. No open of a pipe, a device or a console waits, but reading one
// may, for ever: anything but a file on a disk is closed and refused. A file
// another program holds without sharing would be tried again for more than a
// second, and once more for reading only; it fails at once instead, noted.
// The engine calls it as CreateFileW.
HANDLE WINAPI CreateFileWithoutWaiting(LPCWSTR name, DWORD access, DWORD share,
                                       LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                       DWORD attributes, HANDLE model) {
    const HANDLE file =
        ::CreateFileW(name, access, share, security, disposition, attributes, model);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        openMetALease = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        // One the engine does not try again.
        ::SetLastError(openMetALease ? ERROR_BUSY : error);
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        ::SetLastError(ERROR_BAD_FILE_TYPE);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

void OpenEveryFileWithoutWaiting(sqlite3_vfs* below) {
    const auto open = reinterpret_cast<sqlite3_syscall_ptr>(&CreateFileWithoutWaiting);
    if (below->iVersion >= 3 && below->xSetSystemCall != nullptr &&
        below->xGetSystemCall(below, "CreateFileW") != open) {
        below->xSetSystemCall(below, "CreateFileW", open);
    }
}
#else

// The default VFS's every open of a file: the names file, its journal, its
// -wal and -shm files, and the folder it syncs. The look at a name in Open
// below cannot stop another process from putting a FIFO under that name an
// instant later, and an open that waits (a FIFO opened for reading, a file
// under a lease) would wait in the kernel, where no time bound reaches. So
// every open is made without waiting and the file it gave is looked at:
// anything but a regular file or a folder (which the engine opens to sync,
// and which cannot block) is closed and refused. A file under another's lease
// fails at once (EWOULDBLOCK) instead of waiting for the lease to break.
// The engine calls it as int (*)(const char*, int, int).
int OpenWithoutWaiting(const char* path, int flags, int mode) {
    const int descriptor = ::open(path, flags | O_NONBLOCK, static_cast<mode_t>(mode));
    if (descriptor < 0) {
        openMetALease = errno == EWOULDBLOCK;
        return descriptor;
    }
    struct stat status {};
    const bool opened = ::fstat(descriptor, &status) == 0;
    // The engine fills the lowest descriptors with /dev/null when the program
    // was started without them, so that no database lands on standard error.
    const bool allowed =
        opened && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) ||
                   (S_ISCHR(status.st_mode) && std::strcmp(path, "/dev/null") == 0));
    if (!allowed ||
        ((flags & O_NONBLOCK) == 0 &&
         ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)) {
        const int error = opened && !allowed ? ENXIO : errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// The default VFS takes its system calls from a table of its own, one for
// the loaded library; the open is put into it once for every load.
void OpenEveryFileWithoutWaiting(sqlite3_vfs* below) {
    const auto open = reinterpret_cast<sqlite3_syscall_ptr>(&OpenWithoutWaiting);
    if (below->iVersion >= 3 && below->xSetSystemCall != nullptr &&
        below->xGetSystemCall(below, "open") != open) {
        below->xSetSystemCall(below, "open", open);
    }
}
#endif

// How the engine is to meet the -wal and -shm files of a names file in WAL
// mode. It makes either file when it is missing, and removes both when it
// closes the names file only if it could write the names file back then; so
// it may make them only where it may write the file and its folder, and use
// a -shm only as it finds it: a regular file of the names file's owner (as
// root it would hand the file to that owner), readable and writable.
enum class WalRoute {
    // Not in WAL mode, or side files the engine may make, use and remove.
    Engine,
    // No -wal and no journal: the file holds every committed row, and the
    // engine reads it as a file that cannot change, making nothing beside it.
    Immutable,
    // A -wal the engine may read but a -shm it may not use or make: the
    // engine reads the -wal into its own memory, as it does with a -shm it
    // may only read, and the -shm is never opened.
    WithoutSharedMemory,
};

// The engine's file object as this VFS hands it out: the default VFS's own
// object follows, at a fixed offset inside the same allocation.
struct GuardedFile {
    sqlite3_file base; // our methods, or null when the open failed
    // The names file's name as the engine keeps it until the file closes,
    // for its -shm file; null for every other file.
    const char* databaseName;
    bool sharedMemoryChecked;
    WalRoute walRoute;
};

constexpr int kInnerOffset = static_cast<int>((sizeof(GuardedFile) + 15) / 16 * 16);

sqlite3_file* InnerOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kInnerOffset);
}

// The methods, each handing the call on to the default VFS's file object.
int Close(sqlite3_file* file) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xClose(inner);
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xRead(inner, buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xWrite(inner, buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xTruncate(inner, size);
}
int Sync(sqlite3_file* file, int flags) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xSync(inner, flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xFileSize(inner, size);
}
int Lock(sqlite3_file* file, int level) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xLock(inner, level);
}
int Unlock(sqlite3_file* file, int level) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xUnlock(inner, level);
}
int CheckReservedLock(sqlite3_file* file, int* held) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xCheckReservedLock(inner, held);
}
int FileControl(sqlite3_file* file, int operation, void* argument) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xFileControl(inner, operation, argument);
}
int SectorSize(sqlite3_file* file) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xSectorSize(inner);
}
int DeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* inner = InnerOf(file);
    const int characteristics = inner->pMethods->xDeviceCharacteristics(inner);
    // The engine asks this of the names file just after opening it; a file
    // that cannot change it reads without locks, a -wal or a -shm.
    return reinterpret_cast<GuardedFile*>(file)->walRoute == WalRoute::Immutable
               ? characteristics | SQLITE_IOCAP_IMMUTABLE
               : characteristics;
}

// Whether the -shm file that goes with `databaseName` is present but no
// regular file (or its name too long to look at).
bool IsSharedMemoryFileUnusable(const char* databaseName) {
    char shm[4096];
    const int length = std::snprintf(shm, sizeof shm, "%s-shm", databaseName);
    return length < 0 || length >= static_cast<int>(sizeof shm) || IsPresentButNotARegularFile(shm);
}

// The -shm file is opened by the default VFS on the first mapping, not
// through the VFS's open, so that is where it is looked at; and already when
// the -wal file is opened, just before, which would otherwise be left behind
// empty when the mapping then fails.
bool HasUnusableSharedMemoryFile(const char* walName, int flags) {
    constexpr char kSuffix[] = "-wal";
    const size_t length = std::strlen(walName);
    if ((flags & SQLITE_OPEN_WAL) == 0 || length < sizeof kSuffix - 1 ||
        std::strcmp(walName + length - (sizeof kSuffix - 1), kSuffix) != 0 || length >= 4096) {
        return false;
    }
    char databaseName[4096];
    std::memcpy(databaseName, walName, length - (sizeof kSuffix - 1));
    databaseName[length - (sizeof kSuffix - 1)] = '\0';
    return IsSharedMemoryFileUnusable(databaseName);
}

int ShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** memory) {
    auto* guarded = reinterpret_cast<GuardedFile*>(file);
    if (guarded->walRoute == WalRoute::WithoutSharedMemory) {
        // What the default VFS answers for a -shm it may only read and no
        // other connection keeps up: the engine then reads the -wal into
        // memory of its own.
        *memory = nullptr;
        return SQLITE_READONLY_CANTINIT;
    }
    if (!guarded->sharedMemoryChecked && guarded->databaseName != nullptr) {
        if (IsSharedMemoryFileUnusable(guarded->databaseName)) {
            return SQLITE_CANTOPEN;
        }
        guarded->sharedMemoryChecked = true;
    }
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xShmMap(inner, region, regionSize, extend, memory);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    // Without a -shm there is nobody to share its locks with, and the
    // default VFS holds none to take.
    if (reinterpret_cast<GuardedFile*>(file)->walRoute == WalRoute::WithoutSharedMemory) {
        return SQLITE_OK;
    }
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xShmLock(inner, offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) {
    sqlite3_file* inner = InnerOf(file);
    inner->pMethods->xShmBarrier(inner);
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    if (reinterpret_cast<GuardedFile*>(file)->walRoute == WalRoute::WithoutSharedMemory) {
        return SQLITE_OK;
    }
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xShmUnmap(inner, deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xFetch(inner, offset, amount, pointer);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    sqlite3_file* inner = InnerOf(file);
    return inner->pMethods->xUnfetch(inner, offset, pointer);
}

// One table for each version the default VFS's files may have: a file offers
// exactly the methods of the one beneath it.
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
    sqlite3_io_methods methods{version,
                               Close,
                               Read,
                               Write,
                               Truncate,
                               Sync,
                               FileSize,
                               Lock,
                               Unlock,
                               CheckReservedLock,
                               FileControl,
                               SectorSize,
                               DeviceCharacteristics,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr};
    if (version >= 2) {
        methods.xShmMap = ShmMap;
        methods.xShmLock = ShmLock;
        methods.xShmBarrier = ShmBarrier;
        methods.xShmUnmap = ShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = Fetch;
        methods.xUnfetch = Unfetch;
    }
    return methods;
}
constexpr sqlite3_io_methods kMethods[] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                           MethodsOfVersion(3)};

const sqlite3_io_methods* MethodsLike(const sqlite3_io_methods& inner) {
    const int version = inner.iVersion < 1 ? 1 : inner.iVersion > 3 ? 3 : inner.iVersion;
    return &kMethods[version - 1];
}

#ifndef _WIN32
// What the engine finds under the name of a side file.
enum class SideFile {
    Absent,
    // A regular file, no link, of the names file's owner, readable and
    // writable.
    Usable,
    // A FIFO, a device or a folder, or a link to one: refused as ever.
    NoRegularFile,
    // Anything else: a link to a regular file, a file of another owner or
    // one the user may not read and write.
    Unusable,
};

SideFile LookAtSideFile(const std::string& name, const struct stat& database) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
        return errno == ENOENT ? SideFile::Absent : SideFile::Unusable;
    }
    if (IsPresentButNotARegularFile(name.c_str())) {
        return SideFile::NoRegularFile;
    }
    return S_ISREG(status.st_mode) && status.st_uid == database.st_uid &&
                   ::faccessat(AT_FDCWD, name.c_str(), R_OK | W_OK, AT_EACCESS) == 0
               ? SideFile::Usable
               : SideFile::Unusable;
}

// Whether the user may make and remove files in the folder `name` lies in.
bool MayChangeFolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Decided once the names file is open, before the engine reads it. `inner`
// is the default VFS's open file, `readOnly` whether it could only be
// opened for reading.
WalRoute RouteOfSideFiles(const char* name, sqlite3_file* inner, bool readOnly) {
    // The header's read version, byte 19, is 2 for a file in WAL mode.
    unsigned char header[20] = {};
    if (inner->pMethods->xRead(inner, header, sizeof header, 0) != SQLITE_OK || header[19] != 2) {
        return WalRoute::Engine;
    }
    struct stat database {};
    if (::stat(name, &database) != 0) {
        return WalRoute::Engine;
    }
    const std::string base(name);
    const SideFile wal = LookAtSideFile(base + "-wal", database);
    const SideFile shm = LookAtSideFile(base + "-shm", database);
    const SideFile journal = LookAtSideFile(base + "-journal", database);
    if (wal == SideFile::NoRegularFile || shm == SideFile::NoRegularFile ||
        journal != SideFile::Absent) {
        return WalRoute::Engine; // refused, or rolled back, as before
    }
    const bool mayMake = !readOnly && MayChangeFolderOf(base);
    auto fits = [mayMake](SideFile side) {
        return side == SideFile::Usable || (side == SideFile::Absent && mayMake);
    };
    if (fits(wal) && fits(shm)) {
        return WalRoute::Engine;
    }
    return wal == SideFile::Absent ? WalRoute::Immutable : WalRoute::WithoutSharedMemory;
}
#endif

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* guarded = reinterpret_cast<GuardedFile*>(file);
    guarded->base.pMethods = nullptr;
    guarded->databaseName = nullptr;
    guarded->sharedMemoryChecked = false;
    guarded->walRoute = WalRoute::Engine;
    // A super-journal ties the journals of several databases changed in one
    // transaction; the program never changes one, so its name can only come
    // from a journal left beside the names file by someone else, and it can
    // be any file: once the journal is rolled back, the engine reads that
    // file as a list of journals and deletes it when none of them points
    // back. It is never opened, so never deleted.
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) {
        return SQLITE_CANTOPEN;
    }
    // Temporary files have no name: the engine makes them itself.
    if (name != nullptr &&
        (IsPresentButNotARegularFile(name) || HasUnusableSharedMemoryFile(name, flags))) {
        return SQLITE_CANTOPEN;
    }
    sqlite3_vfs* below = StateOf(vfs).inner;
    sqlite3_file* inner = InnerOf(file);
    inner->pMethods = nullptr;
    int opened = 0;
    openMetALease = false;
    const int rc = below->xOpen(below, name, inner, flags, &opened);
    if (rc != SQLITE_OK && openMetALease) {
        StateOf(vfs).refusedUnderALease = true;
    }
    if (outFlags != nullptr) {
        *outFlags = opened;
    }
    // The engine closes whatever has methods, even after a failed open.
    if (inner->pMethods != nullptr) {
        guarded->base.pMethods = MethodsLike(*inner->pMethods);
        if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
            guarded->databaseName = name;
#ifndef _WIN32
            if (rc == SQLITE_OK && name != nullptr) {
                guarded->walRoute =
                    RouteOfSideFiles(name, inner, (opened & SQLITE_OPEN_READONLY) != 0);
            }
#endif
        }
    }
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xDelete(below, name, syncFolder);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xAccess(below, name, flags, result);
}

#ifdef __linux__
// Opens the folder `name` lies in, relative to `base` (a folder descriptor),
// as a handle that only names it; the file's own name is left in `fileName`.
int OpenFolderOf(int base, const std::string& name, std::string& fileName) {
    const size_t slash = name.rfind('/');
    fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    return ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The default VFS copies the names of side files into buffers of its own
// limit, so a longer path must never reach it. Instead the folder is opened
// and named by its descriptor, which gives a short path to the same folder:
// the names file, its journal, its -wal and -shm files all lie in it. As the
// default VFS does, a names file that is a link is followed to where it
// points, so that its side files lie beside the real file.
int AliasLongPath(State& state, const char* name, int size, char* out) {
    constexpr int kMostLinksFollowed = 40;
    std::string fileName;
    int folder = OpenFolderOf(AT_FDCWD, name, fileName);
    for (int followed = 0; folder >= 0 && followed < kMostLinksFollowed; ++followed) {
        struct stat status {};
        if (::fstatat(folder, fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode)) {
            break;
        }
        std::string target(4096, '\0');
        const ssize_t length = ::readlinkat(folder, fileName.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
            break; // the engine's own open then fails
        }
        target.resize(static_cast<size_t>(length));
        const int next = OpenFolderOf(folder, target, fileName);
        ::close(folder);
        folder = next;
    }
    if (folder < 0) {
        state.refusedAsTooLong = errno == ENAMETOOLONG;
        return SQLITE_CANTOPEN;
    }
    const int length = std::snprintf(out, static_cast<size_t>(size), "/proc/self/fd/%d/%s", folder,
                                     fileName.c_str());
    if (length < 0 || length >= size) {
        ::close(folder);
        state.refusedAsTooLong = true;
        return SQLITE_CANTOPEN;
    }
    state.folders.push_back(folder);
    return SQLITE_OK;
}
#endif

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    State& state = StateOf(vfs);
    const int rc = state.inner->xFullPathname(state.inner, name, size, out);
    if ((rc & 0xff) == SQLITE_OK) {
        return rc;
    }
#ifdef __linux__
    // The usual reason is a path longer than the default VFS allows.
    try {
        return AliasLongPath(state, name, size, out);
    } catch (...) {
        return SQLITE_NOMEM;
    }
#else
    // No short alias here: say so when length was the reason.
    try {
        const std::string utf8(name);
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(
            std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), error);
        state.refusedAsTooLong =
            !error && full.u8string().size() >= static_cast<size_t>(state.inner->mxPathname);
    } catch (...) {
    }
    return rc;
#endif
}

// The rest is the default VFS's own.
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xDlOpen(below, name);
}
void DlError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    below->xDlError(below, size, message);
}
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xDlSym(below, library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    below->xDlClose(below, library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xRandomness(below, size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xSleep(below, microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xCurrentTime(below, now);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xGetLastError != nullptr ? below->xGetLastError(below, size, message) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xCurrentTimeInt64(below, now);
}
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xSetSystemCall(below, name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xGetSystemCall(below, name);
}
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* below = StateOf(vfs).inner;
    return below->xNextSystemCall(below, name);
}

} // namespace

GuardedVfs::GuardedVfs(const SqliteLibrary& sqlite) : sqlite_(sqlite), state_(new State) {
    sqlite3_vfs* below = sqlite_.vfs_find(nullptr);
    if (below == nullptr) {
        throw DatabaseError(sqlite_.errstr(SQLITE_CANTOPEN), SQLITE_CANTOPEN);
    }
    char unique[32];
    std::snprintf(unique, sizeof unique, "%p", static_cast<void*>(state_.get()));
    state_->name = std::string("quillbrook-guarded-") + unique;
    state_->inner = below;
    OpenEveryFileWithoutWaiting(below);

    sqlite3_vfs& vfs = state_->vfs;
    vfs.iVersion = below->iVersion < 3 ? below->iVersion : 3;
    vfs.szOsFile = kInnerOffset + below->szOsFile;
    vfs.mxPathname = below->mxPathname;
    vfs.zName = state_->name.c_str();
    vfs.pAppData = state_.get();
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = below->xDlOpen != nullptr ? DlOpen : nullptr;
    vfs.xDlError = below->xDlError != nullptr ? DlError : nullptr;
    vfs.xDlSym = below->xDlSym != nullptr ? DlSym : nullptr;
    vfs.xDlClose = below->xDlClose != nullptr ? DlClose : nullptr;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    if (vfs.iVersion >= 2) {
        vfs.xCurrentTimeInt64 = below->xCurrentTimeInt64 != nullptr ? CurrentTimeInt64 : nullptr;
    }
    if (vfs.iVersion >= 3) {
        vfs.xSetSystemCall = below->xSetSystemCall != nullptr ? SetSystemCall : nullptr;
        vfs.xGetSystemCall = below->xGetSystemCall != nullptr ? GetSystemCall : nullptr;
        vfs.xNextSystemCall = below->xNextSystemCall != nullptr ? NextSystemCall : nullptr;
    }
    const int rc = sqlite_.vfs_register(&vfs, 0);
    if (rc != SQLITE_OK) {
        throw DatabaseError(sqlite_.errstr(rc), rc);
    }
}

GuardedVfs::~GuardedVfs() {
    sqlite_.vfs_unregister(&state_->vfs);
#ifdef __linux__
    for (int folder : state_->folders) {
        ::close(folder);
    }
#endif
}

const char* GuardedVfs::Name() const noexcept {
    return state_->name.c_str();
}

bool GuardedVfs::RefusedAPathAsTooLong() const noexcept {
    return state_->refusedAsTooLong;
}

bool GuardedVfs::RefusedAFileUnderALease() const noexcept {
    return state_->refusedUnderALease;
}

} // namespace quillbrook
