#include "NamePool.h"

#include "Text.h"
#include "names/Errors.h"
#include "names/ResultSet.h"
#include "names/SQLConnection.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace quillbrook::bulk {
namespace {

// What one distinct text costs beyond its characters: the string, the hash
// table's node and bucket while reading.
constexpr std::size_t kBytesPerText = 96;

// Looks texts up by view, so that a text already held costs no copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

} // namespace

NamePool::NamePool(SQLConnection& connection, const BulkStatement& statement,
                   const std::vector<std::string_view>& columns, std::size_t byteLimit)
    : columns_(columns) {
    const std::size_t width = columns_.size();
    std::vector<std::size_t> positions; // of the columns asked for, in the result
    std::optional<FieldNotFound> missing;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> ids;
    std::vector<const std::string*> textsById;
    // Neighbouring rows often share a value (a table in key order, a view of
    // one name): each column remembers its last one.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> lastIds(width, kNone);
    std::size_t bytes = 0;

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
        textsById.push_back(&ids.emplace(std::string(value), id).first->first);
        bytes += value.size() + kBytesPerText;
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
            cells_.push_back(last);
        }
        bytes += width * sizeof(std::uint32_t);
        if (bytes > byteLimit) {
            throw std::runtime_error("the names for these choices take more than " +
                                     std::to_string(byteLimit / 1'000'000) + " MB");
        }
    };
    connection.ExecuteEach(statement.text, statement.parameters, takeColumns, takeRow);
    if (missing) {
        throw *missing;
    }

    // Number the texts in their byte order, so that comparing two numbers
    // compares their texts.
    std::vector<std::uint32_t> byText(textsById.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return *textsById[a] < *textsById[b]; });
    std::vector<std::uint32_t> rank(textsById.size());
    texts_.reserve(textsById.size());
    for (std::uint32_t r = 0; r < byText.size(); ++r) {
        rank[byText[r]] = r;
        texts_.push_back(*textsById[byText[r]]);
    }
    ids.clear();
    for (std::uint32_t& cell : cells_) {
        cell = rank[cell];
    }

    // Then the rows in the order of their numbers, column by column: a stable
    // counting sort by each column, the last first.
    const std::size_t rows = RowCount();
    std::vector<std::uint32_t> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::uint32_t> next(rows);
    std::vector<std::size_t> starts(texts_.size() + 1);
    for (std::size_t column = width; column-- > 0;) {
        std::fill(starts.begin(), starts.end(), 0);
        for (std::uint32_t row : order) {
            ++starts[cells_[row * width + column] + 1];
        }
        for (std::size_t t = 1; t < starts.size(); ++t) {
            starts[t] += starts[t - 1];
        }
        for (std::uint32_t row : order) {
            next[starts[cells_[row * width + column]]++] = row;
        }
        order.swap(next);
    }
    std::vector<std::uint32_t> sorted;
    sorted.reserve(cells_.size());
    for (std::uint32_t row : order) {
        const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * width);
        sorted.insert(sorted.end(), first, first + static_cast<std::ptrdiff_t>(width));
    }
    cells_ = std::move(sorted);
}

} // namespace quillbrook::bulk
