#pragma once

#include "SqliteLibrary.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillbrook {

// A database file of our own making, opened for writing: the names database
// as the build makes it. It trusts the file it writes, so it takes none of
// SQLConnection's guards (no guarded VFS, no bounds, no time limit), and it
// is never used on a names file from elsewhere. The engine is reached through
// `engine`, a loaded SqliteLibrary or the linked one (LinkedSqlite.h), which
// must outlive the writer. Every engine failure throws DatabaseError with the
// engine's exact message and extended code.
class SQLWriter {
public:
    // Opens `path` for reading and writing, creating it when missing.
    SQLWriter(const SqliteEntryPoints& engine, const std::string& path);
    ~SQLWriter();

    SQLWriter(const SQLWriter&) = delete;
    SQLWriter& operator=(const SQLWriter&) = delete;

    // Runs every statement of `script` in turn, to its end; rows are dropped.
    // A failing statement stops the script there: those before it stay run.
    void Execute(std::string_view script);

    // One compiled statement, run once per set of bound values. It must go
    // before the writer that prepared it.
    class Statement {
    public:
        ~Statement();

        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // Binds parameter `index` (from 1); the engine copies the text.
        Statement& Bind(int index, std::string_view text);
        Statement& Bind(int index, std::int64_t value);

        // Steps the statement to its end and makes it ready for the next
        // values; the values bound stay bound until bound anew.
        void Run();

    private:
        friend class SQLWriter;
        Statement(const SQLWriter& writer, std::string_view sql);

        const SQLWriter& writer_;
        sqlite3_stmt* statement_ = nullptr;
    };

    // Compiles the single statement `sql`.
    Statement Prepare(std::string_view sql) const { return Statement(*this, sql); }

private:
    [[noreturn]] void ThrowLastError() const;

    const SqliteEntryPoints& engine_;
    sqlite3* db_ = nullptr;
};

} // namespace quillbrook
