#pragma once

#include <sqlite3.h>
#include <string>

namespace quillbrook {

// The file name under which the platform's SQLite library is looked for.
std::string DefaultSqliteLibraryName();

// The engine's entry points that this code calls, as one table: code over it
// reaches the engine the same way whether it was loaded at run time (below)
// or linked in (LinkedSqlite.h). Every entry is set in a table handed out.
struct SqliteEntryPoints {
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close_v2) close_v2 = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;
    decltype(&sqlite3_extended_errcode) extended_errcode = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_name) column_name = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;
    decltype(&sqlite3_db_config) db_config = nullptr;
    decltype(&sqlite3_set_authorizer) set_authorizer = nullptr;
    decltype(&sqlite3_hard_heap_limit64) hard_heap_limit64 = nullptr;
    decltype(&sqlite3_vfs_find) vfs_find = nullptr;
    decltype(&sqlite3_vfs_register) vfs_register = nullptr;
    decltype(&sqlite3_vfs_unregister) vfs_unregister = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
};

// The SQLite library loaded at run time, so that a machine without it still
// starts the program and only the first open of the names file fails.
// Construction either loads every entry point or throws LibraryNotFound.
// A bare file name is looked for only where the system keeps its libraries,
// never in the working directory, whatever the search path says; a name with
// a directory in it is loaded from there.
class SqliteLibrary : public SqliteEntryPoints {
public:
    explicit SqliteLibrary(const std::string& fileName);
    ~SqliteLibrary();

    SqliteLibrary(const SqliteLibrary&) = delete;
    SqliteLibrary& operator=(const SqliteLibrary&) = delete;

private:
    void* handle_ = nullptr;
};

} // namespace quillbrook
