#pragma once

#include "SqliteLibrary.h"

#include <memory>
#include <string>

namespace quillbrook {

// An SQLite VFS laid over the default one of a loaded library, for one
// connection to a names file. Every file the engine opens through it (the
// names file, its rollback journal, its -wal and -shm files) must be a
// regular file, or absent: a FIFO, a device or a directory is refused before
// anything can block on it, with the engine's own failure for a file that
// cannot be opened. The engine's own file names are limited to 512 bytes, far
// below what Linux allows; there a longer path is handed to the engine
// through a short name for its folder, and the VFS notes any path too long
// for the system to open at all. Registered for as long as the object lives,
// which must be longer than any connection opened through it.
class GuardedVfs {
public:
    explicit GuardedVfs(const SqliteLibrary& sqlite);
    ~GuardedVfs();

    GuardedVfs(const GuardedVfs&) = delete;
    GuardedVfs& operator=(const GuardedVfs&) = delete;

    // The name to open connections with; unique to this object.
    const char* Name() const noexcept;

    // Whether a path was refused because the system cannot open a path that
    // long.
    bool RefusedAPathAsTooLong() const noexcept;

    // Whether an open failed because another program holds the file (a
    // lease on Linux, an open without sharing on Windows), which the engine
    // reports as a file it cannot open.
    bool RefusedAFileUnderALease() const noexcept;

    struct State;

private:
    const SqliteLibrary& sqlite_;
    std::unique_ptr<State> state_;
};

} // namespace quillbrook
