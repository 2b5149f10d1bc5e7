#include "SQLConnection.h"

#include "Errors.h"
#include "SqliteLibrary.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace quillbrook {
namespace {

class StatementHandle {
public:
    StatementHandle(const SqliteLibrary& sqlite, sqlite3_stmt* statement)
        : sqlite_(sqlite), statement_(statement) {}
    ~StatementHandle() { sqlite_.finalize(statement_); } // accepts nullptr

    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    sqlite3_stmt* get() const noexcept { return statement_; }

private:
    const SqliteLibrary& sqlite_;
    sqlite3_stmt* statement_;
};

// How many of the engine's virtual machine steps run between two looks at the
// clock: often enough to stop within a millisecond, rare enough to cost
// nothing measurable.
constexpr int kStepsBetweenDeadlineChecks = 1000;

// Anything but a regular file (a FIFO, a device, a directory) is refused
// before the engine sees it: reading a FIFO or a terminal blocks in the
// operating system, where no time limit can reach. A missing file is left to
// the engine, whose open then fails with its own message.
bool IsPresentButNotARegularFile(const std::string& fileName) {
    const std::filesystem::path path(std::u8string(fileName.begin(), fileName.end()));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

} // namespace

// One open connection: the library and the engine's handle, which is closed
// before the library is unloaded.
struct SQLConnection::Session {
    std::unique_ptr<SqliteLibrary> sqlite;
    sqlite3* db = nullptr;
    // When the statement now running must be stopped.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

    Session(std::unique_ptr<SqliteLibrary> library, sqlite3* handle)
        : sqlite(std::move(library)), db(handle) {}
    ~Session() { sqlite->close_v2(db); }

    // The engine's progress callback: non-zero interrupts the statement.
    static int PastDeadline(void* session) {
        return std::chrono::steady_clock::now() >= static_cast<Session*>(session)->deadline ? 1 : 0;
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[noreturn]] void ThrowLastError() const {
        throw DatabaseError(sqlite->errmsg(db), sqlite->extended_errcode(db));
    }
};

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

    auto sqlite = std::make_unique<SqliteLibrary>(libraryName_);
    if (IsPresentButNotARegularFile(databaseName_)) {
        throw DatabaseError(sqlite->errstr(SQLITE_CANTOPEN), SQLITE_CANTOPEN);
    }
    sqlite3* db = nullptr;
    // Read-write but never create: a missing file must fail, not appear.
    const int rc = sqlite->open_v2(databaseName_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (db == nullptr) {
        throw DatabaseError(sqlite->errstr(rc), rc); // the engine could not even allocate
    }
    auto session = std::make_unique<Session>(std::move(sqlite), db);
    if (rc != SQLITE_OK) {
        session->ThrowLastError(); // releases the handle and the library on the way out
    }
    session->sqlite->limit(db, SQLITE_LIMIT_LENGTH, kValueLengthLimit);
    session->sqlite->progress_handler(db, kStepsBetweenDeadlineChecks, &Session::PastDeadline,
                                      session.get());
    session_ = std::move(session);
}

ResultSet SQLConnection::Execute(const std::string& statement) {
    if (!session_) {
        throw std::logic_error("Execute needs an open connection");
    }
    const SqliteLibrary& sqlite = *session_->sqlite;
    // Compiling may read the schema, which runs on the engine's machine too.
    session_->deadline = std::chrono::steady_clock::now() + statementTimeLimit_;

    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite.prepare_v2(session_->db, statement.c_str(),
                                           static_cast<int>(statement.size()), &raw, nullptr);
    StatementHandle prepared_statement(sqlite, raw);
    if (prepared != SQLITE_OK) {
        session_->ThrowLastError();
    }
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
        std::string value;
        if (hasRow) {
            const auto* text = sqlite.column_text(raw, i);
            if (text != nullptr) {
                value.assign(reinterpret_cast<const char*>(text),
                             static_cast<size_t>(sqlite.column_bytes(raw, i)));
            }
        }
        fields.emplace_back(name != nullptr ? name : "", std::move(value));
    }
    return ResultSet(std::move(fields), hasRow);
}

} // namespace quillbrook
