// Generation on the names file: the program's whole path (selection, statement,
// connection, assembled name) against the bare engine running the same
// statement on the same file; the same statements on grown copies of the file;
// and resident memory over many generations.
//
//   generation_bench [benchmark flags] [--names-file=FILE]
//                    [--growth=1,4,16] [--generations=1000]
//                    [--layouts=FILE,FILE...]
//
// --layouts adds the statements on the bare engine on each of those files
// (bench/make_layouts.py writes the layouts that were compared), interleaved
// with everything else, and a table of them.
//
// Prints Google Benchmark's table, then a table of ratios and one of growth
// from the median of the repetitions (or the single run without them), then
// the memory figures, measured first of all in a fresh process. Exits with 1
// when a benchmark failed or memory grew by more than its allowance.

#include "Statements.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/SQLConnection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillbrook;
using namespace quillbrook::bench;

// Memory may grow by this much from the first generation to the last.
constexpr long long kMemoryAllowance = 2'000'000;

// The category the grown copies keep at its shipped size, so that its
// statements show whether they depend on the other categories' rows.
constexpr std::string_view kUngrownCategory = "Japanese";

struct Options {
    std::string namesFile = QB_NAMES_DATABASE;
    std::vector<int> growth{1, 4, 16};
    int generations = 1000;
    std::vector<std::string> layouts; // other names files to compare on the bare engine
};

std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The number of rows a statement chooses from.
long long MatchingRows(BareConnection& db, const std::string& statement) {
    const std::string select = "SELECT * ";
    const std::string order = " ORDER BY RANDOM() LIMIT 1";
    if (statement.rfind(select, 0) != 0 || statement.size() < order.size() ||
        statement.compare(statement.size() - order.size(), order.size(), order) != 0) {
        throw std::logic_error("unexpected statement: " + statement);
    }
    const std::string count =
        "SELECT count(*) " +
        statement.substr(select.size(), statement.size() - select.size() - order.size());
    return db.Count(count);
}

// A copy of `source` with the same schema, indexes and page size in which
// every category but one holds `factor` times its rows: the copies differ
// from the shipped rows by a suffix to the surname, so no row appears twice.
void MakeGrownCopy(const std::string& source, const std::string& target, int factor) {
    {
        BareConnection from(source);
        from.Exec("VACUUM INTO " + QuoteLiteral(target));
    }
    if (factor == 1) {
        return;
    }
    BareConnection db(target);
    db.Exec("BEGIN");
    db.Exec("CREATE TEMP TABLE Shipped AS SELECT NAME_SET, GENDER, GivenName, MiddleInitial, "
            "Surname FROM RNames WHERE NAME_SET <> " +
            QuoteLiteral(kUngrownCategory));
    for (int copy = 2; copy <= factor; ++copy) {
        db.Exec("INSERT INTO RNames (NAME_SET, GENDER, GivenName, MiddleInitial, Surname) "
                "SELECT NAME_SET, GENDER, GivenName, MiddleInitial, Surname || ' " +
                std::to_string(copy) + "' FROM temp.Shipped");
    }
    db.Exec("DROP TABLE temp.Shipped");
    db.Exec("COMMIT");
    // Statistics as the build would have gathered them for this many rows.
    if (db.Count("SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'") > 0) {
        db.Exec("ANALYZE");
    }
    db.Exec("VACUUM");
}

std::string GenerateOnce(SQLConnection& connection, const StatementKind& kind) {
    std::string gender;
    const std::optional<std::string> statement = ComposeQuery(kind.selection, gender);
    const ResultSet result = connection.Execute(*statement);
    if (!result.HasRow()) {
        throw std::runtime_error("no row for " + kind.what);
    }
    return AssembleName(result, kind.selection.nameShape);
}

void GenerateOurs(benchmark::State& state, const std::string& file, const StatementKind& kind) {
    try {
        SQLConnection connection(file);
        connection.SetConnected(true);
        GenerateOnce(connection, kind); // the schema is read on the first statement
        for (auto _ : state) {
            std::string name = GenerateOnce(connection, kind);
            benchmark::DoNotOptimize(name);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

void GenerateBare(benchmark::State& state, const std::string& file, const StatementKind& kind) {
    try {
        BareConnection db(file);
        db.Run(kind.statement);
        db.TakeCacheMisses();
        for (auto _ : state) {
            if (!db.Run(kind.statement)) {
                throw std::runtime_error("no row for " + kind.what);
            }
        }
        // Pages the statement reads from the file again each time: the page
        // cache does not hold everything it visits.
        state.counters["pages_read"] = benchmark::Counter(static_cast<double>(db.TakeCacheMisses()),
                                                          benchmark::Counter::kAvgIterations);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

double Milliseconds(std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Ours and the bare engine in turn, each call timed on its own, so that both
// see the same load on a shared machine; reports the medians and their ratio.
void GeneratePaired(benchmark::State& state, const std::string& file, const StatementKind& kind) {
    using Clock = std::chrono::steady_clock;
    try {
        SQLConnection connection(file);
        connection.SetConnected(true);
        BareConnection db(file);
        GenerateOnce(connection, kind);
        db.Run(kind.statement);
        std::vector<double> ours;
        std::vector<double> bare;
        bool oursFirst = true;
        for (auto _ : state) {
            for (int turn = 0; turn < 2; ++turn) {
                const auto start = Clock::now();
                if (oursFirst == (turn == 0)) {
                    std::string name = GenerateOnce(connection, kind);
                    benchmark::DoNotOptimize(name);
                    ours.push_back(Milliseconds(start, Clock::now()));
                } else {
                    db.Run(kind.statement);
                    bare.push_back(Milliseconds(start, Clock::now()));
                }
            }
            oursFirst = !oursFirst;
        }
        state.counters["ours_ms"] = Median(ours);
        state.counters["bare_ms"] = Median(bare);
        state.counters["ratio"] = Median(ours) / Median(bare);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

struct MemoryFigures {
    long long opened = -1; // resident bytes with the connection open
    long long first = -1;  // after the first generation
    long long last = -1;   // after the last
    long long engineFirst = 0;
    long long engineLast = 0;
};

// As a user would: the kind `first` first, then every kind in turn, on one
// connection that stays open.
MemoryFigures GenerateManyTimes(const std::string& file, const std::vector<StatementKind>& kinds,
                                int generations, std::size_t first) {
    MemoryFigures figures;
    SQLConnection connection(file);
    connection.SetConnected(true);
    figures.opened = ResidentBytes();
    GenerateOnce(connection, kinds[first]);
    figures.first = ResidentBytes();
    figures.engineFirst = sqlite3_memory_used();
    for (int i = 1; i < generations; ++i) {
        std::string name = GenerateOnce(connection, kinds[i % kinds.size()]);
        benchmark::DoNotOptimize(name);
    }
    figures.last = ResidentBytes();
    figures.engineLast = sqlite3_memory_used();
    return figures;
}

// The same in a child process of its own, so that the heap holds nothing from
// another measurement; the figures come back through a pipe.
MemoryFigures GenerateManyTimesAfresh(const std::string& file,
                                      const std::vector<StatementKind>& kinds, int generations,
                                      std::size_t first) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("no pipe for the memory measurement");
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        throw std::runtime_error("no process for the memory measurement");
    }
    if (child == 0) {
        close(ends[0]);
        int status = 0;
        try {
            const MemoryFigures figures = GenerateManyTimes(file, kinds, generations, first);
            status = write(ends[1], &figures, sizeof figures) == sizeof figures ? 0 : 1;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "generation_bench: %s\n", failure.what());
            status = 1;
        }
        _exit(status);
    }
    close(ends[1]);
    MemoryFigures figures;
    const bool complete = read(ends[0], &figures, sizeof figures) == sizeof figures;
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the memory measurement failed");
    }
    return figures;
}

void PrintMemory(const std::string& what, const MemoryFigures& memory) {
    constexpr double MB = 1e6;
    const long long growth = memory.last - memory.first;
    const char* verdict =
        growth <= kMemoryAllowance ? ", within the allowance" : ", MORE THAN ALLOWED";
    std::printf("  %s: connection open %.2f MB; after the first %.2f MB (%.2f); after the last "
                "%.2f MB (%.2f); growth %.2f MB%s\n",
                what.c_str(), static_cast<double>(memory.opened) / MB,
                static_cast<double>(memory.first) / MB,
                static_cast<double>(memory.engineFirst) / MB, static_cast<double>(memory.last) / MB,
                static_cast<double>(memory.engineLast) / MB, static_cast<double>(growth) / MB,
                verdict);
}

// Google Benchmark's table, then the ratios and the growth drawn from it.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter(std::vector<StatementKind> kinds, std::vector<int> growth,
                  std::map<std::string, long long> rows, std::vector<std::string> layouts)
        // In colour only on a terminal, as Google Benchmark's own reporter.
        : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular),
          kinds_(std::move(kinds)), growth_(std::move(growth)), rows_(std::move(rows)),
          layouts_(std::move(layouts)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            failed_ = failed_ || run.error_occurred;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || (aggregate && run.aggregate_name != "median") ||
                (!aggregate && run.repetitions > 1)) {
                continue;
            }
            const double ms =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            milliseconds_[run.run_name.function_name] = ms;
            for (const auto& [counter, value] : run.counters) {
                milliseconds_[run.run_name.function_name + ":" + counter] = value.value;
            }
            repetitions_ = std::max<long long>(repetitions_, run.repetitions);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOur path against the bare engine, same statement and file, calls "
                    "alternating (%s of %lld repetition(s) of per-call medians)\n",
                    repetitions_ > 1 ? "median" : "one run", repetitions_);
        std::printf("%-28s %10s %10s %7s\n", "statement", "ours ms", "bare ms", "ratio");
        for (const auto& kind : kinds_) {
            const std::string paired = "Paired/" + kind.id;
            if (Find(paired + ":ratio") > 0) {
                std::printf("%-28s %10.3f %10.3f %7.3f\n", kind.what.c_str(),
                            Find(paired + ":ours_ms"), Find(paired + ":bare_ms"),
                            Find(paired + ":ratio"));
            }
        }
        std::printf("\nGrowth, our path (every category but %s copied; rows = rows the "
                    "statement chooses from)\n%-28s",
                    std::string(kUngrownCategory).c_str(), "statement");
        for (int factor : growth_) {
            std::printf(" %9s %9s %6s", ("rows x" + std::to_string(factor)).c_str(), "ms", "cost");
        }
        std::printf("\n");
        for (const auto& kind : kinds_) {
            std::printf("%-28s", kind.what.c_str());
            const double base = Find(GrowthName(kind, growth_.front()));
            for (int factor : growth_) {
                const double ms = Find(GrowthName(kind, factor));
                const auto rows = rows_.find(GrowthName(kind, factor));
                std::printf(" %9lld %9.3f %5.1fx", rows != rows_.end() ? rows->second : -1LL, ms,
                            base > 0 ? ms / base : 0.0);
            }
            std::printf("\n");
        }
        if (!layouts_.empty()) {
            std::printf("\nLayouts, bare engine: ms (pages read from the file again per "
                        "statement)\n%-32s %8s",
                        "file", "bytes");
            for (const auto& kind : kinds_) {
                std::printf(" %15s", kind.id.c_str());
            }
            std::printf("\n");
            for (const auto& file : layouts_) {
                std::error_code unknown;
                const auto bytes = std::filesystem::file_size(file, unknown);
                std::printf("%-32s %8lld", LayoutStem(file).c_str(),
                            unknown ? -1LL : static_cast<long long>(bytes));
                for (const auto& kind : kinds_) {
                    std::printf(" %7.3f (%5.0f)", Find(LayoutName(file, kind)),
                                Find(LayoutName(file, kind) + ":pages_read"));
                }
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }

    // Whether any benchmark reported an error.
    bool Failed() const { return failed_; }

    static std::string LayoutStem(const std::string& file) {
        return std::filesystem::path(file).stem().string();
    }
    static std::string LayoutName(const std::string& file, const StatementKind& kind) {
        return "Layout/" + LayoutStem(file) + "/" + kind.id;
    }

    static std::string GrowthName(const StatementKind& kind, int factor) {
        return "Growth/" + kind.id + "/x" + std::to_string(factor);
    }

private:
    double Find(const std::string& name) const {
        const auto found = milliseconds_.find(name);
        return found != milliseconds_.end() ? found->second : -1.0;
    }

    std::vector<StatementKind> kinds_;
    std::vector<int> growth_;
    std::map<std::string, long long> rows_;
    std::vector<std::string> layouts_;
    std::map<std::string, double> milliseconds_;
    long long repetitions_ = 1;
    bool failed_ = false;
};

std::vector<int> ParseFactors(const std::string& text) {
    std::vector<int> factors;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const int factor = std::atoi(text.substr(start, end - start).c_str());
        if (factor < 1) {
            throw std::invalid_argument("--growth takes whole numbers from 1, e.g. 1,4,16");
        }
        factors.push_back(factor);
        start = end + 1;
    }
    return factors;
}

// Takes this program's own options out of argv.
Options ParseOptions(int& argc, char** argv) {
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        auto value = [&](std::string_view option) -> std::optional<std::string> {
            if (argument.rfind(option, 0) == 0) {
                return std::string(argument.substr(option.size()));
            }
            return std::nullopt;
        };
        if (const auto file = value("--names-file=")) {
            options.namesFile = *file;
        } else if (const auto factors = value("--growth=")) {
            options.growth = ParseFactors(*factors);
        } else if (const auto files = value("--layouts=")) {
            for (std::size_t start = 0; start <= files->size();) {
                const std::size_t end = std::min(files->find(',', start), files->size());
                if (end > start) {
                    options.layouts.push_back(files->substr(start, end - start));
                }
                start = end + 1;
            }
        } else if (const auto count = value("--generations=")) {
            options.generations = std::max(1, std::atoi(count->c_str()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return options;
}

// Where the grown copies live while the benchmarks run.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillbrook-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory");
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

int Run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Options options = ParseOptions(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    if (!std::filesystem::exists(options.namesFile)) {
        std::fprintf(stderr, "%s: no such names file\n", options.namesFile.c_str());
        return 2;
    }

    const std::vector<StatementKind> kinds = StatementKinds();
    // The window's default selection first, as every session starts; and the
    // smallest statement first, which leaves the most for the others to add.
    const MemoryFigures memory =
        GenerateManyTimesAfresh(options.namesFile, kinds, options.generations, 0);
    const MemoryFigures memorySmallFirst =
        GenerateManyTimesAfresh(options.namesFile, kinds, options.generations, kinds.size() - 1);
    auto within = [](const MemoryFigures& figures) {
        return figures.first >= 0 && figures.last - figures.first <= kMemoryAllowance;
    };
    const bool memoryWithinAllowance = within(memory) && within(memorySmallFirst);

    ScratchDir scratch;
    std::map<std::string, std::string> grownFiles;
    std::map<std::string, long long> rows;
    for (int factor : options.growth) {
        // Built by appending: "x" + a temporary string inserts in place, which
        // draws a false -Wrestrict from GCC 12 at -O3.
        std::string fileName = "x";
        fileName += std::to_string(factor);
        fileName += ".sqlite";
        const std::string file = scratch.File(fileName);
        std::fprintf(stderr, "making %s from %s\n", NameOf(file).c_str(),
                     NameOf(options.namesFile).c_str());
        MakeGrownCopy(options.namesFile, file, factor);
        BareConnection db(file);
        for (const auto& kind : kinds) {
            const std::string name = TableReporter::GrowthName(kind, factor);
            grownFiles[name] = file;
            rows[name] = MatchingRows(db, kind.statement);
        }
    }

    for (const auto& kind : kinds) {
        benchmark::RegisterBenchmark(("Generation/" + kind.id + "/ours").c_str(), GenerateOurs,
                                     options.namesFile, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Generation/" + kind.id + "/bare").c_str(), GenerateBare,
                                     options.namesFile, kind)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& kind : kinds) {
        for (int factor : options.growth) {
            const std::string name = TableReporter::GrowthName(kind, factor);
            benchmark::RegisterBenchmark(name.c_str(), GenerateOurs, grownFiles[name], kind)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const auto& kind : kinds) {
        benchmark::RegisterBenchmark(("Paired/" + kind.id).c_str(), GeneratePaired,
                                     options.namesFile, kind)
            ->Unit(benchmark::kMillisecond);
    }

    for (const auto& file : options.layouts) {
        for (const auto& kind : kinds) {
            benchmark::RegisterBenchmark(TableReporter::LayoutName(file, kind).c_str(),
                                         GenerateBare, file, kind)
                ->Unit(benchmark::kMillisecond);
        }
    }

    TableReporter reporter(kinds, options.growth, rows, options.layouts);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nResident memory over %d generations, every kind in turn, each run in a "
                "process of its own; SQLite's own heap in brackets; allowed growth %.2f MB:\n",
                options.generations, static_cast<double>(kMemoryAllowance) / 1e6);
    PrintMemory("default selection first", memory);
    PrintMemory("first " + kinds.back().what, memorySmallFirst);
    return memoryWithinAllowance && !reporter.Failed() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "generation_bench: %s\n", failure.what());
        return 1;
    }
}
