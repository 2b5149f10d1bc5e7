#pragma once

#include "ResultSet.h"
#include "SqliteLibrary.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace quillbrook {

// Named without a directory: it is looked up in the working directory at the
// moment of opening.
inline constexpr const char* kNamesFileName = "DurizeDodur.sqlite";

// The names file comes from outside, so a statement over it may never end (a
// recursive view, say). The engine stops one that takes longer than this, from
// the start of compiling (which reads the schema) to its last step, and fails
// it with its own message, "interrupted". A real names file needs well under a
// second even with millions of rows.
inline constexpr std::chrono::milliseconds kStatementTimeLimit{10'000};

// The longest string or blob, in bytes, the engine builds or hands back on
// the connection; beyond it the statement fails with "string or blob too
// big". Far above any name, far below what would exhaust memory.
inline constexpr int kValueLengthLimit = 1'000'000;

// The most memory the engine may hold at once, for everything it does in the
// process: a view that fans out into tens of thousands of SELECTs makes the
// engine build a statement of a gigabyte and more, which fails instead with
// "out of memory". A real names file needs about 2 MB, however many rows.
inline constexpr long long kEngineHeapLimit = 64LL * 1024 * 1024;

// The most virtual machine instructions one compiled statement may hold;
// beyond it compiling fails with "out of memory". The window's statements
// take about a hundred, a view over a few tables a few hundred more.
inline constexpr int kStatementOpLimit = 100'000;

// The deepest expression, and the most SELECTs joined by UNION and the like
// in one compound, that a statement or a view may hold; beyond them compiling
// fails with the engine's message ("Expression tree is too large (maximum
// depth 200)", "too many terms in compound SELECT"). Half and a fifth of the
// engine's defaults: a view that unites the thirty categories' tables, or
// joins a name from a hundred parts, still fits.
inline constexpr int kExpressionDepthLimit = 200;
inline constexpr int kCompoundSelectLimit = 100;

// The failure of an open whose path is longer than the system can open.
inline constexpr const char* kPathTooLongMessage = "unable to open database file: path too long";

// In place of the engine's "attempt to write a readonly database": the
// program never writes, so the engine met a file it must repair before it
// can read it (a hot journal, say) and may not write the file or its folder.
inline constexpr const char* kReadOnlyRepairMessage =
    "the names file needs repairing before it can be read, but it or its folder is read-only";

// With true, stops every statement under way in the process at the engine's
// next look at the clock, and every later one before it runs, each failing
// as one past its time limit does ("interrupted"), until it is called with
// false. It only sets a flag, so a signal handler may call it: a signal to
// end the program then need not wait for a statement to end.
void SetEveryStatementStopped(bool stopped) noexcept;

// Whether statements are stopped now.
bool EveryStatementStopped() noexcept;

// The connection to the names database. It opens an existing regular file for
// reading and writing without ever creating one, sets no busy time-out and
// runs no statement of its own. Every file the engine opens for it must be a
// regular file (see GuardedVfs). Each statement, from compiling to its last
// step, runs within the time limit and the engine's heap and size limits, with
// the engine's own defences for database files from elsewhere switched on
// (defensive mode, no trust in the schema). Every engine failure throws
// DatabaseError.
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

    class Row;

    // Prepares the statement anew, binds parameters[i] as text to its
    // parameter i + 1 and steps it to its end: eachColumns gets the result's
    // column names once, before any row, and eachRow every row, which it may
    // read only during that call. The time limit holds for the whole
    // statement, callbacks included. Requires an open connection.
    void ExecuteEach(const std::string& statement, const std::vector<std::string>& parameters,
                     const std::function<void(const std::vector<std::string>&)>& eachColumns,
                     const std::function<void(const Row&)>& eachRow);

private:
    struct Session;

public:
    // The row ExecuteEach has just stepped to. Only the columns read are
    // copied out of the engine.
    class Row {
    public:
        // The column's value as UTF-8 text, "" for NULL; valid until the next
        // row. `column` counts from 0 and must be below the column count.
        std::string_view Text(size_t column) const;

    private:
        friend class SQLConnection;
        Row(const Session& session, sqlite3_stmt* statement)
            : session_(session), statement_(statement) {}

        const Session& session_;
        sqlite3_stmt* statement_;
    };

private:
    std::string databaseName_;
    std::string libraryName_;
    std::chrono::milliseconds statementTimeLimit_;
    std::unique_ptr<Session> session_;
};

} // namespace quillbrook
