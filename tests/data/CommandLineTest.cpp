// The build tool's command line (data/tool/main.cpp): its options, its usage
// errors, what it says on its streams, and the notices folder it reads.

#include "Builder.h"
#include "Sources.h"
#include "Support.h"
#include "common/RunProgram.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteAll;

// What every usage error ends with, after its own line.
const std::string kTryHelp = "Try 'quillbrook-build-names --help' for more information.\n";

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string errors;
};

// Runs the tool with exactly `arguments`, in `dir`.
ToolRun RunWith(const std::filesystem::path& dir, const std::vector<std::string>& arguments) {
    const auto run = quillbrook::testing::RunProgram(QB_BUILD_NAMES_TOOL, arguments, dir);
    return {run.status, run.out, run.err};
}

// A small culture: 60 men's and 60 women's names and 60 surnames, enough
// for 120 people of each gender under the build's own cap of 30 rows in a
// thousand (3 rows a name).
std::string Welsh() {
    std::string text = "# fixture\n" + std::string(kHeader) + "\n";
    for (int i = 0; i < 60; ++i) {
        const std::string tail{static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)};
        text += "given\tmale\tMar" + tail + "\t\tknowledge\n";
        text += "given\tfemale\tLis" + tail + "\t\tknowledge\n";
        text += "surname\tany\tHol" + tail + "\t\tknowledge\n";
    }
    return text;
}

// Every row of the built file, sorted, one "gender given initial surname" each.
std::vector<std::string> Rows(const std::filesystem::path& database) {
    std::vector<std::string> rows;
    for (const auto& [category, people] : testing::ReadBuiltPeople(database.c_str())) {
        for (const auto& p : people) {
            rows.push_back(category + " " + p.gender + " " + p.given + " " + p.initial + " " +
                           p.surname);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows BuildPeople draws with `options`, as Rows() gives them.
std::vector<std::string> Drawn(const BuildOptions& options) {
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv", Welsh(), errors);
    EXPECT_TRUE(errors.empty()) << testing::Lines(errors);
    std::vector<std::string> rows;
    for (const auto& p : BuildPeople(source, options)) {
        rows.push_back(p.category + " " + p.gender + " " + p.givenName + " " + p.middleInitial +
                       " " + p.surname);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The last line of what a run wrote, after any warnings.
std::string LastLine(const std::string& text) {
    const auto end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
    const auto start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_ / "names");
        WriteAll(dir_ / "names" / "Welsh.tsv", Welsh());
    }
    std::string Sources() const { return (dir_ / "names").string(); }
    std::string Output() const { return (dir_ / "out.sqlite").string(); }
    ToolRun Tool(std::vector<std::string> more) const {
        std::vector<std::string> arguments{"--sources", Sources(), "--output", Output()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunWith(dir_.path(), arguments);
    }
    TempDir dir_;
};

TEST_F(CommandLine, EveryMisuseSaysWhatIsWrongWithStatusTwoAndWritesNothing) {
    const std::string rows =
        "the rows per category and gender must be a whole number from 1 to 2147483647, not ";
    const std::string cap = "the cap per mille must be a whole number from 1 to 1000, not ";
    const std::string seed = "the seed must be a whole number from 0 to 18446744073709551615, not ";
    const std::vector<std::string> both{"--sources", Sources(), "--output", Output()};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = both;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const std::vector<std::pair<std::vector<std::string>, std::string>> misuses{
        {{}, "the sources folder must be given: --sources DIR"},
        {{"--sources", Sources()}, "the database to write must be given: --output FILE"},
        {{"--output", Output()}, "the sources folder must be given: --sources DIR"},
        {{"--sources", Sources(), "--output"}, "option '--output' needs a value"},
        {with({"--rows"}), "option '--rows' needs a value"},
        {with({"extra"}), "unexpected argument 'extra'"},
        {with({"--", "--rows", "10"}), "unexpected argument '--rows'"},
        {with({"--rows", "0"}), rows + "'0'"},
        {with({"--rows", "-5"}), rows + "'-5'"},
        {with({"--rows", "12x"}), rows + "'12x'"},
        {with({"--rows", ""}), rows + "''"},
        {with({"--rows", " 12"}), rows + "' 12'"},
        {with({"--rows", "99999999999"}), rows + "'99999999999'"},
        {with({"--rows", "2147483648"}), rows + "'2147483648'"},
        {with({"--cap-per-mille", "0"}), cap + "'0'"},
        {with({"--cap-per-mille", "1001"}), cap + "'1001'"},
        {with({"--cap-per-mille", "30.5"}), cap + "'30.5'"},
        {with({"--seed", "abc"}), seed + "'abc'"},
        {with({"--seed", "-1"}), seed + "'-1'"},
        {with({"--seed", "18446744073709551616"}), seed + "'18446744073709551616'"},
        {with({"--seed", "0x10"}), seed + "'0x10'"},
        {with({"--colour", "red"}), "unknown option '--colour'"},
        {with({"--Rows", "10"}), "unknown option '--Rows'"},
        {with({"--s", "10"}), "ambiguous option '--s': --sources or --seed"},
        {with({"--help=all"}), "option '--help' takes no value"},
        {with({"-x"}), "unknown option '-x'"},
    };
    for (const auto& [arguments, message] : misuses) {
        std::string line;
        for (const auto& a : arguments) {
            line += " '" + a + "'";
        }
        const auto run = RunWith(dir_.path(), arguments);
        EXPECT_EQ(run.exitCode, 2) << line;
        EXPECT_EQ(run.errors, "quillbrook-build-names: " + message + "\n" + kTryHelp) << line;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite")) << line;
    }
}

// The options by any unambiguous beginning and with their values after "=",
// as the bulk command takes its own.
TEST_F(CommandLine, OptionsMayBeShortenedAndTakeTheirValuesAfterAnEqualsSign) {
    BuildOptions options;
    options.rowsPerGender = 120;
    options.capPerMille = 33;
    options.seed = 424242;
    const auto run = RunWith(dir_.path(), {"--so=" + Sources(), "--out", Output(), "--ro=120",
                                           "--cap", "33", "--se=424242"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Rows(dir_ / "out.sqlite"), Drawn(options));
}

// --help, alone or with any other option, shows the options and builds nothing.
TEST_F(CommandLine, HelpShowsTheOptionsAndBuildsNothing) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--he"}, {"--rows", "120", "-h"}}) {
        const auto run = RunWith(dir_.path(), arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.front();
        EXPECT_EQ(run.errors, "") << arguments.front();
        EXPECT_EQ(run.out.rfind("Usage: quillbrook-build-names --sources DIR --output FILE "
                                "[OPTION]...\n",
                                0),
                  0u)
            << run.out;
        for (const char* option :
             {"--sources DIR", "--output FILE", "--rows N", "(default 1000)", "--cap-per-mille C",
              "(default 30)", "--seed S", "(default 5860671082138325583)", "-h, --help"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite"));
}

TEST_F(CommandLine, TheOptionsAtTheirBoundsAreTaken) {
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--rows", "1"},
          {"--rows", "40", "--cap-per-mille", "1000"},
          {"--rows", "40", "--cap-per-mille", "1"},
          {"--rows", "40", "--seed", "0"},
          {"--rows", "40", "--seed", "18446744073709551615"}}) {
        const auto run = Tool(more);
        EXPECT_NE(run.exitCode, 2) << more[0] << " " << more[1] << run.errors;
        EXPECT_EQ(run.errors.find("usage:"), std::string::npos) << run.errors;
    }
}

// The file holds what BuildPeople draws with the options given, and with the
// builder's defaults for those not given.
TEST_F(CommandLine, RowsCapAndSeedReachTheBuilderAsGiven) {
    BuildOptions options;
    options.rowsPerGender = 120;
    options.capPerMille = 33; // 3 rows a name, which the commonest reach: 34 would make 4
    options.seed = 424242;
    auto run = Tool({"--rows", "120", "--cap-per-mille", "33", "--seed", "424242"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto rows = Rows(dir_ / "out.sqlite");
    EXPECT_EQ(rows.size(), 240u);
    EXPECT_EQ(rows, Drawn(options));

    // Later options of the same name win, in any order.
    run = Tool({"--seed", "1", "--cap-per-mille", "33", "--rows", "120", "--seed", "424242"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Rows(dir_ / "out.sqlite"), rows);

    // The builder's own cap and seed where none is given (its 1000 rows would
    // need more names than the fixture has).
    run = Tool({"--rows", "120"});
    BuildOptions defaults;
    defaults.rowsPerGender = 120;
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Rows(dir_ / "out.sqlite"), Drawn(defaults));
    EXPECT_NE(Drawn(defaults), rows);
}

TEST_F(CommandLine, SaysWhatItWroteAndWarnsOfEachCategoryWithoutASource) {
    const auto run = Tool({"--rows", "120", "--cap-per-mille", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.out, Output() + ": 1 categories, 120 people per category and gender\n");
    std::string warnings;
    for (const auto& category : KnownCategories()) {
        if (category != "Welsh") {
            warnings += "warning: no names source for " + category + "\n";
        }
    }
    EXPECT_EQ(run.errors, warnings);
}

TEST_F(CommandLine, FaultsInTheSourcesAreCountedAndNothingIsWritten) {
    WriteAll(dir_ / "names" / "Polish.tsv", std::string(kHeader) +
                                                "\ngiven\tmale\tJan\tmany\tknowledge\n" +
                                                "given\tmale\tJan2\t\tknowledge\n");
    const auto run = Tool({"--rows", "120"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string polish = (dir_ / "names" / "Polish.tsv").string();
    EXPECT_EQ(run.errors, polish +
                              ":2: weight \"many\" is not a positive whole number (or empty)\n" +
                              polish + ":3: name \"Jan2\": digit\n" + polish +
                              ":0: surnames are missing for a gender (list \"any\", or both male "
                              "and female)\n" +
                              polish + ":0: no given names for men\n" +
                              "names database not built: 4 fault(s) in the sources\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite"));
}

TEST_F(CommandLine, AFolderWithoutSourcesFailsAndSaysSo) {
    std::filesystem::remove(dir_ / "names" / "Welsh.tsv");
    std::filesystem::create_directory(dir_ / "names" / "famous");
    WriteAll(dir_ / "names" / "Welsh.txt", Welsh());
    const auto run = Tool({"--rows", "120"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, Sources() + ": no names sources (*.tsv)\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite"));
}

TEST_F(CommandLine, AMissingSourcesFolderIsAFault) {
    const auto run = RunWith(dir_.path(), {"--sources", (dir_ / "nowhere").string(), "--output",
                                           Output(), "--rows", "120"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.rfind((dir_ / "nowhere").string() + ": ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("No such file or directory\n"
                              "names database not built: 1 fault(s) in the sources\n"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite"));
}

TEST_F(CommandLine, AFailedBuildSaysSoBeforeItsReason) {
    const auto run = Tool({"--rows", "5000"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string prefix =
        "names database not built: " + (dir_ / "names" / "Welsh.tsv").string() + ": only ";
    EXPECT_EQ(run.errors.substr(run.errors.find("names database not built")).rfind(prefix, 0), 0u)
        << run.errors;
    EXPECT_EQ(run.errors.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite"));
}

// The files directly in LICENSES, each whole and in name order; a folder
// inside it is no notice.
TEST_F(CommandLine, TheNoticesAreTheFilesOfTheLicencesFolderInNameOrder) {
    const auto licences = dir_ / "names" / "LICENSES";
    std::filesystem::create_directories(licences / "old");
    WriteAll(licences / "zz-last.txt", "Z\n");
    WriteAll(licences / "MIT.txt", "Permission is hereby granted\n");
    WriteAll(licences / "a-first.md", "A\n\nno final line feed");
    WriteAll(licences / "old" / "inside.txt", "a file in a folder\n");
    const auto run = Tool({"--rows", "120", "--cap-per-mille", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Output().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT File, Notice FROM Notices ORDER BY rowid", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    std::vector<std::pair<std::string, std::string>> notices;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        notices.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(notices, (std::vector<std::pair<std::string, std::string>>{
                           {"MIT.txt", "Permission is hereby granted\n"},
                           {"a-first.md", "A\n\nno final line feed"},
                           {"zz-last.txt", "Z\n"}}));
}

// Only the regular *.tsv files directly in the folder are sources: a folder
// named like one, another extension, or a name ending in ".tsv" that does
// not end the file's name are not read, and are no fault.
TEST_F(CommandLine, OnlyTheRegularTsvFilesOfTheFolderAreSources) {
    std::filesystem::create_directory(dir_ / "names" / "Polish.tsv");
    WriteAll(dir_ / "names" / "Danish.TSV", "not a source\n");
    WriteAll(dir_ / "names" / "Danish.tsv.orig", "not a source\n");
    WriteAll(dir_ / "names" / "Danish.tsv~", "not a source\n");
    std::filesystem::create_directory(dir_ / "names" / "sub");
    WriteAll(dir_ / "names" / "sub" / "Danish.tsv", "not a source\n");
    std::vector<std::string> errors;
    const auto sources = ReadSourceDirectory(dir_ / "names", errors);
    EXPECT_TRUE(errors.empty()) << testing::Lines(errors);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].category, "Welsh");
}

// The file is made under the output's name with ".partial" added and put in
// place when whole: a partial file or its journal left by a run that died is
// cleared first, and a run that fails removes its own.
TEST_F(CommandLine, APartialFileIsClearedBeforeAndAfterARun) {
    WriteAll(dir_ / "out.sqlite.partial", "what a run that died left");
    WriteAll(dir_ / "out.sqlite.partial-journal", "and its journal");
    auto run = Tool({"--rows", "120"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite.partial"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite.partial-journal"));
    EXPECT_EQ(Rows(dir_ / "out.sqlite").size(), 240u);

    // A folder where the file should go: the file cannot be put in place.
    std::filesystem::remove(dir_ / "out.sqlite");
    std::filesystem::create_directories(dir_ / "out.sqlite" / "inside");
    run = Tool({"--rows", "120"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(LastLine(run.errors).rfind("names database not built: ", 0), 0u) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite.partial"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sqlite.partial-journal"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out.sqlite" / "inside"));
}

TEST_F(CommandLine, AFileThatCannotBeMadeIsNamedInTheMessage) {
    const auto output = dir_ / "no-such-folder" / "out.sqlite";
    const auto run = RunWith(
        dir_.path(), {"--sources", Sources(), "--output", output.string(), "--rows", "120"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(LastLine(run.errors)
                  .rfind("names database not built: " + output.string() + ".partial: ", 0),
              0u)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
}

// The engine's own message, after the file it could not make: the tool adds
// nothing to it but the path.
TEST_F(CommandLine, AFileThatCannotBeMadeFailsWithTheEnginesOwnMessage) {
    WriteAll(dir_ / "a file", "not a folder");
    for (const auto& output :
         {dir_ / "no-such-folder" / "out.sqlite", dir_ / "a file" / "out.sqlite"}) {
        SCOPED_TRACE(output.string());
        const auto run = RunWith(
            dir_.path(), {"--sources", Sources(), "--output", output.string(), "--rows", "120"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(LastLine(run.errors), "names database not built: " + output.string() +
                                            ".partial: unable to open database file");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
    EXPECT_EQ(ReadBytes(dir_ / "a file"), "not a folder");
}

// Each argument reaches the tool as it is, without a shell between: folders
// whose names hold blanks, quotes, a shell's own characters and letters
// beyond ASCII.
TEST_F(CommandLine, PathsWithBlanksQuotesAndLettersBeyondAsciiReachTheToolAsTheyAre) {
    const std::vector<std::string> folders{
        "plain",         "with  two blanks ",  "it's \"quoted\"",
        "Zoë Łódź 名前", "$HOME `true` ; * &", "-starts with a hyphen",
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        const auto here = dir_ / folder;
        std::filesystem::create_directories(here / "names");
        WriteAll(here / "names" / "Welsh.tsv", Welsh());
        const auto output = here / "out.sqlite";
        const auto run = RunWith(dir_.path(), {"--sources", (here / "names").string(), "--output",
                                               output.string(), "--rows", "120"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.out,
                  output.string() + ": 1 categories, 120 people per category and gender\n");
        EXPECT_EQ(Rows(output).size(), 240u);
        // Relative paths too, from the folder the tool runs in.
        const auto relative =
            RunWith(here, {"--sources", "names", "--output", "again.sqlite", "--rows", "120"});
        ASSERT_EQ(relative.exitCode, 0) << relative.errors;
        EXPECT_EQ(Rows(here / "again.sqlite"), Rows(output));
    }
}

// A file with a fault is left out of the folder's sources, with its faults;
// the others are read.
TEST_F(CommandLine, AFaultyFileIsLeftOutOfTheFolderWithItsFaults) {
    WriteAll(dir_ / "names" / "Polish.tsv", Welsh() + "given\tmale\tJan2\t\tknowledge\n");
    std::vector<std::string> errors;
    const auto sources = ReadSourceDirectory(dir_ / "names", errors);
    EXPECT_EQ(errors, std::vector<std::string>{(dir_ / "names" / "Polish.tsv").string() +
                                               ":183: name \"Jan2\": digit"});
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].category, "Welsh");
}

} // namespace
} // namespace quillbrook::names_data
