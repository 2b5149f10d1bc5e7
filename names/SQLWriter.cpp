#include "SQLWriter.h"

#include "Errors.h"

#include <stdexcept>

namespace quillbrook {

SQLWriter::SQLWriter(const SqliteEntryPoints& engine, const std::string& path) : engine_(engine) {
    const int rc =
        engine_.open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (db_ == nullptr) {
        throw DatabaseError(engine_.errstr(rc), rc); // the engine could not even allocate
    }
    if (rc != SQLITE_OK) {
        // The engine hands back a handle even when the open fails, to carry
        // the message: read it, then give the handle back before throwing.
        const DatabaseError error(engine_.errmsg(db_), engine_.extended_errcode(db_));
        engine_.close_v2(db_);
        throw error;
    }
}

SQLWriter::~SQLWriter() {
    // Every Statement is finalized by now, so the handle closes at once.
    engine_.close_v2(db_);
}

void SQLWriter::ThrowLastError() const {
    throw DatabaseError(engine_.errmsg(db_), engine_.extended_errcode(db_));
}

void SQLWriter::Execute(std::string_view script) {
    const char* next = script.data();
    const char* const end = script.data() + script.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (engine_.prepare_v2(db_, next, static_cast<int>(end - next), &statement, &tail) !=
            SQLITE_OK) {
            ThrowLastError(); // nothing was compiled, so nothing to finalize
        }
        next = tail;
        if (statement == nullptr) {
            continue; // blanks or a comment
        }
        int stepped = SQLITE_ROW;
        while (stepped == SQLITE_ROW) {
            stepped = engine_.step(statement);
        }
        if (stepped != SQLITE_DONE) {
            // The message belongs to the step: read it before finalizing.
            const DatabaseError error(engine_.errmsg(db_), engine_.extended_errcode(db_));
            engine_.finalize(statement);
            throw error;
        }
        engine_.finalize(statement);
    }
}

SQLWriter::Statement::Statement(const SQLWriter& writer, std::string_view sql) : writer_(writer) {
    const SqliteEntryPoints& engine = writer_.engine_;
    if (engine.prepare_v2(writer_.db_, sql.data(), static_cast<int>(sql.size()), &statement_,
                          nullptr) != SQLITE_OK) {
        writer_.ThrowLastError();
    }
    if (statement_ == nullptr) {
        throw std::invalid_argument("Prepare needs a statement, not only blanks or comments");
    }
}

SQLWriter::Statement::~Statement() {
    writer_.engine_.finalize(statement_);
}

SQLWriter::Statement& SQLWriter::Statement::Bind(int index, std::string_view text) {
    // An empty view may point nowhere, which the engine would bind as NULL.
    const char* bytes = text.data() != nullptr ? text.data() : "";
    if (writer_.engine_.bind_text(statement_, index, bytes, static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT) != SQLITE_OK) {
        writer_.ThrowLastError();
    }
    return *this;
}

SQLWriter::Statement& SQLWriter::Statement::Bind(int index, std::int64_t value) {
    if (writer_.engine_.bind_int64(statement_, index, value) != SQLITE_OK) {
        writer_.ThrowLastError();
    }
    return *this;
}

void SQLWriter::Statement::Run() {
    const SqliteEntryPoints& engine = writer_.engine_;
    int stepped = SQLITE_ROW;
    while (stepped == SQLITE_ROW) {
        stepped = engine.step(statement_);
    }
    if (stepped != SQLITE_DONE) {
        const DatabaseError error(engine.errmsg(writer_.db_), engine.extended_errcode(writer_.db_));
        engine.reset(statement_); // repeats the step's failure, already taken
        throw error;
    }
    engine.reset(statement_);
}

} // namespace quillbrook
