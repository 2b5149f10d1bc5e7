#pragma once

#include "RunBounds.h"
#include "names/ComposeQuery.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {
class SQLConnection;
}

namespace quillbrook::bulk {

// What the run may spend once the statement has run, so that the pool refuses
// a row as soon as the rows held would not leave room for the work after the
// statement, rather than only when that work runs out of room.
struct PoolBudget {
    // The heap the run may hold after the statement.
    std::size_t laterHeapBytes = std::numeric_limits<std::size_t>::max();
    // What the caller's own work after the pool will need for each row.
    std::size_t laterBytesPerRow = 0;
    // Called once the statement has run to its end, before the rows are
    // sorted: where the caller gives back the engine's memory.
    std::function<void()> statementDone;
};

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
    // past the budget; sorting looks at `deadline`. The heap's own bound
    // (HeapBound) holds for every byte it takes.
    NamePool(SQLConnection& connection, const BulkStatement& statement,
             const std::vector<std::string_view>& columns, const PoolBudget& budget = {},
             Deadline* deadline = nullptr);

    std::size_t RowCount() const noexcept { return cellCount_ / columns_.size(); }
    std::size_t ColumnCount() const noexcept { return columns_.size(); }
    // The value of the column asked for in place `column`, in row `row`.
    std::string_view Value(std::size_t row, std::size_t column) const {
        return texts_[Cell(row * columns_.size() + column)];
    }
    // The number of that value: numbers follow the texts' byte order.
    std::uint32_t TextNumber(std::size_t row, std::size_t column) const {
        return Cell(row * columns_.size() + column);
    }

private:
    // The cells in blocks of a fixed size, so that growing never holds the
    // old and the new room at once, as a vector's doubling does.
    static constexpr std::size_t kBlockShift = 16;
    static constexpr std::size_t kBlockCells = std::size_t{1} << kBlockShift;

    std::uint32_t& Cell(std::size_t at) {
        return blocks_[at >> kBlockShift][at & (kBlockCells - 1)];
    }
    std::uint32_t Cell(std::size_t at) const {
        return blocks_[at >> kBlockShift][at & (kBlockCells - 1)];
    }
    void Append(std::uint32_t cell);

    std::vector<std::string_view> columns_;
    std::vector<std::string> texts_;
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
    std::size_t cellCount_ = 0;
};

} // namespace quillbrook::bulk
