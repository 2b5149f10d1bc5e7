#include "Statements.h"

#include "common/Selections.h"
#include "names/ComposeQuery.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace quillbrook::bench {

using testing::SelectionOf;

std::vector<StatementKind> StatementKinds() {
    using M = CategoryMode;
    using G = GenderChoice;
    std::vector<StatementKind> kinds{
        {"AllMale", "All Categories, Male", SelectionOf(M::AllCategories, G::Male, {}), {}},
        {"AllEither", "All Categories, Either", SelectionOf(M::AllCategories, G::Either, {}), {}},
        {"TwoFemale",
         "Czech and English, Female",
         SelectionOf(M::SpecificCategories, G::Female, {"Czech", "English"}),
         {}},
        {"OneEither",
         "Japanese, Either",
         SelectionOf(M::SpecificCategories, G::Either, {"Japanese"}),
         {}},
        {"OneMale",
         "Japanese, Male",
         SelectionOf(M::SpecificCategories, G::Male, {"Japanese"}),
         {}},
    };
    for (auto& kind : kinds) {
        std::string gender;
        const auto statement = ComposeQuery(kind.selection, gender);
        if (!statement) {
            throw std::logic_error(kind.what + " yields no statement");
        }
        kind.statement = *statement;
    }
    return kinds;
}

BareConnection::BareConnection(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error(file + ": " + message);
    }
}

BareConnection::~BareConnection() {
    sqlite3_close(db_);
}

bool BareConnection::Run(const std::string& statement) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size()), &prepared,
                           nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    const int stepped = sqlite3_step(prepared);
    sqlite3_finalize(prepared);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return stepped == SQLITE_ROW;
}

void BareConnection::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

long long BareConnection::Count(const std::string& sql) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    const long long value =
        sqlite3_step(prepared) == SQLITE_ROW ? sqlite3_column_int64(prepared, 0) : -1;
    sqlite3_finalize(prepared);
    return value;
}

long long BareConnection::TakeCacheMisses() {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    return current;
}

long long ResidentBytes() {
    // statm: total program size, then resident pages.
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    if (!(statm >> size >> resident)) {
        return -1;
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace quillbrook::bench
