#pragma once

#include "common/TempDir.h"
#include "names/Errors.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace quillbrook::testing {

// Runs SQL against a database file, creating the file if needed.
inline void RunSql(const std::string& file, const std::string& sql) {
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

// The names file has no directory: it is looked up where the program runs.
// Moves the process there for the object's lifetime.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Expects `action` to throw DatabaseError with exactly this message and code.
template <typename Action>
void ExpectDatabaseError(Action action, const std::string& message, int primaryCode) {
    try {
        action();
        ADD_FAILURE() << "expected DatabaseError: " << message;
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.what(), message);
        EXPECT_EQ(e.primaryCode(), primaryCode);
    }
}

} // namespace quillbrook::testing
