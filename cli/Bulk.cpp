#include "Bulk.h"

#include "Draw.h"
#include "NamePool.h"
#include "RunBounds.h"
#include "Text.h"
#include "names/AssembleName.h"
#include "names/Errors.h"
#include "names/SQLConnection.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace quillbrook::bulk {
namespace {

constexpr std::string_view kProgram = "quillbrook-names";

// Where each column of a record sits among the pool's columns.
struct Layout {
    std::vector<std::string_view> columns;
    size_t nameParts = 0; // the first columns, joined into the name
    size_t givenName = 0, middleInitial = 0, surname = 0, gender = 0, category = 0;
};

// The shape's columns first, in the window's order, so that a file lacking
// one fails as the window would; then, for the record formats, the rest.
Layout LayoutFor(NameShape shape, Format format) {
    Layout layout;
    for (const char* column : ColumnsOf(shape)) {
        layout.columns.emplace_back(column);
    }
    layout.nameParts = layout.columns.size();
    if (format == Format::Text) {
        return layout;
    }
    auto place = [&](std::string_view column) {
        const auto found = std::find(layout.columns.begin(), layout.columns.end(), column);
        if (found != layout.columns.end()) {
            return static_cast<size_t>(found - layout.columns.begin());
        }
        layout.columns.push_back(column);
        return layout.columns.size() - 1;
    };
    layout.givenName = place("GivenName");
    layout.middleInitial = place("MiddleInitial");
    layout.surname = place("Surname");
    layout.gender = place("GENDER");
    layout.category = place("NAME_SET");
    return layout;
}

// The row's name: its first `parts` columns joined as the window joins them.
void AssembleInto(std::string& name, const NamePool& pool, size_t row, size_t parts) {
    JoinNameParts(name, parts, [&](size_t column) { return pool.Value(row, column); });
}

// Draws rows for --unique: each draw takes a row among those whose name has
// not been drawn yet, every such row equally likely, then sets aside every
// row of that name. Each row is set aside once, so a whole run costs time
// in proportion to the rows, however few names are left to choose from.
class UniqueDraw {
public:
    // What the tables take for each row at most, while they are made (a
    // run's first row, its name's hash and its name's number, where a row may
    // be a run of its own) and after (four row numbers and a name's start):
    // for the budget of the rows read.
    struct Hashed {
        std::uint64_t hash;
        std::uint32_t run;
    };
    static constexpr size_t kBytesPerRow = 2 * sizeof(std::uint32_t) + sizeof(Hashed);
    static_assert(kBytesPerRow >= 5 * sizeof(std::uint32_t));

    UniqueDraw(const NamePool& pool, size_t nameParts, Deadline& deadline) {
        const size_t rows = pool.RowCount();
        // The rows are in the order of their columns, the name's first, so
        // the rows of the same parts lie side by side: each such run is
        // joined and hashed once, however long its name.
        auto startsRun = [&](size_t row) {
            if (row == 0) {
                return true;
            }
            for (size_t part = 0; part < nameParts; ++part) {
                if (pool.TextNumber(row - 1, part) != pool.TextNumber(row, part)) {
                    return true;
                }
            }
            return false;
        };
        size_t runs = 0;
        for (size_t row = 0; row < rows; ++row) {
            runs += startsRun(row) ? 1 : 0;
            deadline.Check(nameParts);
        }
        std::vector<std::uint32_t> runStarts;
        runStarts.reserve(runs);
        for (size_t row = 0; row < rows; ++row) {
            if (startsRun(row)) {
                runStarts.push_back(static_cast<std::uint32_t>(row));
            }
            deadline.Check(nameParts);
        }
        // Runs of different parts may still join into the same name ("Ann
        // Lee" and "Moss", "Ann" and "Lee Moss"): runs are grouped by the hash
        // of their name, then told apart by the name itself.
        std::vector<Hashed> hashed(runs);
        std::string name;
        for (size_t run = 0; run < runs; ++run) {
            AssembleInto(name, pool, runStarts[run], nameParts);
            hashed[run] = {std::hash<std::string_view>{}(name), static_cast<std::uint32_t>(run)};
            deadline.Check(name.size() + 1);
        }
        std::sort(hashed.begin(), hashed.end(), [&](const Hashed& a, const Hashed& b) {
            deadline.Check();
            return a.hash != b.hash ? a.hash < b.hash : a.run < b.run;
        });
        std::vector<std::uint32_t> groupOfRun(runs);
        std::string other;
        for (size_t first = 0; first < runs;) {
            size_t end = first + 1;
            while (end < runs && hashed[end].hash == hashed[first].hash) {
                ++end;
            }
            // Within one hash, each run joins the first earlier run of its
            // name, or starts a name of its own.
            for (size_t i = first; i < end; ++i) {
                const std::uint32_t run = hashed[i].run;
                groupOfRun[run] = static_cast<std::uint32_t>(nameCount_);
                if (i > first) {
                    AssembleInto(name, pool, runStarts[run], nameParts);
                }
                bool found = false;
                for (size_t j = first; j < i && !found && end - first > 1; ++j) {
                    AssembleInto(other, pool, runStarts[hashed[j].run], nameParts);
                    deadline.Check(name.size() + other.size() + 1);
                    if (other == name) {
                        groupOfRun[run] = groupOfRun[hashed[j].run];
                        found = true;
                    }
                }
                if (!found) {
                    ++nameCount_;
                }
            }
            first = end;
            deadline.Check();
        }
        hashed = {};
        std::vector<std::uint32_t> groupOf(rows);
        for (size_t run = 0; run < runs; ++run) {
            const size_t end = run + 1 < runs ? runStarts[run + 1] : rows;
            std::fill(groupOf.begin() + runStarts[run],
                      groupOf.begin() + static_cast<std::ptrdiff_t>(end), groupOfRun[run]);
            deadline.Check(end - runStarts[run]);
        }
        groupOfRun = {};
        runStarts = {};
        // The rows of each name side by side: those of name g from start_[g],
        // in the order of the rows.
        start_.assign(nameCount_ + 1, 0);
        for (std::uint32_t group : groupOf) {
            ++start_[group + 1];
        }
        for (size_t g = 0; g < nameCount_; ++g) {
            start_[g + 1] += start_[g];
        }
        rowsOfName_.resize(rows);
        {
            std::vector<std::uint32_t> filled(start_.begin(), start_.end() - 1);
            for (size_t row = 0; row < rows; ++row) {
                rowsOfName_[filled[groupOf[row]]++] = static_cast<std::uint32_t>(row);
                deadline.Check();
            }
        }
        groupOf_ = std::move(groupOf);
        live_.resize(rows);
        place_.resize(rows);
        for (size_t row = 0; row < rows; ++row) {
            live_[row] = static_cast<std::uint32_t>(row);
            place_[row] = static_cast<std::uint32_t>(row);
            deadline.Check();
        }
    }

    size_t NameCount() const noexcept { return nameCount_; }

    size_t Next(SplitMix64& generator, Deadline& deadline) {
        const std::uint32_t row = live_[DrawBelow(generator, live_.size())];
        const std::uint32_t group = groupOf_[row];
        for (std::uint32_t i = start_[group]; i < start_[group + 1]; ++i) {
            SetAside(rowsOfName_[i]);
        }
        deadline.Check(start_[group + 1] - start_[group]);
        return row;
    }

private:
    void SetAside(std::uint32_t row) {
        const std::uint32_t at = place_[row];
        const std::uint32_t last = live_.back();
        live_[at] = last;
        place_[last] = at;
        live_.pop_back();
    }

    size_t nameCount_ = 0;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> rowsOfName_;
    std::vector<std::uint32_t> groupOf_;
    std::vector<std::uint32_t> live_;  // the rows still to be drawn from
    std::vector<std::uint32_t> place_; // where each of them is in live_
};

void WriteLine(std::FILE* stream, std::string_view text) {
    PutLine(stream, text);
}

// A terminal gets neither control characters nor bytes that are no UTF-8
// (a lone 0x9B is a control to a terminal that reads 8-bit ones); a pipe or
// a file gets the message's bytes as they are.
void WriteError(std::FILE* err, bool errIsTerminal, std::string_view message) {
    std::string line = std::string(kProgram) + ": " + std::string(message);
    WriteLine(err, errIsTerminal ? WithoutControls(RepairedUtf8(line)) : line);
}

} // namespace

void GenerateNames(const Options& options, std::uint64_t seed, Output& output, bool forTerminal) {
    // One bound on time and one on memory for the whole run. While the
    // statement runs, the engine may take up to its own heap's bound beside
    // the rows; once it has run, the engine is closed and gives that back.
    Deadline deadline(Deadline::Clock::now() + kRunTimeLimit +
                      kTimePerNameAsked * static_cast<std::int64_t>(options.count));
    const std::size_t heapAfter = kRunByteLimit - kProgramImageBytes;
    HeapBound heap(heapAfter - static_cast<std::size_t>(kEngineHeapLimit));
    SQLConnection connection(options.namesFile);
    connection.SetConnected(true);
    const Layout layout = LayoutFor(options.shape, options.format);
    PoolBudget budget;
    budget.laterHeapBytes = heapAfter;
    budget.laterBytesPerRow = options.unique ? UniqueDraw::kBytesPerRow : 0;
    budget.statementDone = [&] {
        connection.SetConnected(false);
        heap.Set(heapAfter);
    };
    const NamePool pool(connection,
                        ComposeBulkStatement(FilterFor(options.categories, options.gender)),
                        layout.columns, budget, &deadline);
    if (pool.RowCount() == 0) {
        throw NotEnoughNames("no name in the names file matches these choices");
    }

    std::optional<UniqueDraw> unique;
    if (options.unique) {
        unique.emplace(pool, layout.nameParts, deadline);
        if (unique->NameCount() < options.count) {
            throw NotEnoughNames(
                "the names file holds only " + std::to_string(unique->NameCount()) +
                " different names for these choices, not " + std::to_string(options.count));
        }
    }

    SplitMix64 generator(seed);
    RecordWriter writer(output, options.format, forTerminal, options.bom);
    writer.Begin();
    std::string name;
    for (std::uint64_t i = 0; i < options.count; ++i) {
        const size_t row = unique ? unique->Next(generator, deadline)
                                  : static_cast<size_t>(DrawBelow(generator, pool.RowCount()));
        AssembleInto(name, pool, row, layout.nameParts);
        deadline.Excuse(output.Waited());
        deadline.Check(name.size() + 1);
        Record record{};
        record.name = name;
        if (options.format != Format::Text) {
            record.givenName = pool.Value(row, layout.givenName);
            record.middleInitial = pool.Value(row, layout.middleInitial);
            record.surname = pool.Value(row, layout.surname);
            record.gender = pool.Value(row, layout.gender);
            record.category = pool.Value(row, layout.category);
        }
        writer.Write(record);
    }
    writer.End();
}

int RunProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
               bool outIsTerminal, bool errIsTerminal) {
    Options options;
    try {
        options = ParseOptions(arguments);
    } catch (const UsageError& usage) {
        WriteError(err, errIsTerminal, usage.what());
        WriteLine(err, TryHelpLine(kProgram));
        return 2;
    }

    Output output(out);
    // What a failed write failed to write, for its message.
    const char* written = "the names";
    try {
        switch (options.action) {
        case Action::Help:
            written = "the help";
            output.Write(HelpText());
            break;
        case Action::Version:
            written = "the version";
            output.Write(std::string(kProgram) + " " QUILLBROOK_VERSION "\n");
            break;
        case Action::ListCategories:
            written = "the categories";
            for (const std::string& caption : CategoriesInAlphabeticalOrder()) {
                output.Write(caption + "\n");
            }
            break;
        case Action::Generate:
            GenerateNames(options, options.seed ? *options.seed : FreshSeed(), output,
                          outIsTerminal);
            break;
        }
        output.Flush();
    } catch (const OutputClosed&) {
        return 0; // the reader has all it wanted
    } catch (const OutputFailed& failure) {
        WriteError(err, errIsTerminal,
                   std::string("cannot write ") + written + ": " + failure.what());
        return 1;
    } catch (const std::exception& failure) {
        // The names file's failures, worded as the window's error box words them.
        WriteError(err, errIsTerminal, ShownErrorText(failure.what()));
        return 1;
    }
    return 0;
}

} // namespace quillbrook::bulk
