#pragma once

#include "names/ComposeQuery.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillbrook {
class SQLConnection;
}

namespace quillbrook::bulk {

// The most the rows read for one run may take in memory, their distinct texts
// and the table of the rows together. A names file may hold any number of
// rows of up to the engine's value bound; this keeps such a file from taking
// all the machine's memory. The shipped file takes about 2 MB of it.
inline constexpr std::size_t kPoolByteLimit = 256'000'000;

// The rows the choices match, with just the columns asked for (at least one,
// looked up by name as the window looks them up), their texts made
// well-formed UTF-8 as the window shows them. Kept compact: each distinct
// text once, each row as one number per column. The rows are in the order of
// their texts, column by column in the order asked for, so that the same file
// gives the same rows in the same order whatever order the engine handed them
// over in.
class NamePool {
public:
    // Runs the statement and keeps its rows. Throws DatabaseError for the
    // engine's failures, FieldNotFound for the first column asked for that the
    // result lacks (once the statement has run to its end, as the window only
    // reads columns after its statement has run), and std::runtime_error
    // past `byteLimit`.
    NamePool(SQLConnection& connection, const BulkStatement& statement,
             const std::vector<std::string_view>& columns, std::size_t byteLimit = kPoolByteLimit);

    std::size_t RowCount() const noexcept { return cells_.size() / columns_.size(); }
    // The value of the column asked for in place `column`, in row `row`.
    std::string_view Value(std::size_t row, std::size_t column) const {
        return texts_[cells_[row * columns_.size() + column]];
    }

private:
    std::vector<std::string_view> columns_;
    std::vector<std::string> texts_;
    std::vector<std::uint32_t> cells_;
};

} // namespace quillbrook::bulk
