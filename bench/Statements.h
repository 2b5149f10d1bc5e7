#pragma once

// What the benchmarks share: the statement kinds the window sends, a bare
// engine connection to run them without any of the program's layers, and the
// process's resident memory.

#include "names/Selection.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace quillbrook::bench {

// One kind of generation: a selection the window can hold and the statement
// the program composes from it.
struct StatementKind {
    std::string id;   // short, for benchmark names
    std::string what; // as a user would describe the selection
    Selection selection;
    std::string statement;
};

// All Categories with Male and with Either; two categories with Female; one
// category with Either and with Male. The one category is Japanese, the two
// are Czech and English (which asks for the Welsh names).
std::vector<StatementKind> StatementKinds();

// A connection straight to the engine, as the yardstick for the program's own
// path: prepare, step once, finalise.
class BareConnection {
public:
    explicit BareConnection(const std::string& file);
    ~BareConnection();
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // Returns whether the statement gave a row.
    bool Run(const std::string& statement);
    // Runs statements that return nothing; throws on failure.
    void Exec(const std::string& sql);
    // The first column of the first row as a number, such as a count.
    long long Count(const std::string& sql);
    // Pages read from the file because the page cache did not hold them,
    // since the last call.
    long long TakeCacheMisses();

private:
    sqlite3* db_ = nullptr;
};

// The resident set size of this process in bytes, or -1 where it cannot be read.
long long ResidentBytes();

} // namespace quillbrook::bench
