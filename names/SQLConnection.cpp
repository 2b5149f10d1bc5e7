#include "SQLConnection.h"

#include "Errors.h"
#include "GuardedVfs.h"
#include "SqliteLibrary.h"
#include "Text.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillbrook {
namespace {

class StatementHandle {
public:
    StatementHandle(const SqliteLibrary& sqlite, sqlite3_stmt* statement)
        : sqlite_(sqlite), statement_(statement) {}
    StatementHandle(StatementHandle&& other) noexcept
        : sqlite_(other.sqlite_), statement_(std::exchange(other.statement_, nullptr)) {}
    ~StatementHandle() { sqlite_.finalize(statement_); } // accepts nullptr

    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    StatementHandle& operator=(StatementHandle&&) = delete;

    sqlite3_stmt* get() const noexcept { return statement_; }

private:
    const SqliteLibrary& sqlite_;
    sqlite3_stmt* statement_;
};

// Set from anywhere, a signal handler included.
std::atomic<bool> everyStatementStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Whether the statement must stop now.
bool IsPast(std::chrono::steady_clock::time_point deadline) {
    return everyStatementStopped.load(std::memory_order_relaxed) ||
           std::chrono::steady_clock::now() >= deadline;
}

// How many of the engine's virtual machine steps run between two looks at the
// clock: often enough to stop within a millisecond, rare enough to cost
// nothing measurable.
constexpr int kStepsBetweenDeadlineChecks = 1000;

// What the engine may make of one statement, set when the file is opened: far
// above what any real names file needs, far below what a file made to exhaust
// the machine asks. The others keep the engine's defaults.
struct EngineLimit {
    int id;
    int value;
};
constexpr EngineLimit kEngineLimits[] = {
    {SQLITE_LIMIT_LENGTH, kValueLengthLimit},
    {SQLITE_LIMIT_VDBE_OP, kStatementOpLimit},
    {SQLITE_LIMIT_EXPR_DEPTH, kExpressionDepthLimit},
    {SQLITE_LIMIT_COMPOUND_SELECT, kCompoundSelectLimit},
    // The program's statements never attach a database.
    {SQLITE_LIMIT_ATTACHED, 0},
};

// The engine's switches for database files from elsewhere. Defensive mode: no
// statement may alter the file's structure behind the engine's back. No trust
// in the schema: views, triggers and the like may use only the functions and
// virtual tables that are harmless anywhere.
struct EngineSwitch {
    int option;
    int value;
};
constexpr EngineSwitch kEngineSwitches[] = {
    {SQLITE_DBCONFIG_DEFENSIVE, 1},
    {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
};

// The name the engine is handed for the names file: always a file's path.
// The engine reads some names as something else: "" and ":memory:" as a
// database of its own making, and, where the library was built to accept
// URIs, a name beginning with "file:" as one (whose query can name another
// VFS, past the guard). Such a name is made a path in the working directory,
// where the file of that name is then looked for.
std::string AsPathOfAFile(const std::string& name) {
    const bool memory = name.empty() || name == ":memory:";
    constexpr std::string_view kUriScheme = "file:";
    const bool uri =
        EqualIgnoringAsciiCase(std::string_view(name).substr(0, kUriScheme.size()), kUriScheme);
    return memory || uri ? "./" + name : name;
}

} // namespace

// One open connection: the library, the VFS registered in it and the engine's
// handle. The handle is closed first, then the VFS withdrawn, then the
// library unloaded.
struct SQLConnection::Session {
    std::unique_ptr<SqliteLibrary> sqlite;
    GuardedVfs vfs;
    sqlite3* db = nullptr;
    // When the statement now under way must be stopped.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Whether the deadline stopped compiling (see Authorize).
    bool stoppedAtDeadline = false;

    explicit Session(std::unique_ptr<SqliteLibrary> library)
        : sqlite(std::move(library)), vfs(*sqlite) {}
    ~Session() { sqlite->close_v2(db); } // accepts nullptr

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The engine's progress callback, called while it steps a statement or
    // reads the schema: non-zero interrupts it.
    static int PastDeadline(void* session) {
        return IsPast(static_cast<Session*>(session)->deadline) ? 1 : 0;
    }

    // The engine asks this while it compiles a statement, for every table,
    // column and function it uses, those inside views included, where the
    // engine's progress callback is not called. So it is here that the
    // deadline stops compiling; refusing fails the statement, which then
    // reads as the interruption it is.
    static int Authorize(void* session, int, const char*, const char*, const char*, const char*) {
        auto* self = static_cast<Session*>(session);
        if (!IsPast(self->deadline)) {
            return SQLITE_OK;
        }
        self->stoppedAtDeadline = true;
        return SQLITE_DENY;
    }

    void Open(const std::string& databaseName) {
        // Read-write but never create: a missing file must fail, not appear.
        const int rc = sqlite->open_v2(AsPathOfAFile(databaseName).c_str(), &db,
                                       SQLITE_OPEN_READWRITE, vfs.Name());
        if (db == nullptr) {
            throw DatabaseError(sqlite->errstr(rc), rc); // the engine could not even allocate
        }
        if (rc != SQLITE_OK) {
            if (vfs.RefusedAPathAsTooLong()) {
                throw DatabaseError(kPathTooLongMessage, rc);
            }
            // Held by another program, as a file another has locked is.
            if (vfs.RefusedAFileUnderALease()) {
                throw DatabaseError(sqlite->errstr(SQLITE_BUSY), SQLITE_BUSY);
            }
            ThrowLastError();
        }
        for (const EngineLimit& limit : kEngineLimits) {
            sqlite->limit(db, limit.id, limit.value);
        }
        for (const EngineSwitch& setting : kEngineSwitches) {
            const int set = sqlite->db_config(db, setting.option, setting.value, nullptr);
            if (set != SQLITE_OK) {
                throw DatabaseError(sqlite->errstr(set), set);
            }
        }
        // The engine's heap is one for the whole process: every connection
        // sets the same limit.
        sqlite->hard_heap_limit64(kEngineHeapLimit);
        sqlite->progress_handler(db, kStepsBetweenDeadlineChecks, &Session::PastDeadline, this);
        sqlite->set_authorizer(db, &Session::Authorize, this);
    }

    // Compiles `statement`, with its time limit running from now. The handle
    // holds nullptr for text without a statement.
    StatementHandle Prepare(const std::string& statement,
                            std::chrono::milliseconds statementTimeLimit) {
        deadline = std::chrono::steady_clock::now() + statementTimeLimit;
        stoppedAtDeadline = false;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite->prepare_v2(db, statement.c_str(),
                                                static_cast<int>(statement.size()), &raw, nullptr);
        StatementHandle handle(*sqlite, raw);
        if (prepared != SQLITE_OK) {
            ThrowLastError();
        }
        return handle;
    }

    [[noreturn]] void ThrowLastError() const {
        if (stoppedAtDeadline) {
            throw DatabaseError(sqlite->errstr(SQLITE_INTERRUPT), SQLITE_INTERRUPT);
        }
        const int code = sqlite->extended_errcode(db);
        if ((code & 0xff) == SQLITE_READONLY) {
            throw DatabaseError(kReadOnlyRepairMessage, code);
        }
        throw DatabaseError(sqlite->errmsg(db), code);
    }

    // The value of column `i` in the current row; empty for NULL.
    std::string_view Text(sqlite3_stmt* statement, int i) const {
        const auto* text = sqlite->column_text(statement, i);
        if (text == nullptr) {
            return {};
        }
        return {reinterpret_cast<const char*>(text),
                static_cast<size_t>(sqlite->column_bytes(statement, i))};
    }
};

void SetEveryStatementStopped(bool stopped) noexcept {
    everyStatementStopped.store(stopped, std::memory_order_relaxed);
}

bool EveryStatementStopped() noexcept {
    return everyStatementStopped.load(std::memory_order_relaxed);
}

SQLConnection::SQLConnection(std::string databaseName, std::string libraryName,
                             std::chrono::milliseconds statementTimeLimit)
    : databaseName_(std::move(databaseName)), libraryName_(std::move(libraryName)),
      statementTimeLimit_(statementTimeLimit) {}

SQLConnection::~SQLConnection() = default;

bool SQLConnection::Connected() const noexcept {
    return session_ != nullptr;
}

void SQLConnection::SetConnected(bool connected) {
    if (!connected) {
        session_.reset();
        return;
    }
    if (session_) {
        return;
    }
    // A failure on the way gives back the handle, the VFS and the library.
    auto session = std::make_unique<Session>(std::make_unique<SqliteLibrary>(libraryName_));
    session->Open(databaseName_);
    session_ = std::move(session);
}

ResultSet SQLConnection::Execute(const std::string& statement) {
    if (!session_) {
        throw std::logic_error("Execute needs an open connection");
    }
    const SqliteLibrary& sqlite = *session_->sqlite;
    const StatementHandle prepared = session_->Prepare(statement, statementTimeLimit_);
    sqlite3_stmt* raw = prepared.get();
    if (raw == nullptr) {
        return {}; // text without a statement: nothing to run
    }

    const int stepped = sqlite.step(raw);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) {
        session_->ThrowLastError();
    }
    const bool hasRow = stepped == SQLITE_ROW;

    std::vector<Field> fields;
    const int count = sqlite.column_count(raw);
    fields.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite.column_name(raw, i);
        fields.emplace_back(name != nullptr ? name : "",
                            hasRow ? std::string(session_->Text(raw, i)) : std::string());
    }
    return ResultSet(std::move(fields), hasRow);
}

void SQLConnection::ExecuteEach(
    const std::string& statement, const std::vector<std::string>& parameters,
    const std::function<void(const std::vector<std::string>&)>& eachColumns,
    const std::function<void(const Row&)>& eachRow) {
    if (!session_) {
        throw std::logic_error("ExecuteEach needs an open connection");
    }
    const SqliteLibrary& sqlite = *session_->sqlite;
    const StatementHandle prepared = session_->Prepare(statement, statementTimeLimit_);
    sqlite3_stmt* raw = prepared.get();
    if (raw == nullptr) {
        eachColumns({});
        return;
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        // The engine copies the text, so the caller's strings may go at once.
        if (sqlite.bind_text(raw, static_cast<int>(i + 1), parameters[i].data(),
                             static_cast<int>(parameters[i].size()),
                             SQLITE_TRANSIENT) != SQLITE_OK) {
            session_->ThrowLastError();
        }
    }

    const int count = sqlite.column_count(raw);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite.column_name(raw, i);
        names.emplace_back(name != nullptr ? name : "");
    }
    eachColumns(names);

    const Row row(*session_, raw);
    for (;;) {
        const int stepped = sqlite.step(raw);
        if (stepped == SQLITE_DONE) {
            return;
        }
        if (stepped != SQLITE_ROW) {
            session_->ThrowLastError();
        }
        eachRow(row);
    }
}

std::string_view SQLConnection::Row::Text(size_t column) const {
    return session_.Text(statement_, static_cast<int>(column));
}

} // namespace quillbrook
