#pragma once

#include <sqlite3.h>
#include <string>
#include <vector>

namespace quillbrook::testing {

// Watches every connection the engine opens in this process: the program
// loads the same shared library the test links, so an automatic extension
// sees the program's own connections and traces what runs on them.
class EngineWatch {
public:
    EngineWatch() {
        current_ = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&EngineWatch::OnOpen));
    }
    ~EngineWatch() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&EngineWatch::OnOpen));
        current_ = nullptr;
    }
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

    const std::vector<std::string>& statements() const { return statements_; }
    sqlite3* connection() const { return connection_; }

private:
    static int OnOpen(sqlite3* db, char**, const sqlite3_api_routines*) {
        // Only the first connection is the one under test; later ones are
        // the test's own, standing in for other programs.
        if (current_ != nullptr && current_->connection_ == nullptr) {
            current_->connection_ = db;
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &EngineWatch::OnStatement, current_);
        }
        return SQLITE_OK;
    }
    static int OnStatement(unsigned, void* self, void*, void* text) {
        static_cast<EngineWatch*>(self)->statements_.emplace_back(static_cast<const char*>(text));
        return 0;
    }

    static inline EngineWatch* current_ = nullptr;
    sqlite3* connection_ = nullptr;
    std::vector<std::string> statements_;
};

} // namespace quillbrook::testing
