#pragma once

#include <QString>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace quillbrook::testing {

// Creates (or extends) the SQLite file at `path` by running `sql` on it.
inline void WriteNamesFile(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    const std::string file = path.toStdString();
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toStdString().c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        throw std::runtime_error(message);
    }
}

} // namespace quillbrook::testing
