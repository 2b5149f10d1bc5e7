#pragma once

#include "ResultSet.h"

#include <chrono>
#include <memory>
#include <string>

namespace quillbrook {

// Named without a directory: it is looked up in the working directory at the
// moment of opening.
inline constexpr const char* kNamesFileName = "DurizeDodur.sqlite";

// The file name under which the platform's SQLite library is looked for.
std::string DefaultSqliteLibraryName();

// The names file comes from outside, so a statement over it may never end (a
// recursive view, say). The engine stops one that runs longer than this and
// fails it with its own message, "interrupted". A real names file needs well
// under a second even with millions of rows.
inline constexpr std::chrono::milliseconds kStatementTimeLimit{10'000};

// The longest string or blob, in bytes, the engine builds or hands back on
// the connection; beyond it the statement fails with "string or blob too
// big". Far above any name, far below what would exhaust memory.
inline constexpr int kValueLengthLimit = 1'000'000;

// The connection to the names database. It opens an existing regular file for
// reading and writing without ever creating one, sets no busy time-out and
// runs no statement of its own. Every engine failure throws DatabaseError.
class SQLConnection {
public:
    explicit SQLConnection(std::string databaseName = kNamesFileName,
                           std::string libraryName = DefaultSqliteLibraryName(),
                           std::chrono::milliseconds statementTimeLimit = kStatementTimeLimit);
    ~SQLConnection();

    SQLConnection(const SQLConnection&) = delete;
    SQLConnection& operator=(const SQLConnection&) = delete;

    bool Connected() const noexcept;

    // true loads the library (first time) and opens the file; a failed open
    // keeps nothing it acquired, so the next one starts afresh. false closes.
    void SetConnected(bool connected);

    // Prepares the statement anew, steps it once and hands back its first row,
    // or no row when nothing matched. Requires an open connection.
    ResultSet Execute(const std::string& statement);

private:
    struct Session;

    std::string databaseName_;
    std::string libraryName_;
    std::chrono::milliseconds statementTimeLimit_;
    std::unique_ptr<Session> session_;
};

} // namespace quillbrook
