#include "Builder.h"
#include "Sources.h"
#include "Support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <set>
#include <sqlite3.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::ReadBytes;
using testing::RunTool;
using testing::TempDir;
using testing::WriteAll;

const std::string kHead = "# fixture\nkind\tgender\tname\tweight\tsource\n";

// A names file: the header, then one "kind gender name weight" line per entry.
std::string Tsv(const std::vector<std::vector<std::string>>& lines) {
    std::string text = kHead;
    for (const auto& fields : lines) {
        text += fields.at(0) + "\t" + fields.at(1) + "\t" + fields.at(2) + "\t" +
                (fields.size() > 3 ? fields[3] : "") + "\tknowledge\n";
    }
    return text;
}

// `count` made-up names of one kind and gender, "<stem>a", "<stem>b", ...
std::vector<std::vector<std::string>> Many(const std::string& kind, const std::string& gender,
                                           const std::string& stem, int count,
                                           const std::string& suffix = "") {
    std::vector<std::vector<std::string>> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(
            {kind, gender,
             stem + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26) + suffix});
    }
    return lines;
}

std::vector<std::vector<std::string>>
Join(std::vector<std::vector<std::vector<std::string>>> parts) {
    std::vector<std::vector<std::string>> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

CategorySource Parse(const std::string& file, const std::string& text) {
    std::vector<std::string> errors;
    auto source = ParseSource(file, text, errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    return source;
}

// A culture without gendered surnames: 30 men's, 30 women's names and 40 surnames.
std::string PlainFixture() {
    return Tsv(Join({Many("given", "male", "Mar", 30), Many("given", "female", "Lis", 30),
                     Many("surname", "any", "Hol", 40)}));
}

TEST(SourceFormat, ReportsEachFaultWithItsFileAndLine) {
    struct Case {
        std::string text;
        int line;
        std::string problem;
    };
    const std::string ok = "given\tmale\tJan\t\tknowledge\n";
    const Case cases[] = {
        {"\xEF\xBB\xBF" + kHead + ok, 1, "byte order mark"},
        {"# c\r\n" + kHead.substr(4) + ok, 1, "carriage return"},
        {"# c\nkind\tgender\tname\tsource\n" + ok, 2, "header"},
        {kHead + "given\tmale\tJan\t\n", 3, "4 fields"},
        {kHead + "given\tmale\tJan\t\tknowledge\textra\n", 3, "6 fields"},
        {kHead + ok + "nick\tmale\tJan\t\tknowledge\n", 4, "kind \"nick\""},
        {kHead + ok + "surname\tunisex\tNowak\t\tknowledge\n", 4, "gender \"unisex\""},
        {kHead + ok + "given\tany\tAla\t\tknowledge\n", 4, "gender \"any\""},
        {kHead + ok + "given\tMale\tAla\t\tknowledge\n", 4, "gender \"Male\""},
        {kHead + "given\tmale\tJan\t0\tknowledge\n", 3, "weight \"0\""},
        {kHead + "given\tmale\tJan\t-4\tknowledge\n", 3, "weight \"-4\""},
        {kHead + "given\tmale\tJan\t2.5\tknowledge\n", 3, "weight \"2.5\""},
        {kHead + "given\tmale\tJan \t\tknowledge\n", 3, "blank at the start or end"},
        {kHead + "given\tmale\tJan3\t\tknowledge\n", 3, "digit"},
        {kHead + "given\tmale\tJan\t\tKnowledge!\n", 3, "source tag"},
        {kHead + "given\tmale\tJan\t\t\n", 3, "source tag"},
        {kHead + ok + "given\tfemale\tEwa\t\tknowledge\ngiven\tmale\tJan\t\tknowledge\n", 5,
         "already listed as given male on line 3"},
        {kHead + "given\tmale\tJan\t5\tknowledge\ngiven\tmale\tPiotr\t\tknowledge\n", 4,
         "mix given weights and empty ones"},
        {kHead + "given\tunisex\tAlex\t\tknowledge\ngiven\tmale\tAlex\t\tknowledge\n", 4,
         "both as unisex and as male"},
        {"# only comments\n\n", 2, "no header line"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        ParseSource("/src/Polish.tsv", c.text, errors);
        const std::string where = "/src/Polish.tsv:" + std::to_string(c.line) + ": ";
        const bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.rfind(where, 0) == 0 && e.find(c.problem) != std::string::npos;
        });
        EXPECT_TRUE(found) << "expected \"" << where << "..." << c.problem << "\" for:\n"
                           << c.text << "got: " << (errors.empty() ? "nothing" : errors.front());
    }
}

TEST(SourceFormat, ReportsEveryFaultOfAFileWithItsExactMessageInFileOrder) {
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> errors; // after "<path>:"
        std::string path = "/src/Polish.tsv";
    };
    // A man, a woman and a surname on lines 3 to 5; what a case adds starts on line 6.
    const std::string body = kHead + "given\tmale\tJan\t\tknowledge\n"
                                     "given\tfemale\tEwa\t\tknowledge\n"
                                     "surname\tany\tNowak\t\tknowledge\n";
    const std::string notAWeight = "\" is not a positive whole number (or empty)";
    const std::string notATag = "\" must be lower-case letters, digits and hyphens";
    const std::string missingSurnames =
        "0: surnames are missing for a gender (list \"any\", or both male and female)";
    const std::vector<Case> cases{
        {"a byte order mark ends the reading",
         "\xEF\xBB\xBF" + body + "nick\tmale\tJanek\t\tknowledge",
         {"1: byte order mark at the start of the file"}},
        {"a category the program never asks for, with a byte order mark",
         "\xEF\xBB\xBF" + body,
         {"0: \"English\" is not a NAME_SET value the program asks for",
          "1: byte order mark at the start of the file"},
         "/src/English.tsv"},
        {"a category in the wrong case",
         body,
         {"0: \"polish\" is not a NAME_SET value the program asks for"},
         "/src/polish.tsv"},
        {"no line feed after the last line",
         body.substr(0, body.size() - 1),
         {"0: the last line does not end with a line feed"}},
        {"carriage returns, in a comment too",
         "# fixture\r\n" + body.substr(kHead.find('\n') + 1) +
             "given\tmale\tPiotr\t\tknowledge\r\n",
         {"1: carriage return (line endings must be LF only)",
          "6: carriage return (line endings must be LF only)"}},
        {"bytes that are not UTF-8, in a comment too",
         "# caf\xC3\n" + body.substr(kHead.find('\n') + 1) + "given\tmale\tJ\xFFn\t\tknowledge\n",
         {"1: not valid UTF-8", "6: not valid UTF-8"}},
        {"a header without the weight column",
         "# fixture\nkind\tgender\tname\tsource\n" + body.substr(kHead.size()),
         {"2: the first line that is not a comment or a declaration must be the header "
          "\"kind<TAB>gender<TAB>name<TAB>weight<TAB>source\", followed by \"<TAB>group\" in a "
          "file that declares groups"}},
        {"lines of four and six fields",
         body + "given\tmale\tPiotr\t\ngiven\tmale\tPiotr\t\tknowledge\textra\n",
         {"6: 4 fields, 5 expected", "7: 6 fields, 5 expected"}},
        {"kinds and genders outside the format",
         body + "nick\tmale\tJanek\t\tknowledge\nsurname\tunisex\tKowal\t\tknowledge\n"
                "given\tany\tAla\t\tknowledge\nmiddle\tMale\tAla\t\tknowledge\n",
         {"6: kind \"nick\" is none of given, middle, surname",
          "7: gender \"unisex\" is not allowed for surname (male, female or any)",
          "8: gender \"any\" is not allowed for given (male, female or unisex)",
          "9: gender \"Male\" is not allowed for middle (male, female or unisex)"}},
        {"names that are no person's name",
         body + "given\tmale\tJan \t\tknowledge\ngiven\tmale\t\t\tknowledge\n",
         {"6: name \"Jan \": blank at the start or end", "7: name \"\": empty name"}},
        {"weights that are not positive whole numbers",
         body + "given\tmale\tA\t0\tknowledge\ngiven\tmale\tB\t-4\tknowledge\n"
                "given\tmale\tC\t2.5\tknowledge\ngiven\tmale\tD\t012\tknowledge\n"
                "given\tmale\tE\t1234567890123\tknowledge\n",
         {"6: weight \"0" + notAWeight, "7: weight \"-4" + notAWeight,
          "8: weight \"2.5" + notAWeight, "9: weight \"012" + notAWeight,
          "10: weight \"1234567890123" + notAWeight}},
        {"source tags outside lower-case letters, digits and inner hyphens",
         body +
             "given\tmale\tA\t\tKnowledge!\ngiven\tmale\tB\t\t\ngiven\tmale\tC\t\t-wiki\n"
             "given\tmale\tD\t\t" +
             std::string(41, 'w') + "\n",
         {"6: source tag \"Knowledge!" + notATag, "7: source tag \"" + notATag,
          "8: source tag \"-wiki" + notATag, "9: source tag \"" + std::string(41, 'w') + notATag}},
        {"a source tag ending in a hyphen",
         body + "given\tmale\tE\t\twiki-\n",
         {"6: source tag \"wiki-" + notATag}},
        {"source tags of lower-case letters, digits and inner hyphens, up to 40 of them",
         body + "given\tmale\tE\t\tcensus-2021\ngiven\tmale\tF\t\t1990s\ngiven\tmale\tG\t\t" +
             std::string(40, 'w') + "\n",
         {}},
        {"a name listed twice",
         body + "given\tmale\tJan\t\tknowledge\n",
         {"6: \"Jan\" is already listed as given male on line 3"}},
        {"a weight among names without one",
         body + "given\tmale\tPiotr\t5\tknowledge\n",
         {"6: the given male names mix given weights and empty ones"}},
        {"names both unisex and gendered",
         body + "given\tunisex\tJan\t\tknowledge\nmiddle\tunisex\tOla\t\tknowledge\n"
                "middle\tfemale\tOla\t\tknowledge\n",
         {"3: \"Jan\" is listed both as unisex and as male",
          "8: \"Ola\" is listed both as unisex and as female middle name"}},
        {"an empty file", "", {"0: no header line"}},
        {"only comments and blank lines", "# only comments\n\n \t\n", {"3: no header line"}},
        {"only the header", kHead, {missingSurnames, "0: no given names for men"}},
        {"only a man",
         kHead + "given\tmale\tJan\t\tknowledge\n",
         {missingSurnames, "0: no given names for women"}},
        {"surnames both for any gender and by gender",
         kHead + "given\tunisex\tAlex\t\tknowledge\nsurname\tmale\tNowak\t\tknowledge\n"
                 "surname\tfemale\tNowak\t\tknowledge\nsurname\tany\tLis\t\tknowledge\n",
         {"0: surnames are listed both as \"any\" and by gender; use one or the other"}},
        {"surnames for men only",
         kHead + "given\tmale\tJan\t\tknowledge\ngiven\tfemale\tEwa\t\tknowledge\n"
                 "surname\tmale\tNowak\t\tknowledge\n",
         {missingSurnames}},
        {"faults of every step, each in its place",
         kHead + "given\tmale\tJan\t\tknowledge\ngiven\tmale\tJan\t\tknowledge\r\n"
                 "given\tmale\tJan\t\tknowledge\n \t\nsurname\tany\tNowak\t\tknowledge",
         {"0: the last line does not end with a line feed",
          "4: carriage return (line endings must be LF only)",
          "5: \"Jan\" is already listed as given male on line 3", "0: no given names for women"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::FaultsOf(c.path, c.text), c.errors) << c.what;
    }
}

TEST(SourceFormat, RefusesFilesThatCannotMakeAPersonOfEachGender) {
    struct Case {
        std::string file;
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"Welsh.tsv", Tsv({{"given", "male", "Dafydd"}, {"surname", "any", "Jones"}}),
         "no given names for women"},
        {"Polish.tsv",
         Tsv({{"given", "male", "Jan"}, {"given", "female", "Ewa"}, {"surname", "male", "Nowak"}}),
         "surnames are missing for a gender"},
        {"Polish.tsv",
         Tsv({{"given", "unisex", "Alex"},
              {"surname", "male", "Nowak"},
              {"surname", "female", "Nowak"},
              {"surname", "any", "Lis"}}),
         "both as \"any\" and by gender"},
        {"English.tsv", PlainFixture(), "not a NAME_SET value"},
        {"welsh.tsv", PlainFixture(), "not a NAME_SET value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        ParseSource(c.file, c.text, errors);
        const bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.rfind(c.file + ":", 0) == 0 && e.find(c.problem) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.file << ": expected " << c.problem;
    }
}

TEST(SourceFormat, SkipsCommentsAndBlankLinesAndKeepsFileOrder) {
    const auto source =
        Parse("Welsh.tsv", "# scheme\n\n# more\nkind\tgender\tname\tweight\tsource\n"
                           "\ngiven\tmale\tDafydd\t7\tfaker-php\n# note\n"
                           "given\tfemale\tCarys\t\tknowledge\n"
                           "surname\tany\tap Rhys\t\tknowledge\n");
    ASSERT_EQ(source.entries.size(), 3u);
    EXPECT_EQ(source.category, "Welsh");
    EXPECT_EQ(source.entries[0].name, "Dafydd");
    EXPECT_EQ(source.entries[0].weight, std::optional<std::uint64_t>(7));
    EXPECT_EQ(source.entries[0].source, "faker-php");
    EXPECT_EQ(source.entries[0].line, 6);
    EXPECT_EQ(source.entries[1].weight, std::nullopt);
    EXPECT_EQ(source.entries[2].name, "ap Rhys");
    EXPECT_FALSE(source.gendersSurnames);
}

TEST(Sampling, UnisexNamesServeBothGendersAndGenderedNamesOnlyTheirOwn) {
    const auto source =
        Parse("Welsh.tsv", Tsv(Join({Many("given", "male", "Gw", 20),
                                     Many("given", "female", "Ca", 20),
                                     {{"given", "unisex", "Sam"}, {"given", "unisex", "Alex"}},
                                     Many("surname", "any", "Ll", 40)})));
    BuildOptions options;
    options.rowsPerGender = 150;
    options.capPerMille = 100;
    const auto people = BuildPeople(source, options);
    std::map<std::string, std::set<std::string>> givenByGender;
    for (const auto& person : people) {
        givenByGender[person.gender].insert(person.givenName);
        if (person.gender == "male") {
            EXPECT_NE(person.givenName.substr(0, 2), "Ca") << person.givenName;
        } else {
            EXPECT_NE(person.givenName.substr(0, 2), "Gw") << person.givenName;
        }
    }
    for (const std::string gender : {"male", "female"}) {
        EXPECT_EQ(givenByGender[gender].count("Sam") + givenByGender[gender].count("Alex"), 2u)
            << gender;
    }
}

TEST(Sampling, GenderedSurnamesNeverCrossGenders) {
    const auto source = Parse(
        "Polish.tsv", Tsv(Join({Many("given", "male", "Ja", 20),
                                Many("given", "female", "Ew", 20),
                                Many("surname", "male", "Kowal", 30, "ski"),
                                Many("surname", "female", "Kowal", 30, "ska"),
                                {{"surname", "male", "Nowak"}, {"surname", "female", "Nowak"}}})));
    ASSERT_TRUE(source.gendersSurnames);
    BuildOptions options;
    options.rowsPerGender = 200;
    options.capPerMille = 100;
    int men = 0;
    int women = 0;
    for (const auto& person : BuildPeople(source, options)) {
        const std::string end = person.surname.substr(person.surname.size() - 3);
        if (person.gender == "male") {
            ++men;
            EXPECT_TRUE(end == "ski" || person.surname == "Nowak") << person.surname;
        } else {
            ++women;
            EXPECT_TRUE(end == "ska" || person.surname == "Nowak") << person.surname;
        }
    }
    EXPECT_EQ(men, 200);
    EXPECT_EQ(women, 200);
}

TEST(Sampling, MiddleInitialComesFromAnotherNameOfTheSameGender) {
    // Each woman is Anna, so her initial can only come from the middle name.
    const auto source =
        Parse("Welsh.tsv", Tsv(Join({{{"given", "female", "Anna"}, {"middle", "female", "Beth"}},
                                     {{"middle", "male", "Zed"}},
                                     Many("given", "male", "Gw", 20),
                                     Many("surname", "any", "Ll", 40)})));
    BuildOptions options;
    options.rowsPerGender = 40;
    options.capPerMille = 1000;
    std::set<std::string> womenInitials;
    std::set<std::string> menInitials;
    for (const auto& person : BuildPeople(source, options)) {
        (person.gender == "female" ? womenInitials : menInitials).insert(person.middleInitial);
    }
    EXPECT_EQ(womenInitials, std::set<std::string>{"B."});
    EXPECT_EQ(menInitials, (std::set<std::string>{"G.", "Z."}));
}

TEST(Sampling, FollowsTheWeightsAndTheRankWhereThereAreNone) {
    auto lines = Join({{{"given", "male", "Common", "900"}, {"given", "male", "Rare", "100"}},
                       Many("given", "female", "Ew", 30),
                       Many("surname", "any", "Ll", 400)});
    // Middle names with many initials, so that distinct rows do not limit the
    // common name.
    for (char initial = 'B'; initial < 'V'; ++initial) {
        lines.push_back({"middle", "male", std::string(1, initial) + "ob"});
    }
    const auto source = Parse("Welsh.tsv", Tsv(lines));
    BuildOptions options;
    options.rowsPerGender = 1000;
    options.capPerMille = 1000;
    std::map<std::string, int> count;
    for (const auto& person : BuildPeople(source, options)) {
        ++count[person.gender + " " + person.givenName];
    }
    EXPECT_GT(count["male Common"], 5 * count["male Rare"]);
    EXPECT_GT(count["male Rare"], 50);
    // Listed first, so weighted as the most common.
    EXPECT_GT(count["female Ewaa"], 2 * count["female Ewbd"]);
}

TEST(Sampling, CapsTheShareOfAnyOneName) {
    auto lines = Join({{{"given", "male", "Overused", "1000000"}},
                       Many("given", "male", "Ja", 40),
                       Many("given", "female", "Ew", 40),
                       Many("surname", "any", "Ll", 60)});
    // Weights throughout each group, as the format asks.
    for (auto& line : lines) {
        if (line.size() == 3) {
            line.push_back("1");
        }
    }
    const auto source = Parse("Welsh.tsv", Tsv(lines));
    BuildOptions options;
    options.rowsPerGender = 400;
    options.capPerMille = 25;
    int overused = 0;
    std::map<std::string, int> surnames;
    for (const auto& person : BuildPeople(source, options)) {
        overused += person.givenName == "Overused" ? 1 : 0;
        ++surnames[person.gender + " " + person.surname]; // capped per gender
    }
    EXPECT_EQ(overused, 10);
    for (const auto& [surname, n] : surnames) {
        EXPECT_LE(n, 10) << surname;
    }
}

TEST(Sampling, SaysWhenTheListsAreTooShortForDistinctPeople) {
    const auto source = Parse("Welsh.tsv", Tsv({{"given", "male", "Ifan"},
                                                {"given", "female", "Nia"},
                                                {"surname", "any", "Jones"},
                                                {"surname", "any", "Davies"}}));
    BuildOptions options;
    options.rowsPerGender = 20;
    options.capPerMille = 1000;
    try {
        BuildPeople(source, options);
        ADD_FAILURE() << "four possible people cannot make twenty";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Welsh.tsv"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos) << e.what();
    }
}

TEST(Sampling, TheSameSeedGivesTheSamePeopleAndAnotherSeedOthers) {
    const auto source = Parse("Welsh.tsv", PlainFixture());
    BuildOptions options;
    options.rowsPerGender = 100;
    options.capPerMille = 100;
    const auto key = [](const std::vector<Person>& people) {
        std::vector<std::string> rows;
        for (const auto& p : people) {
            rows.push_back(p.gender + p.givenName + p.middleInitial + p.surname);
        }
        return rows;
    };
    const auto first = key(BuildPeople(source, options));
    EXPECT_EQ(key(BuildPeople(source, options)), first);
    options.seed += 1;
    EXPECT_NE(key(BuildPeople(source, options)), first);
}

// The generator is xoshiro256** seeded through SplitMix64, as its authors
// define them, so that a seed draws the same rows with any compiler and
// library: its first numbers for the seed 0 and the build's own seed.
TEST(Sampling, TheGeneratorIsXoshiro256StarStarSeededThroughSplitMix64) {
    Random zero(0);
    for (const std::uint64_t expected : {0x99EC5F36CB75F2B4ULL, 0xBF6E1F784956452AULL,
                                         0x1A5F849D4933E6E0ULL, 0x6AA594F1262D2D2CULL}) {
        EXPECT_EQ(zero.Next(), expected);
    }
    // NextUnit: the top 53 bits of the next number, over 2^53.
    Random unit(0);
    for (const std::uint64_t next : {0x99EC5F36CB75F2B4ULL, 0xBF6E1F784956452AULL,
                                     0x1A5F849D4933E6E0ULL, 0x6AA594F1262D2D2CULL}) {
        EXPECT_EQ(unit.NextUnit(), std::ldexp(static_cast<double>(next >> 11), -53));
    }
    Random build(BuildOptions{}.seed);
    for (const std::uint64_t next :
         {0xDE8975175F16A2A4ULL, 0xA70BB308BA5C7695ULL, 0xC01F6B040F84E4C5ULL}) {
        EXPECT_EQ(build.NextUnit(), std::ldexp(static_cast<double>(next >> 11), -53));
    }
    EXPECT_EQ(BuildOptions{}.seed, 0x5155494C4C42524FULL) << "\"QUILLBRO\"";
}

// Men and women, each in the order drawn: all the men first.
TEST(Sampling, BuildPeopleGivesTheMenFirst) {
    const auto source = Parse("Welsh.tsv", PlainFixture());
    BuildOptions options;
    options.rowsPerGender = 30;
    options.capPerMille = 100;
    const auto people = BuildPeople(source, options);
    ASSERT_EQ(people.size(), 60u);
    for (std::size_t i = 0; i < people.size(); ++i) {
        EXPECT_EQ(people[i].gender, i < 30 ? "male" : "female") << i;
        EXPECT_EQ(people[i].category, "Welsh");
        EXPECT_EQ(people[i].origin, "");
    }
}

// A cap of less than one row is one row: with ten people of each gender, a
// cap of 30 in a thousand lets each name take one.
TEST(Sampling, ACapOfLessThanOneRowIsOneRow) {
    const auto twice = [](const std::vector<Person>& people) {
        std::map<std::string, int> given;
        std::map<std::string, int> surnames;
        std::vector<std::string> more;
        for (const auto& p : people) {
            if (++given[p.gender + " " + p.givenName] == 2) {
                more.push_back(p.gender + " " + p.givenName);
            }
            if (++surnames[p.gender + " " + p.surname] == 2) {
                more.push_back(p.gender + " " + p.surname);
            }
        }
        return more;
    };
    BuildOptions options;
    options.rowsPerGender = 10;
    options.capPerMille = 30;
    const auto people = BuildPeople(Parse("Welsh.tsv", PlainFixture()), options);
    ASSERT_EQ(people.size(), 20u);
    EXPECT_EQ(twice(people), std::vector<std::string>{});

    // The same for a file's own cap: 50 in a thousand of ten rows.
    options.capPerMille = 1000;
    const auto own = BuildPeople(
        Parse("Welsh.tsv", "cap\tsurname\t50\ncap\tgiven\t50\n" + PlainFixture()), options);
    ASSERT_EQ(own.size(), 20u);
    EXPECT_EQ(twice(own), std::vector<std::string>{});
}

// A middle initial stands for another name than the given one: where a
// gender has a single name and no middle list, no one of it can be drawn.
TEST(Sampling, NoMiddleInitialComesFromThePersonsOwnGivenName) {
    const auto source = Parse("/src/Polish.tsv", Tsv({{"given", "male", "Jan"},
                                                      {"given", "female", "Ewa"},
                                                      {"given", "female", "Ola"},
                                                      {"surname", "any", "Nowak"},
                                                      {"surname", "any", "Kowalski"},
                                                      {"surname", "any", "Wójcik"}}));
    BuildOptions options;
    options.rowsPerGender = 5;
    options.capPerMille = 1000;
    try {
        BuildPeople(source, options);
        ADD_FAILURE() << "Jan J. is no man's name";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "/src/Polish.tsv: only 0 distinct male people of 5 could be drawn "
                               "with each name capped at 5 rows; the lists are too short");
    }
}

// The message of a build that runs short names the file, the people drawn,
// the cap and each kind's own cap where the file sets one.
TEST(Sampling, ListsTooShortSayHowManyPeopleCameOutUnderWhichCaps) {
    const auto source =
        Parse("/src/Welsh.tsv",
              "cap\tgiven\t500\ncap\tsurname\t250\n" +
                  Tsv(Join({Many("given", "male", "Ifan", 3), Many("given", "female", "Nia", 3),
                            Many("surname", "any", "Jon", 2)})));
    BuildOptions options;
    options.rowsPerGender = 20;
    options.capPerMille = 1000;
    try {
        BuildPeople(source, options);
        // Three men's names, all of one initial, and two surnames make six men.
        ADD_FAILURE() << "six possible men cannot make twenty";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "/src/Welsh.tsv: only 6 distinct male people of 20 could be "
                               "drawn with each name capped at 20 rows (given names at 10) "
                               "(surnames at 5); the lists are too short");
    }
}

// A name whose first letter has no single capital cannot give an initial.
TEST(Sampling, ANameWithoutACapitalForItsInitialFailsTheBuild) {
    const auto source = Parse("/src/Welsh.tsv", Tsv({{"given", "male", "Ifan"},
                                                     {"given", "male", "ßandor"},
                                                     {"given", "female", "Nia"},
                                                     {"surname", "any", "Jones"}}));
    try {
        BuildPeople(source, BuildOptions{});
        ADD_FAILURE() << "ß has no capital of its own";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "/src/Welsh.tsv: \"ßandor\" has no letter with a capital for a middle initial");
    }
}

TEST(Sampling, GroupWeightsAddUpToTheGroupSize) {
    Entry a{Kind::Given, Gender::Male, "A", 30, "knowledge", 1, ""};
    Entry b{Kind::Given, Gender::Male, "B", 10, "knowledge", 2, ""};
    const auto weighted = GroupWeights({&a, &b}, 10.0);
    EXPECT_DOUBLE_EQ(weighted[0], 1.5);
    EXPECT_DOUBLE_EQ(weighted[1], 0.5);
    a.weight.reset();
    b.weight.reset();
    const auto ranked = GroupWeights({&a, &b}, 10.0);
    EXPECT_DOUBLE_EQ(ranked[0] + ranked[1], 2.0);
    EXPECT_DOUBLE_EQ(ranked[0] / ranked[1], 11.0 / 10.0); // 1/10 against 1/11
}

TEST(BuildTool, AFaultyFileFailsTheRunWithFileAndLineAndLeavesTheOutputAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir / "names");
    WriteAll(dir / "names" / "Welsh.tsv", PlainFixture());
    WriteAll(dir / "names" / "Polish.tsv",
             kHead + "given\tmale\tJan\t\tknowledge\ngiven\tmale\tEwa\tmany\tknowledge\n");
    WriteAll(dir / "DurizeDodur.sqlite", "the previous build");

    const auto run = RunTool(dir / "names", dir / "DurizeDodur.sqlite");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find((dir / "names" / "Polish.tsv").string() + ":4: weight \"many\""),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadBytes(dir / "DurizeDodur.sqlite"), "the previous build");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "no partial file may stay behind";
}

TEST(BuildTool, ListsTooShortForTheRowCountFailTheRunWithoutAFile) {
    TempDir dir;
    WriteAll(dir / "Welsh.tsv", PlainFixture());
    const auto run = RunTool(dir.path(), dir / "out.sqlite", {"--rows", "5000"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("too short"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sqlite.partial"));
}

TEST(BuildTool, WritesTheFixtureWithItsNoticesAndSourceCounts) {
    TempDir dir;
    WriteAll(dir / "Welsh.tsv", PlainFixture());
    std::filesystem::create_directory(dir / "LICENSES");
    WriteAll(dir / "LICENSES" / "example.txt", "Permission is hereby granted\n");
    const auto run =
        RunTool(dir.path(), dir / "out.sqlite", {"--rows", "120", "--cap-per-mille", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "out.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto text = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return result;
    };
    EXPECT_EQ(text("SELECT group_concat(GENDER || ':' || n) FROM (SELECT GENDER, count(*) AS n "
                   "FROM RNames WHERE NAME_SET='Welsh' GROUP BY GENDER ORDER BY GENDER)"),
              "female:120,male:120");
    EXPECT_EQ(text("SELECT Notice FROM Notices WHERE File='example.txt'"),
              "Permission is hereby granted\n");
    EXPECT_EQ(text("SELECT Entries FROM NameSources WHERE NAME_SET='Welsh' AND Kind='surname' "
                   "AND Gender='any' AND Source='knowledge'"),
              "40");
    sqlite3_close(db);
}

TEST(BuildTool, RebuildingTheRepositorySourcesGivesTheSameBytes) {
    TempDir dir;
    const auto first = RunTool(QB_NAMES_SOURCES, dir / "first.sqlite");
    const auto second = RunTool(QB_NAMES_SOURCES, dir / "second.sqlite");
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const std::string bytes = ReadBytes(dir / "first.sqlite");
    EXPECT_GT(bytes.size(), 100000u);
    EXPECT_TRUE(bytes == ReadBytes(dir / "second.sqlite")) << "two runs gave different files";
    EXPECT_TRUE(bytes == ReadBytes(QB_NAMES_DATABASE))
        << "the built database differs from a fresh build of the same sources";
}

// Copies the folder `from` into `to`, creating the entries of each folder in
// name order.
void CopyInNameOrder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    std::vector<std::filesystem::directory_entry> entries{std::filesystem::directory_iterator(from),
                                                          std::filesystem::directory_iterator{}};
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const auto target = to / entry.path().filename();
        if (entry.is_directory()) {
            CopyInNameOrder(entry.path(), target);
        } else {
            std::filesystem::copy_file(entry.path(), target);
        }
    }
}

TEST(BuildTool, ACopyOfTheSourcesInAnotherFolderGivesTheSameBytes) {
    // Another folder, at another depth and, where there is one, on a
    // tmpfs, whose folders list their files newest first: the copy's files
    // come in another order than the repository's, and under another path.
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::filesystem::is_directory("/dev/shm")) {
        base = "/dev/shm";
    }
    std::string pattern = (base / "quillbrook-sources-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path copyRoot = pattern;
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeCopy{copyRoot};
    const std::filesystem::path copy = copyRoot / "elsewhere" / "names";
    CopyInNameOrder(QB_NAMES_SOURCES, copy);

    TempDir dir;
    // The shipped row count, and one that is no multiple of a thousand.
    for (const std::vector<std::string>& rows :
         {std::vector<std::string>{}, std::vector<std::string>{"--rows", "1234"}}) {
        SCOPED_TRACE(rows.empty() ? "the shipped row count" : "--rows 1234");
        const auto original = RunTool(QB_NAMES_SOURCES, dir / "original.sqlite", rows);
        const auto copied = RunTool(copy, dir / "copied.sqlite", rows);
        ASSERT_EQ(original.exitCode, 0) << original.errors;
        ASSERT_EQ(copied.exitCode, 0) << copied.errors;
        const std::string bytes = ReadBytes(dir / "original.sqlite");
        EXPECT_GT(bytes.size(), 100000u);
        EXPECT_TRUE(bytes == ReadBytes(dir / "copied.sqlite"))
            << "the copy in " << copy << " gave another file";
    }
}

} // namespace
} // namespace quillbrook::names_data
