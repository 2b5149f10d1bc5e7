#pragma once

#include <sqlite3.h>
#include <string>

namespace quillbrook {

// The SQLite library loaded at run time, so that a machine without it still
// starts the program and only the first open of the names file fails.
// Construction either loads every entry point or throws LibraryNotFound.
class SqliteLibrary {
public:
    explicit SqliteLibrary(const std::string& fileName);
    ~SqliteLibrary();

    SqliteLibrary(const SqliteLibrary&) = delete;
    SqliteLibrary& operator=(const SqliteLibrary&) = delete;

    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close_v2) close_v2 = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;
    decltype(&sqlite3_extended_errcode) extended_errcode = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_name) column_name = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;

private:
    void* handle_ = nullptr;
};

} // namespace quillbrook
