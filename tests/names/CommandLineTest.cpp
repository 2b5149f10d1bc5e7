// The one option reader both command lines use, on the C library's
// getopt_long: these cases run on glibc and, under Wine, on the MinGW-w64
// runtime, and must give the same on both.
#include "names/CommandLine.h"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

// A table with the awkward pairs a real one may hold: a name that begins
// another (name, names-file), three that share a first letter, letters that
// take a value and letters that do not.
constexpr std::array<CommandOption, 9> kTable{{
    {"count", 'n', true, 1},
    {"category", 'c', true, 2},
    {"name", '\0', true, 3},
    {"names-file", '\0', true, 4},
    {"unique", 'u', false, 5},
    {"help", 'h', false, 6},
    {"shape", '\0', true, 7},
    {"seed", '\0', true, 8},
    {"size", '\0', true, 9},
}};

// What a line gives: each option taken as "long-name=value", in order, or
// the message of the usage error it ends in.
std::vector<std::string> Read(const std::vector<std::string>& arguments) {
    std::vector<std::string> taken;
    try {
        ReadOptions(kTable, arguments, [&](int id, std::string_view value) {
            taken.push_back(std::string(kTable[static_cast<size_t>(id - 1)].longName) + "=" +
                            std::string(value));
        });
    } catch (const UsageError& error) {
        taken.push_back(std::string("error: ") + error.what());
    }
    return taken;
}

struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> taken;
    // CTest lists a case by its name, not by its bytes.
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class OptionLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OptionLines, GiveTheirOptionsInOrderOrTheFirstFault) {
    EXPECT_EQ(Read(GetParam().arguments), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, OptionLines,
    ::testing::Values(
        // A value in each of its four places.
        LineCase{"long_equals", {"--count=5"}, {"count=5"}},
        LineCase{"long_next", {"--count", "5"}, {"count=5"}},
        LineCase{"letter_attached", {"-n5"}, {"count=5"}},
        LineCase{"letter_next", {"-n", "5"}, {"count=5"}},
        LineCase{"empty_after_equals", {"--count="}, {"count="}},
        LineCase{"an_option_as_a_value", {"-n", "-h"}, {"count=-h"}},
        LineCase{
            "in_order_repeated", {"-n1", "--count", "2", "-u"}, {"count=1", "count=2", "unique="}},
        LineCase{"utf8_values_whole",
                 {"--name=ünïcødé — x", "-cÅland", "--names-file", "C:\\Þórunn\\ñ.sqlite"},
                 {"name=ünïcødé — x", "category=Åland", "names-file=C:\\Þórunn\\ñ.sqlite"}},
        // "--" ends the options; neither program takes other arguments.
        LineCase{"double_dash_last", {"-n", "3", "--"}, {"count=3"}},
        LineCase{"double_dash_first", {"--", "-n", "3"}, {"error: unexpected argument '-n'"}},
        LineCase{"double_dash_twice",
                 {"-u", "--", "--"},
                 {"unique=", "error: unexpected argument '--'"}},
        LineCase{"double_dash_as_a_value", {"-n", "--"}, {"count=--"}},
        // Abbreviations.
        LineCase{"unique_prefix",
                 {"--cou=5", "--cat", "Czech", "--u"},
                 {"count=5", "category=Czech", "unique="}},
        LineCase{"exact_match_wins", {"--name", "x", "--name=y"}, {"name=x", "name=y"}},
        LineCase{"longer_prefix_alone", {"--names", "f"}, {"names-file=f"}},
        LineCase{"exact_match_wins_in_a_fault_too",
                 {"--name"},
                 {"error: option '--name' needs a value"}},
        LineCase{"ambiguous_two",
                 {"--c", "5"},
                 {"error: ambiguous option '--c': --count or --category"}},
        LineCase{"ambiguous_with_exact_longer",
                 {"--na=x"},
                 {"error: ambiguous option '--na': --name or --names-file"}},
        LineCase{"ambiguous_three",
                 {"--s", "x"},
                 {"error: ambiguous option '--s': --shape, --seed or --size"}},
        LineCase{"no_abbreviated_letter_case", {"--Count=5"}, {"error: unknown option '--Count'"}},
        // Grouped letters.
        LineCase{"grouped_flags", {"-uh"}, {"unique=", "help="}},
        LineCase{"grouped_with_attached_value", {"-hn5"}, {"help=", "count=5"}},
        LineCase{"grouped_with_next_value", {"-hn", "5", "-u"}, {"help=", "count=5", "unique="}},
        LineCase{"grouped_value_swallows_letters", {"-nhu"}, {"count=hu"}},
        LineCase{"grouped_unknown_letter", {"-hxu"}, {"help=", "error: unknown option '-x'"}},
        LineCase{"grouped_missing_value",
                 {"-uhn"},
                 {"unique=", "help=", "error: option '-n' needs a value"}},
        // Missing values and values where none is taken.
        LineCase{"letter_missing_value", {"-n"}, {"error: option '-n' needs a value"}},
        LineCase{"long_missing_value",
                 {"-u", "--count"},
                 {"unique=", "error: option '--count' needs a value"}},
        LineCase{
            "abbreviation_missing_value", {"--cou"}, {"error: option '--count' needs a value"}},
        LineCase{"value_to_a_flag", {"--help=yes"}, {"error: option '--help' takes no value"}},
        LineCase{
            "value_to_an_abbreviated_flag", {"--un="}, {"error: option '--unique' takes no value"}},
        // Unknown options and stray arguments, the first in order.
        LineCase{"unknown_long", {"--colour"}, {"error: unknown option '--colour'"}},
        LineCase{"unknown_long_with_value", {"--colour=red"}, {"error: unknown option '--colour'"}},
        LineCase{"longer_than_an_option", {"--count5"}, {"error: unknown option '--count5'"}},
        LineCase{"no_name_before_equals", {"--=x"}, {"error: unknown option '--=x'"}},
        LineCase{"three_dashes", {"---u"}, {"error: unknown option '---u'"}},
        LineCase{"unknown_letter", {"-x"}, {"error: unknown option '-x'"}},
        LineCase{"unknown_letter_beyond_ascii", {"-é"}, {"error: unknown option '-é'"}},
        LineCase{"colon_is_no_letter", {"-:"}, {"error: unknown option '-:'"}},
        LineCase{"a_word", {"names"}, {"error: unexpected argument 'names'"}},
        LineCase{"an_empty_argument", {""}, {"error: unexpected argument ''"}},
        LineCase{"a_lone_dash", {"-"}, {"error: unexpected argument '-'"}},
        LineCase{"unknown_before_a_word",
                 {"-u", "--bogus", "names"},
                 {"unique=", "error: unknown option '--bogus'"}},
        LineCase{
            "word_before_unknown", {"names", "--bogus"}, {"error: unexpected argument 'names'"}},
        LineCase{"nothing", {}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// getopt_long keeps its place in globals: a line that ended inside a group
// of letters, by a fault or by the taker, leaves nothing to the next line.
TEST(OptionReader, EachLineIsReadAfreshAfterOneThatEndedInsideAGroup) {
    EXPECT_EQ(Read({"-uxh"}), (std::vector<std::string>{"unique=", "error: unknown option '-x'"}));
    EXPECT_EQ(Read({"-n", "3"}), std::vector<std::string>{"count=3"});

    EXPECT_THROW(ReadOptions(kTable, {"-uhn4"},
                             [](int id, std::string_view) {
                                 if (id == 6) {
                                     throw UsageError("stopped at the help");
                                 }
                             }),
                 UsageError);
    EXPECT_EQ(Read({"-u"}), std::vector<std::string>{"unique="});
    EXPECT_EQ(Read({"--", "x"}), std::vector<std::string>{"error: unexpected argument 'x'"});
    EXPECT_EQ(Read({"-h"}), std::vector<std::string>{"help="});
}

// What the taker throws is what the caller gets, with its own message.
TEST(OptionReader, WhatTheTakerThrowsPassesThroughUnchanged) {
    try {
        ReadOptions(kTable, {"-u", "-n", "0", "--bogus"}, [](int id, std::string_view value) {
            if (id == 1) {
                throw UsageError("the count is " + std::string(value));
            }
        });
        FAIL() << "no exception";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "the count is 0");
    }
}

TEST(OptionReader, TheLineAfterAUsageErrorPointsToTheHelp) {
    EXPECT_EQ(TryHelpLine("quillbrook-names"),
              "Try 'quillbrook-names --help' for more information.");
}

} // namespace
} // namespace quillbrook
