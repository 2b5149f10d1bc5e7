#include "SQLConnection.h"

#include "Errors.h"
#include "SqliteLibrary.h"

#include <stdexcept>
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

} // namespace

// One open connection: the library and the engine's handle, which is closed
// before the library is unloaded.
struct SQLConnection::Session {
    std::unique_ptr<SqliteLibrary> sqlite;
    sqlite3* db = nullptr;

    Session(std::unique_ptr<SqliteLibrary> library, sqlite3* handle)
        : sqlite(std::move(library)), db(handle) {}
    ~Session() { sqlite->close_v2(db); }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[noreturn]] void ThrowLastError() const {
        throw DatabaseError(sqlite->errmsg(db), sqlite->extended_errcode(db));
    }
};

SQLConnection::SQLConnection(std::string databaseName, std::string libraryName)
    : databaseName_(std::move(databaseName)), libraryName_(std::move(libraryName)) {}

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
    session_ = std::move(session);
}

ResultSet SQLConnection::Execute(const std::string& statement) {
    if (!session_) {
        throw std::logic_error("Execute needs an open connection");
    }
    const SqliteLibrary& sqlite = *session_->sqlite;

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
