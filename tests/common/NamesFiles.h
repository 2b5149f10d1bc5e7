#pragma once

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace quillbrook::testing {

// The columns and types of the shipped file's table, without its keys and
// checks: what a user's own names file typically holds. Cases that need
// another table write their own.
inline constexpr char kNamesSchema[] = "CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, "
                                       "GivenName TEXT, MiddleInitial TEXT, Surname TEXT);";

// Runs SQL against a database file, creating the file if needed: the one
// writer of the C++ tests' names files. It stands for another program, with
// a heap of its own: the limit the code under test sets on the engine's
// heap, which this process shares, is lifted meanwhile.
inline void RunSql(const std::string& file, const std::string& sql) {
    struct HeapUnlimited {
        sqlite3_int64 previous = sqlite3_hard_heap_limit64(0);
        ~HeapUnlimited() { sqlite3_hard_heap_limit64(previous); }
    } unlimited;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        throw std::runtime_error(message);
    }
}

} // namespace quillbrook::testing
