#include "NamePool.h"

#include "Text.h"
#include "names/Errors.h"
#include "names/ResultSet.h"
#include "names/SQLConnection.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace quillbrook::bulk {
namespace {

// What sorting needs beyond the rows it sorts: two row numbers for each row,
// and for each distinct text its place, its rank and its count.
constexpr std::size_t kSortBytesPerRow = 2 * sizeof(std::uint32_t);
constexpr std::size_t kSortBytesPerText = 2 * sizeof(std::uint32_t) + sizeof(std::size_t);

} // namespace

void NamePool::Append(std::uint32_t cell) {
    if ((cellCount_ & (kBlockCells - 1)) == 0) {
        blocks_.push_back(std::make_unique<std::uint32_t[]>(kBlockCells));
    }
    Cell(cellCount_++) = cell;
}

NamePool::NamePool(SQLConnection& connection, const BulkStatement& statement,
                   const std::vector<std::string_view>& columns, const PoolBudget& budget,
                   Deadline* deadline)
    : columns_(columns) {
    Deadline never;
    Deadline& clock = deadline != nullptr ? *deadline : never;
    const std::size_t width = columns_.size();
    std::vector<std::size_t> positions; // of the columns asked for, in the result
    std::optional<FieldNotFound> missing;
    // Each distinct text once, where it never moves, so that the table can
    // look it up by a view of it.
    std::deque<std::string> held;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<const std::string*> textsById;
    // Neighbouring rows often share a value (a table in key order, a view of
    // one name): each column remembers its last one.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> lastIds(width, kNone);
    const std::size_t laterPerRow = std::max(kSortBytesPerRow, budget.laterBytesPerRow);

    auto takeColumns = [&](const std::vector<std::string>& names) {
        // The window's own look-up by name, so that a column is found, or not,
        // exactly as it is there.
        for (std::string_view column : columns_) {
            try {
                positions.push_back(FindColumn(names, column));
            } catch (const FieldNotFound& notFound) {
                missing = notFound;
                return;
            }
        }
    };
    auto idOf = [&](std::string_view value) {
        if (const auto found = ids.find(value); found != ids.end()) {
            return found->second;
        }
        const auto id = static_cast<std::uint32_t>(textsById.size());
        const std::string& text = held.emplace_back(value);
        textsById.push_back(&text);
        ids.emplace(text, id);
        return id;
    };
    std::string repaired;
    auto takeRow = [&](const SQLConnection::Row& row) {
        if (missing) {
            return; // the statement still runs to its end, for its own failures
        }
        for (std::size_t column = 0; column < width; ++column) {
            std::string_view value = row.Text(positions[column]);
            std::uint32_t& last = lastIds[column];
            // A text held is well-formed, so a value equal to it needs no look.
            if (last == kNone || *textsById[last] != value) {
                if (!IsWellFormedUtf8(value)) {
                    repaired = RepairedUtf8(value);
                    value = repaired;
                }
                last = idOf(value);
            }
            Append(last);
        }
        // The rows held, and what sorting them and the work after will need.
        const std::size_t rows = cellCount_ / width;
        if (HeapBytesHeld() + rows * laterPerRow + textsById.size() * kSortBytesPerText >
            budget.laterHeapBytes) {
            throw MemoryBoundCrossed();
        }
    };
    connection.ExecuteEach(statement.text, statement.parameters, takeColumns, takeRow);
    if (missing) {
        throw *missing;
    }
    lastIds = {};
    if (budget.statementDone) {
        budget.statementDone();
    }

    // Number the texts in their byte order, so that comparing two numbers
    // compares their texts.
    std::vector<std::uint32_t> byText(textsById.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string& first = *textsById[a];
        const std::string& second = *textsById[b];
        clock.Check(std::min(first.size(), second.size()) + 1);
        return first < second;
    });
    ids = {};
    std::vector<std::uint32_t> rank(textsById.size());
    texts_.reserve(textsById.size());
    for (std::uint32_t r = 0; r < byText.size(); ++r) {
        rank[byText[r]] = r;
        // Moved, not copied: each text is held once.
        texts_.push_back(std::move(held[byText[r]]));
    }
    byText = {};
    textsById = {};
    held = {};
    for (std::size_t at = 0; at < cellCount_; ++at) {
        Cell(at) = rank[Cell(at)];
        clock.Check();
    }
    rank = {};

    // Then the rows in the order of their numbers, column by column: a stable
    // counting sort by each column, the last first.
    const std::size_t rows = RowCount();
    std::vector<std::uint32_t> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    {
        std::vector<std::uint32_t> next(rows);
        std::vector<std::size_t> starts(texts_.size() + 1);
        for (std::size_t column = width; column-- > 0;) {
            std::fill(starts.begin(), starts.end(), 0);
            for (std::uint32_t row : order) {
                ++starts[Cell(row * width + column) + 1];
                clock.Check();
            }
            for (std::size_t t = 1; t < starts.size(); ++t) {
                starts[t] += starts[t - 1];
            }
            for (std::uint32_t row : order) {
                next[starts[Cell(row * width + column)]++] = row;
                clock.Check();
            }
            order.swap(next);
        }
    }
    // Row `order[i]` moves to place i, cycle by cycle, in place: a place
    // done holds its own number.
    std::vector<std::uint32_t> saved(width);
    for (std::size_t i = 0; i < rows; ++i) {
        if (order[i] == i) {
            continue;
        }
        for (std::size_t column = 0; column < width; ++column) {
            saved[column] = Cell(i * width + column);
        }
        std::size_t place = i;
        for (;;) {
            const std::size_t from = order[place];
            order[place] = static_cast<std::uint32_t>(place);
            if (from == i) {
                for (std::size_t column = 0; column < width; ++column) {
                    Cell(place * width + column) = saved[column];
                }
                break;
            }
            for (std::size_t column = 0; column < width; ++column) {
                Cell(place * width + column) = Cell(from * width + column);
            }
            place = from;
            clock.Check(width);
        }
    }
}

} // namespace quillbrook::bulk
