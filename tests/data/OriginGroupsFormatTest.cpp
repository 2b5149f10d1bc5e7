// Origin groups in a names source: the group lines and column as the parser
// reads and checks them, and what the builder makes of them.

#include "Builder.h"
#include "Sources.h"
#include "Support.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

const std::string kPath = "/src/American.tsv";

// A grouped file: a comment, the group lines, the header, then the entries
// (fields joined by tabs). Lines: 1 comment, 2.. groups, then the header.
std::string Grouped(const std::vector<std::string>& groups, const std::vector<std::string>& body,
                    const std::string& header = std::string(kGroupHeader)) {
    std::string text = "# fixture\n";
    for (const auto& line : groups) {
        text += line + "\n";
    }
    text += header + "\n";
    for (const auto& line : body) {
        text += line + "\n";
    }
    return text;
}

const std::vector<std::string> kGroups{"group\tanglo\t80", "group\thispanic\t20"};

// Lines 5 to 12 after kGroups and the header on line 4.
const std::vector<std::string> kBody{
    "given\tmale\tJohn\t\tknowledge\tanglo",       "given\tmale\tJuan\t\tknowledge\thispanic",
    "given\tfemale\tMary\t\tknowledge\tanglo",     "given\tfemale\tMaria\t\tknowledge\thispanic",
    "given\tunisex\tAlex\t\tknowledge\t",          "surname\tany\tSmith\t\tknowledge\tanglo",
    "surname\tany\tGarcia\t\tknowledge\thispanic", "surname\tany\tLee\t\tknowledge\t",
};

std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST(OriginGroupFormat, ReadsGroupsTheirSharesAndEachEntrysGroup) {
    std::vector<std::string> errors;
    const auto source =
        ParseSource(kPath,
                    Grouped({"group\tanglo\t79.5", "group\thispanic\t20.5"},
                            With(kBody,
                                 {// Two groups may list the same name, and a unisex name of one
                                  // group may be a gendered name of another.
                                  "given\tmale\tMaria\t\tknowledge\tanglo",
                                  "given\tmale\tLee\t\tknowledge\thispanic",
                                  "given\tunisex\tLee\t\tknowledge\tanglo"})),
                    errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    ASSERT_EQ(source.groups.size(), 2u);
    EXPECT_EQ(source.groups[0].name, "anglo");
    EXPECT_EQ(source.groups[0].sharePerMille, 795);
    EXPECT_EQ(source.groups[0].line, 2);
    EXPECT_EQ(source.groups[1].name, "hispanic");
    EXPECT_EQ(source.groups[1].sharePerMille, 205);
    ASSERT_EQ(source.entries.size(), 11u);
    EXPECT_EQ(source.entries[1].group, "hispanic");
    EXPECT_EQ(source.entries[4].group, "");
    EXPECT_EQ(source.entries[4].line, 9);
}

TEST(OriginGroupFormat, ReadsSharesAsTenthsOfAPercent) {
    struct Case {
        std::string first;
        std::string second;
        int firstPerMille;
    };
    const Case cases[] = {
        {"19", "81", 190}, {"18.7", "81.3", 187}, {"0.5", "99.5", 5}, {"4", "96.0", 40}};
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto source = ParseSource(
            kPath, Grouped({"group\tanglo\t" + c.second, "group\thispanic\t" + c.first}, kBody),
            errors);
        EXPECT_TRUE(errors.empty()) << c.first << ": " << (errors.empty() ? "" : errors.front());
        ASSERT_EQ(source.groups.size(), 2u) << c.first;
        EXPECT_EQ(source.groups[1].sharePerMille, c.firstPerMille) << c.first;
        EXPECT_EQ(source.groups[0].sharePerMille + source.groups[1].sharePerMille, 1000);
    }
    // One group may stand for the whole category.
    std::vector<std::string> errors;
    ParseSource(kPath,
                Grouped({"group\tall\t100"}, {"given\tmale\tJohn\t\tknowledge\tall",
                                              "given\tfemale\tMary\t\tknowledge\t",
                                              "surname\tany\tSmith\t\tknowledge\tall"}),
                errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST(OriginGroupFormat, AFileWithoutGroupsKeepsTheFiveColumns) {
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv",
                                    "kind\tgender\tname\tweight\tsource\n"
                                    "given\tmale\tDafydd\t\tknowledge\n"
                                    "given\tfemale\tCarys\t\tknowledge\n"
                                    "surname\tany\tJones\t\tknowledge\n",
                                    errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_TRUE(source.groups.empty());
    ASSERT_EQ(source.entries.size(), 3u);
    EXPECT_EQ(source.entries[0].group, "");
}

TEST(OriginGroupFormat, ReportsEachFaultWithItsExactMessage) {
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> errors; // after "<path>:"
    };
    const std::string share = "\" is not a percentage above 0 and at most 100, with at most "
                              "one decimal";
    const std::vector<Case> cases{
        {"a group line without its share",
         Grouped({"group\tanglo\t80", "group\thispanic"}, kBody),
         {"3: group line has 2 fields, 3 expected (group<TAB>name<TAB>share)",
          "6: group \"hispanic\" is not declared before the header",
          "8: group \"hispanic\" is not declared before the header",
          "11: group \"hispanic\" is not declared before the header",
          "2: the group shares add up to 80 %, not 100 %"}},
        {"a capital in the group name",
         Grouped({"group\tanglo\t80", "group\tHispanic\t20"}, kBody),
         {"3: group name \"Hispanic\" must be lower-case letters, digits and hyphens",
          "6: group \"hispanic\" is not declared before the header",
          "8: group \"hispanic\" is not declared before the header",
          "11: group \"hispanic\" is not declared before the header",
          "2: the group shares add up to 80 %, not 100 %"}},
        {"a decimal comma",
         Grouped({"group\tanglo\t80", "group\thispanic\t19,5"}, kBody),
         {"3: share \"19,5\" of group \"hispanic" + share,
          "6: group \"hispanic\" is not declared before the header",
          "8: group \"hispanic\" is not declared before the header",
          "11: group \"hispanic\" is not declared before the header",
          "2: the group shares add up to 80 %, not 100 %"}},
        {"a share whose digits would run past any number",
         Grouped({"group\tanglo\t80", "group\thispanic\t429496780"}, kBody),
         {"3: share \"429496780\" of group \"hispanic" + share,
          "6: group \"hispanic\" is not declared before the header",
          "8: group \"hispanic\" is not declared before the header",
          "11: group \"hispanic\" is not declared before the header",
          "2: the group shares add up to 80 %, not 100 %"}},
        {"shares of zero, two decimals, a leading zero and past 100",
         Grouped({"group\tanglo\t100", "group\thispanic\t0", "group\tother\t0.25",
                  "group\tthird\t05", "group\tfourth\t100.1", "group\tfifth\t.5"},
                 kBody),
         {"3: share \"0\" of group \"hispanic" + share,
          "4: share \"0.25\" of group \"other" + share, "5: share \"05\" of group \"third" + share,
          "6: share \"100.1\" of group \"fourth" + share,
          "7: share \".5\" of group \"fifth" + share,
          "10: group \"hispanic\" is not declared before the header",
          "12: group \"hispanic\" is not declared before the header",
          "15: group \"hispanic\" is not declared before the header"}},
        {"a group declared twice",
         Grouped({"group\tanglo\t80", "group\thispanic\t20", "group\tanglo\t5"}, kBody),
         {"4: group \"anglo\" is already declared on line 2"}},
        {"shares that do not add up",
         Grouped({"group\tanglo\t80", "group\thispanic\t19.5"}, kBody),
         {"2: the group shares add up to 99.5 %, not 100 %"}},
        {"a group line after the header",
         Grouped(kGroups, With(kBody, {"group\tother\t1"})),
         {"13: group lines must come before the header"}},
        {"groups without the group column",
         Grouped(kGroups, {}, std::string(kHeader)),
         {"4: groups are declared but the header has no group column",
          "0: surnames are missing for a gender (list \"any\", or both male and female)",
          "0: no given names for men", "2: group \"anglo\" has no given names for men",
          "2: group \"anglo\" has no surnames for men",
          "2: group \"anglo\" has no given names for women",
          "2: group \"anglo\" has no surnames for women",
          "3: group \"hispanic\" has no given names for men",
          "3: group \"hispanic\" has no surnames for men",
          "3: group \"hispanic\" has no given names for women",
          "3: group \"hispanic\" has no surnames for women"}},
        {"the group column without groups",
         Grouped({}, {"given\tmale\tJohn\t\tknowledge\t", "given\tfemale\tMary\t\tknowledge\t",
                      "surname\tany\tSmith\t\tknowledge\t"}),
         {"2: the header has a group column but no group is declared"}},
        {"an entry without its group field",
         Grouped(kGroups, With(kBody, {"given\tmale\tJose\t\tknowledge"})),
         {"13: 5 fields, 6 expected"}},
        {"an undeclared group",
         Grouped(kGroups, With(kBody, {"given\tmale\tLi\t\tknowledge\tchinese"})),
         {"13: group \"chinese\" is not declared before the header"}},
        {"a name both for every group and for one",
         Grouped(kGroups, With(kBody, {"surname\tany\tLee\t\tknowledge\thispanic"})),
         {"13: \"Lee\" is listed both without a group, for every group, and for a group "
          "(lines 12 and 13)"}},
        {"a name twice in one group",
         Grouped(kGroups, With(kBody, {"given\tmale\tJuan\t\tknowledge\thispanic"})),
         {"13: \"Juan\" is already listed as given male of group \"hispanic\" on line 6"}},
        {"weights and none in one group's list",
         Grouped(kGroups, With(kBody, {"given\tmale\tJose\t40\tknowledge\thispanic"})),
         {"13: the given male names of group \"hispanic\" mix given weights and empty ones"}},
        {"a unisex name of a group also gendered in that group",
         Grouped(kGroups, With(kBody, {"given\tunisex\tJuan\t\tknowledge\thispanic"})),
         {"6: \"Juan\" is listed both as unisex and as male"}},
        {"a unisex name for every group also gendered in one",
         Grouped(kGroups, With(kBody, {"given\tmale\tAlex\t\tknowledge\tanglo"})),
         {"13: \"Alex\" is listed both as unisex and as male"}},
        {"a gendered name for every group also unisex in one",
         Grouped(kGroups, With(kBody, {"given\tmale\tSam\t\tknowledge\t",
                                       "given\tunisex\tSam\t\tknowledge\tanglo"})),
         {"13: \"Sam\" is listed both as unisex and as male"}},
        {"a group that cannot make a woman",
         Grouped(kGroups,
                 {"given\tmale\tJohn\t\tknowledge\tanglo",
                  "given\tmale\tJuan\t\tknowledge\thispanic",
                  "given\tfemale\tMary\t\tknowledge\tanglo",
                  "surname\tany\tSmith\t\tknowledge\tanglo", "surname\tany\tLee\t\tknowledge\t"}),
         {"3: group \"hispanic\" has no given names for women"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::FaultsOf(kPath, c.text), c.errors) << c.what;
    }
}

// A file of three groups of made-up names: each group's names start with its
// own letter, and "Every..." names serve all groups: the unisex Everyone and,
// if asked for, the surname Everywhere.
std::string ThreeGroups(bool sharedSurname) {
    std::string text =
        "group\talpha\t50\ngroup\tbeta\t30\ngroup\tgamma\t20\n" + std::string(kGroupHeader) + "\n";
    for (const auto& [group, letter] :
         {std::pair<std::string, char>{"alpha", 'A'}, {"beta", 'B'}, {"gamma", 'G'}}) {
        for (int i = 0; i < 12; ++i) {
            const std::string tail(1, static_cast<char>('a' + i));
            text += "given\tmale\t" + std::string(1, letter) + "m" + tail + "\t\tknowledge\t" +
                    group + "\n";
            text += "given\tfemale\t" + std::string(1, letter) + "f" + tail + "\t\tknowledge\t" +
                    group + "\n";
            text += "surname\tany\t" + std::string(1, letter) + "s" + tail + "\t\tknowledge\t" +
                    group + "\n";
        }
    }
    if (sharedSurname) {
        text += "surname\tany\tEverywhere\t\tknowledge\t\n";
    }
    text += "given\tunisex\tEveryone\t\tknowledge\t\n";
    return text;
}

TEST(OriginGroupSampling, EachGroupGetsItsShareAndKeepsItsOwnNames) {
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv", ThreeGroups(false), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    BuildOptions options;
    options.rowsPerGender = 200;
    options.capPerMille = 100;
    const auto people = BuildPeople(source, options);
    // A row's group shows in its surname, or in its given name where the
    // surname is the shared one; this fixture has no row of shared names only.
    std::map<std::string, int> byGroup;
    std::set<std::string> everyoneWith;
    for (const auto& person : people) {
        const char s = person.surname[0];
        const char g = person.givenName[0];
        ASSERT_FALSE(s == 'E' && g == 'E') << "that row's group cannot be told";
        if (s != 'E' && g != 'E') {
            EXPECT_EQ(g, s) << "names of two groups: " << person.givenName << " " << person.surname;
        }
        if (g == 'E') {
            everyoneWith.insert(std::string(1, s));
        }
        ++byGroup[person.gender + " " + std::string(1, s != 'E' ? s : g)];
    }
    for (const std::string gender : {"male", "female"}) {
        EXPECT_EQ(byGroup[gender + " A"], 100) << gender;
        EXPECT_EQ(byGroup[gender + " B"], 60) << gender;
        EXPECT_EQ(byGroup[gender + " G"], 40) << gender;
    }
    // Entries without a group serve every group.
    EXPECT_EQ(everyoneWith, (std::set<std::string>{"A", "B", "G"}));
    // And the draw is repeatable.
    const auto again = BuildPeople(source, options);
    ASSERT_EQ(again.size(), people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        EXPECT_EQ(again[i].givenName + again[i].middleInitial + again[i].surname,
                  people[i].givenName + people[i].middleInitial + people[i].surname);
    }
}

// How many of each gender's people the build gives each group, for groups of
// the given shares, each with twelve men's, women's and surnames of its own.
std::map<std::string, std::map<std::string, int>>
PeoplePerGroup(const std::vector<std::pair<std::string, std::string>>& shares, int rows) {
    std::string text;
    for (const auto& [group, share] : shares) {
        text += "group\t" + group + "\t" + share + "\n";
    }
    text += std::string(kGroupHeader) + "\n";
    for (const auto& [group, share] : shares) {
        const std::string stem = std::string(1, static_cast<char>(group[0] - 'a' + 'A'));
        for (int i = 0; i < 12; ++i) {
            const std::string tail(1, static_cast<char>('a' + i));
            text += "given\tmale\t" + stem + "m" + tail + "\t\tknowledge\t" + group + "\n";
            text += "given\tfemale\t" + stem + "f" + tail + "\t\tknowledge\t" + group + "\n";
            text += "surname\tany\t" + stem + "s" + tail + "\t\tknowledge\t" + group + "\n";
        }
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv", text, errors);
    EXPECT_TRUE(errors.empty()) << testing::Lines(errors);
    BuildOptions options;
    options.rowsPerGender = rows;
    options.capPerMille = 1000;
    std::map<std::string, std::map<std::string, int>> counts; // gender -> group -> people
    for (const auto& person : BuildPeople(source, options)) {
        ++counts[person.gender][person.origin];
    }
    return counts;
}

// A group's share of the rows is seldom whole: each group first gets the
// whole part, and the rows left over go one each to the groups with the
// largest fractions, the earlier group first where two are equal. Ten rows
// at 12.5, 17.5, 35 and 35 % are 1.25, 1.75, 3.5 and 3.5: the two left over
// go to the second group (.75) and the third (.5, before the fourth), so
// 1, 2, 4, 3, where giving them to the first groups would make 2, 2, 3, 3,
// rounding each share 1, 2, 4, 4 (eleven), and the whole parts alone eight.
TEST(OriginGroupSampling, TheRowsLeftOverGoToTheGroupsWithTheLargestRemainders) {
    const auto counts =
        PeoplePerGroup({{"alpha", "12.5"}, {"beta", "17.5"}, {"gamma", "35"}, {"delta", "35"}}, 10);
    const std::map<std::string, int> expected{
        {"alpha", 1}, {"beta", 2}, {"gamma", 4}, {"delta", 3}};
    for (const std::string gender : {"male", "female"}) {
        ASSERT_EQ(counts.count(gender), 1u) << gender;
        EXPECT_EQ(counts.at(gender), expected) << gender;
    }
    // A remainder of the last group wins over smaller ones before it: 33.3,
    // 33.3 and 33.4 % of ten rows are 3.33, 3.33 and 3.34.
    const auto thirds =
        PeoplePerGroup({{"alpha", "33.3"}, {"beta", "33.3"}, {"gamma", "33.4"}}, 10);
    EXPECT_EQ(thirds.at("male"),
              (std::map<std::string, int>{{"alpha", 3}, {"beta", 3}, {"gamma", 4}}));
    // Two rows left over of five equal remainders (seven rows at 20 % each,
    // 1.4 a group): the first two groups.
    const auto equal = PeoplePerGroup(
        {{"alpha", "20"}, {"beta", "20"}, {"gamma", "20"}, {"delta", "20"}, {"epsilon", "20"}}, 7);
    EXPECT_EQ(equal.at("female"),
              (std::map<std::string, int>{
                  {"alpha", 2}, {"beta", 2}, {"gamma", 1}, {"delta", 1}, {"epsilon", 1}}));
}

TEST(OriginGroupSampling, TheCapCountsANameOnceAcrossGroups) {
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv", ThreeGroups(true), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    BuildOptions options;
    options.rowsPerGender = 200;
    options.capPerMille = 50;
    std::map<std::string, int> count;
    for (const auto& person : BuildPeople(source, options)) {
        ++count[person.gender + " " + person.surname];
        ++count[person.gender + " " + person.givenName];
    }
    for (const auto& [name, n] : count) {
        EXPECT_LE(n, 10) << name;
    }
    // Served by every group, so drawn often enough to reach the cap.
    EXPECT_EQ(count["male Everywhere"], 10);
    EXPECT_EQ(count["female Everyone"], 10);
}

TEST(OriginGroupSampling, SaysWhichGroupIsTooShort) {
    std::vector<std::string> errors;
    const auto source =
        ParseSource("/src/Welsh.tsv",
                    "group\tbig\t90\ngroup\ttiny\t10\n" + std::string(kGroupHeader) +
                        "\ngiven\tmale\tIfan\t\tknowledge\ttiny\n"
                        "given\tunisex\tSam\t\tknowledge\t\n"
                        "surname\tany\tJones\t\tknowledge\ttiny\n"
                        "surname\tany\tDavies\t\tknowledge\t\n",
                    errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Each group has a single surname of its own besides the shared one.
    BuildOptions options;
    options.rowsPerGender = 400;
    options.capPerMille = 1000;
    try {
        BuildPeople(source, options);
        ADD_FAILURE() << "two given names and two surnames cannot make 400 people";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("(group \"big\" "), std::string::npos) << message;
        EXPECT_NE(message.find("too short"), std::string::npos) << message;
    }
}

TEST(MiddleInitial, ComesFromANameNearTheGivenNamesPlaceInItsList) {
    // Forty men's names in rank order: the first twenty start with A, the
    // last twenty with Z; the initial of a name of one end never comes from
    // the other end.
    std::string text = std::string(kHeader) + "\n";
    for (int i = 0; i < 20; ++i) {
        text += "given\tmale\tAa" + std::string(1, static_cast<char>('a' + i)) + "\t\tknowledge\n";
    }
    for (int i = 0; i < 20; ++i) {
        text += "given\tmale\tZz" + std::string(1, static_cast<char>('a' + i)) + "\t\tknowledge\n";
    }
    // Two women: a band of one name gives way to the whole list.
    text += "given\tfemale\tEwa\t\tknowledge\ngiven\tfemale\tOla\t\tknowledge\n";
    for (int i = 0; i < 60; ++i) {
        text += "surname\tany\tNow" + std::string(1, static_cast<char>('a' + i / 26)) +
                std::string(1, static_cast<char>('a' + i % 26)) + "\t\tknowledge\n";
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Polish.tsv", text, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    BuildOptions options;
    options.rowsPerGender = 100;
    options.capPerMille = 1000;
    std::map<std::string, std::set<std::string>> initials; // given name's letter -> initials
    for (const auto& person : BuildPeople(source, options)) {
        if (person.gender == "male") {
            const int rank = (person.givenName[0] == 'A' ? 0 : 20) + (person.givenName[2] - 'a');
            if (rank < 10 || rank >= 30) {
                initials[person.givenName.substr(0, 1)].insert(person.middleInitial);
            }
        }
    }
    EXPECT_EQ(initials["A"], std::set<std::string>{"A."});
    EXPECT_EQ(initials["Z"], std::set<std::string>{"Z."});
}

// The band holds the names whose place lies at most a quarter of the list
// from the given name's, a quarter itself included: of four men's names in
// rank order (places 0, 1/4, 1/2 and 3/4), the first takes its initial from
// the second alone, the last from the third alone.
TEST(MiddleInitial, TheBandReachesAQuarterOfTheListEitherSide) {
    std::string text = std::string(kHeader) + "\n";
    for (const std::string name : {"Adam", "Bartek", "Cezary", "Dawid"}) {
        text += "given\tmale\t" + name + "\t\tknowledge\n";
    }
    text += "given\tfemale\tEwa\t\tknowledge\ngiven\tfemale\tOla\t\tknowledge\n";
    for (int i = 0; i < 60; ++i) {
        text += "surname\tany\tNow" + std::string(1, static_cast<char>('a' + i / 26)) +
                std::string(1, static_cast<char>('a' + i % 26)) + "\t\tknowledge\n";
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Polish.tsv", text, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    BuildOptions options;
    options.rowsPerGender = 100;
    options.capPerMille = 1000;
    std::map<std::string, std::set<std::string>> initials; // given name -> initials
    for (const auto& person : BuildPeople(source, options)) {
        if (person.gender == "male") {
            initials[person.givenName].insert(person.middleInitial);
        }
    }
    EXPECT_EQ(initials["Adam"], std::set<std::string>{"B."});
    EXPECT_EQ(initials["Bartek"], (std::set<std::string>{"A.", "C."}));
    EXPECT_EQ(initials["Cezary"], (std::set<std::string>{"B.", "D."}));
    EXPECT_EQ(initials["Dawid"], std::set<std::string>{"C."});
}

} // namespace
} // namespace quillbrook::names_data
