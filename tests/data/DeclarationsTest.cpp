// The declarations a names source may make before its header: that the middle
// initial stands for the father's name, and a cap of its own for its surnames;
// as the parser reads them and as the builder draws by them.

#include "Builder.h"
#include "Sources.h"
#include "Support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

const std::string kPath = "/src/Russian.tsv";

// A comment, the declarations (line 2 on), the header, then the body.
std::string WithDeclarations(const std::vector<std::string>& declarations,
                             const std::vector<std::string>& body = {},
                             const std::string& header = std::string(kHeader)) {
    std::string text = "# fixture\n";
    for (const auto& line : declarations) {
        text += line + "\n";
    }
    text += header + "\n";
    for (const auto& line : body) {
        text += line + "\n";
    }
    if (header == kHeader) {
        text += "given\tmale\tIvan\t\tknowledge\ngiven\tfemale\tAnna\t\tknowledge\n"
                "surname\tany\tKim\t\tknowledge\n";
    }
    return text;
}

std::string First(const std::vector<std::string>& errors) {
    return errors.empty() ? "" : errors.front();
}

TEST(SourceDeclarations, ReadsTheInitialsRuleEachKindsCapAndTheNamesWriting) {
    struct Case {
        std::string what;
        std::vector<std::string> declarations;
        std::string header;
        InitialsRule initials;
        int cap;
        int givenCap = 0;
        bool syllables = false;
        bool byShare = false;
    };
    const std::string grouped(kGroupHeader);
    const std::vector<Case> cases{
        {"none", {}, std::string(kHeader), InitialsRule::OwnNames, 0},
        {"fathers' initials",
         {"initials\tfathers"},
         std::string(kHeader),
         InitialsRule::Fathers,
         0},
        {"middle-list initials",
         {"initials\tmiddle"},
         std::string(kHeader),
         InitialsRule::MiddleNames,
         0},
        {"a surname cap", {"cap\tsurname\t400"}, std::string(kHeader), InitialsRule::OwnNames, 400},
        {"the smallest cap", {"cap\tsurname\t1"}, std::string(kHeader), InitialsRule::OwnNames, 1},
        {"the largest cap",
         {"cap\tsurname\t1000"},
         std::string(kHeader),
         InitialsRule::OwnNames,
         1000},
        {"a given-name cap",
         {"cap\tgiven\t45"},
         std::string(kHeader),
         InitialsRule::OwnNames,
         0,
         45},
        {"a cap for each kind",
         {"cap\tsurname\t20", "cap\tgiven\t60"},
         std::string(kHeader),
         InitialsRule::OwnNames,
         20,
         60},
        {"both, among group lines",
         {"group\tall\t100", "cap\tsurname\t80", "initials\tfathers"},
         grouped,
         InitialsRule::Fathers,
         80},
        {"names written as syllables",
         {"cap\tsurname\t80", "names\tsyllables"},
         std::string(kHeader),
         InitialsRule::OwnNames,
         80,
         0,
         true},
        {"surnames drawn by share",
         {"initials\tmiddle", "surnames\tby-share"},
         std::string(kHeader),
         InitialsRule::MiddleNames,
         0,
         0,
         false,
         true},
    };
    for (const auto& c : cases) {
        std::string text = WithDeclarations(c.declarations, {}, c.header);
        if (c.header == grouped) {
            text += "given\tmale\tIvan\t\tknowledge\tall\ngiven\tfemale\tAnna\t\tknowledge\t\n"
                    "surname\tany\tKim\t\tknowledge\tall\n";
        }
        std::vector<std::string> errors;
        const auto source = ParseSource(kPath, text, errors);
        EXPECT_TRUE(errors.empty()) << c.what << ": " << First(errors);
        EXPECT_EQ(source.initials, c.initials) << c.what;
        EXPECT_EQ(source.surnameCapPerMille, c.cap) << c.what;
        EXPECT_EQ(source.givenCapPerMille, c.givenCap) << c.what;
        EXPECT_EQ(source.syllableNames, c.syllables) << c.what;
        EXPECT_EQ(source.surnamesByShare, c.byShare) << c.what;
        EXPECT_EQ(source.entries.size(), 3u) << c.what;
    }
}

TEST(SourceDeclarations, ReportsEachFaultWithItsExactMessage) {
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> errors; // after "<path>:"
    };
    const auto notACap = [](const std::string& value) {
        return "2: cap \"" + value +
               "\" is not a whole number of rows per thousand, from 1 to 1000";
    };
    const std::vector<Case> cases{
        {"initials without a rule",
         WithDeclarations({"initials"}),
         {"2: initials line has 1 fields, 2 expected (initials<TAB>fathers or middle)"}},
        {"initials with a field too many",
         WithDeclarations({"initials\tfathers\tmale"}),
         {"2: initials line has 3 fields, 2 expected (initials<TAB>fathers or middle)"}},
        {"another rule for the initials",
         WithDeclarations({"initials\tmothers"}),
         {"2: initials \"mothers\" is neither \"fathers\" nor \"middle\""}},
        {"the rule in capitals",
         WithDeclarations({"initials\tFathers"}),
         {"2: initials \"Fathers\" is neither \"fathers\" nor \"middle\""}},
        {"initials declared twice",
         WithDeclarations({"initials\tfathers", "initials\tfathers"}),
         {"3: initials are already declared on line 2"}},
        {"initials after the header",
         WithDeclarations({}, {"initials\tfathers"}),
         {"3: initials lines must come before the header"}},
        {"a cap without its value",
         WithDeclarations({"cap\tsurname"}),
         {"2: cap line has 2 fields, 3 expected (cap<TAB>given or surname<TAB>per-mille)"}},
        {"a cap for middle names",
         WithDeclarations({"cap\tmiddle\t100"}),
         {"2: cap for \"middle\": only given names and surnames take a cap of their own"}},
        {"a cap for all names",
         WithDeclarations({"cap\tnames\t100"}),
         {"2: cap for \"names\": only given names and surnames take a cap of their own"}},
        {"a given-name cap declared twice",
         WithDeclarations({"cap\tgiven\t40", "cap\tsurname\t40", "cap\tgiven\t50"}),
         {"4: the given-name cap is already declared on line 2"}},
        {"a given-name cap past the whole",
         WithDeclarations({"cap\tgiven\t1001"}),
         {notACap("1001")}},
        {"a cap of zero", WithDeclarations({"cap\tsurname\t0"}), {notACap("0")}},
        {"a cap past the whole", WithDeclarations({"cap\tsurname\t1001"}), {notACap("1001")}},
        {"a cap with a leading zero", WithDeclarations({"cap\tsurname\t040"}), {notACap("040")}},
        {"a cap with a decimal", WithDeclarations({"cap\tsurname\t40.5"}), {notACap("40.5")}},
        {"a cap in percent", WithDeclarations({"cap\tsurname\t40%"}), {notACap("40%")}},
        {"a negative cap", WithDeclarations({"cap\tsurname\t-5"}), {notACap("-5")}},
        {"an empty cap", WithDeclarations({"cap\tsurname\t"}), {notACap("")}},
        {"a cap declared twice",
         WithDeclarations({"cap\tsurname\t400", "cap\tsurname\t300"}),
         {"3: the surname cap is already declared on line 2"}},
        {"a cap after the header",
         WithDeclarations({}, {"cap\tsurname\t400"}),
         {"3: cap lines must come before the header"}},
        {"names without their writing",
         WithDeclarations({"names"}),
         {"2: names line has 1 fields, 2 expected (names<TAB>syllables)"}},
        {"names of another writing",
         WithDeclarations({"names\twords"}),
         {"2: names \"words\" is not \"syllables\""}},
        {"names declared twice",
         WithDeclarations({"names\tsyllables", "cap\tsurname\t80", "names\tsyllables"}),
         {"4: names are already declared on line 2"}},
        {"names after the header",
         WithDeclarations({}, {"names\tsyllables"}),
         {"3: names lines must come before the header"}},
        {"surnames without their draw",
         WithDeclarations({"surnames"}),
         {"2: surnames line has 1 fields, 2 expected (surnames<TAB>by-share)"}},
        {"surnames drawn another way",
         WithDeclarations({"surnames\tby-weight"}),
         {"2: surnames \"by-weight\" is not \"by-share\""}},
        {"surnames declared twice",
         WithDeclarations({"surnames\tby-share", "names\tsyllables", "surnames\tby-share"}),
         {"4: surnames are already declared on line 2"}},
        {"surnames after the header",
         WithDeclarations({}, {"surnames\tby-share"}),
         {"3: surnames lines must come before the header"}},
        {"every fault of a run",
         WithDeclarations({"initials\tmothers", "cap\tsurname\t2000"}),
         {"2: initials \"mothers\" is neither \"fathers\" nor \"middle\"",
          "3: cap \"2000\" is not a whole number of rows per thousand, from 1 to 1000"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::FaultsOf(kPath, c.text), c.errors) << c.what;
    }
}

std::string Letter(int i) {
    return std::string(1, static_cast<char>('a' + i % 26));
}

// Forty men's names in rank order, the first twenty starting with B, the last
// twenty with D; forty women's names, the first twenty with W, the last twenty
// with Y; sixty surnames.
std::string Family(const std::string& declarations) {
    std::string text = declarations + std::string(kHeader) + "\n";
    for (int i = 0; i < 40; ++i) {
        text += "given\tmale\t" + std::string(i < 20 ? "B" : "D") + "o" + Letter(i / 26) +
                Letter(i) + "\t\tknowledge\n";
    }
    for (int i = 0; i < 40; ++i) {
        text += "given\tfemale\t" + std::string(i < 20 ? "W" : "Y") + "e" + Letter(i / 26) +
                Letter(i) + "\t\tknowledge\n";
    }
    for (int i = 0; i < 60; ++i) {
        text += "surname\tany\tKa" + Letter(i / 26) + Letter(i) + "\t\tknowledge\n";
    }
    return text;
}

// A given name's rank in the fixture's list of its gender.
int RankOf(const std::string& given) {
    return (given[2] - 'a') * 26 + (given[3] - 'a');
}

TEST(FathersInitials, AWomanTakesHerInitialFromTheMensNamesOfHerGeneration) {
    struct Case {
        std::string what;
        std::string declarations;
        // For women whose given name lies in the first and the last quarter of
        // their list, the initials they get.
        std::set<std::string> earlyWomen;
        std::set<std::string> lateWomen;
    };
    const std::vector<Case> cases{
        {"by default, the women's names", "", {"W."}, {"Y."}},
        {"fathers' initials, the men's names", "initials\tfathers\n", {"B."}, {"D."}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto source = ParseSource(kPath, Family(c.declarations), errors);
        ASSERT_TRUE(errors.empty()) << First(errors);
        BuildOptions options;
        options.rowsPerGender = 200;
        options.capPerMille = 1000;
        std::map<std::string, std::set<std::string>> initials; // who -> initials
        for (const auto& person : BuildPeople(source, options)) {
            const int rank = RankOf(person.givenName);
            const std::string when = rank < 10 ? "early" : rank >= 30 ? "late" : "middle";
            initials[person.gender + " " + when].insert(person.middleInitial);
        }
        EXPECT_EQ(initials["female early"], c.earlyWomen) << c.what;
        EXPECT_EQ(initials["female late"], c.lateWomen) << c.what;
        // Men take men's initials either way.
        EXPECT_EQ(initials["male early"], std::set<std::string>{"B."}) << c.what;
        EXPECT_EQ(initials["male late"], std::set<std::string>{"D."}) << c.what;
    }
}

TEST(FathersInitials, AWomansFatherIsAManOfHerOwnGroup) {
    // Two groups, each with its own men (A..., B...), women (Wa..., Wb...) and
    // surnames (Sa..., Sb...).
    std::string text =
        "initials\tfathers\ngroup\talpha\t60\ngroup\tbeta\t40\n" + std::string(kGroupHeader) + "\n";
    for (const auto& [group, letter] :
         {std::pair<std::string, std::string>{"alpha", "a"}, {"beta", "b"}}) {
        const std::string capital(1, static_cast<char>(letter[0] - 'a' + 'A'));
        for (int i = 0; i < 20; ++i) {
            text += "given\tmale\t" + capital + "m" + Letter(i) + "\t\tknowledge\t" + group + "\n";
            text += "given\tfemale\tW" + letter + Letter(i) + "\t\tknowledge\t" + group + "\n";
            text += "surname\tany\tS" + letter + Letter(i) + "\t\tknowledge\t" + group + "\n";
        }
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Arabic.tsv", text, errors);
    ASSERT_TRUE(errors.empty()) << First(errors);
    BuildOptions options;
    options.rowsPerGender = 200;
    options.capPerMille = 1000;
    std::map<std::string, int> women; // surname's group letter + initial -> rows
    for (const auto& person : BuildPeople(source, options)) {
        if (person.gender == "female") {
            ++women[person.surname.substr(1, 1) + " " + person.middleInitial];
        }
    }
    EXPECT_EQ(women, (std::map<std::string, int>{{"a A.", 120}, {"b B.", 80}}));
}

// Where a culture's middle names are a vocabulary of their own, the initial
// comes from that list alone, never from another given name.
TEST(MiddleListInitials, TheInitialComesFromTheMiddleListAloneAndFailsWithoutOne) {
    struct Case {
        std::string what;
        std::string declarations;
        std::string middles;
        std::set<std::string> menInitials;
        std::set<std::string> womenInitials;
        std::string error; // what the build throws, if it does
    };
    const std::string men = "middle\tmale\tVan\t\tknowledge\n";
    const std::string women = "middle\tfemale\tThi\t\tknowledge\n";
    const std::string both = "middle\tunisex\tNgoc\t\tknowledge\n";
    const std::vector<Case> cases{
        {"by default, given names too", "", men + women, {"B.", "V."}, {"W.", "T."}, ""},
        {"the middle list alone", "initials\tmiddle\n", men + women, {"V."}, {"T."}, ""},
        {"unisex middle names serve both",
         "initials\tmiddle\n",
         men + women + both,
         {"V.", "N."},
         {"T.", "N."},
         ""},
        {"no middle name for women",
         "initials\tmiddle\n",
         men,
         {},
         {},
         "/src/Russian.tsv: no middle names for a female middle initial"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        // Only the first quarter of each list, so the default draws from the
        // B and W given names of their band.
        std::string text = Family(c.declarations) + c.middles;
        const auto source = ParseSource(kPath, text, errors);
        ASSERT_TRUE(errors.empty()) << c.what << ": " << First(errors);
        BuildOptions options;
        // Enough people that a middle name among forty in a band shows up
        // in the default's draw, whatever the seed makes of it.
        options.rowsPerGender = 600;
        options.capPerMille = 1000;
        if (!c.error.empty()) {
            try {
                BuildPeople(source, options);
                ADD_FAILURE() << c.what << ": the build went through";
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(std::string(failure.what()), c.error) << c.what;
            }
            continue;
        }
        std::map<std::string, std::set<std::string>> initials; // gender -> initials
        for (const auto& person : BuildPeople(source, options)) {
            if (RankOf(person.givenName) < 10) {
                initials[person.gender].insert(person.middleInitial);
            }
        }
        EXPECT_EQ(initials["male"], c.menInitials) << c.what;
        EXPECT_EQ(initials["female"], c.womenInitials) << c.what;
    }
}

TEST(SurnameCap, AFilesOwnCapReplacesTheBuildsForItsSurnamesOnly) {
    // One surname of weight 600 beside forty of weight 10: three in five
    // people would bear it.
    const auto file = [](const std::string& declarations) {
        std::string text = declarations + std::string(kHeader) + "\n";
        // Given names of every initial, so that the rows of one surname differ.
        for (int i = 0; i < 60; ++i) {
            const std::string capital(1, static_cast<char>('A' + i % 26));
            text += "given\tmale\t" + capital + "m" + Letter(i / 26) + "\t\tknowledge\n";
            text += "given\tfemale\t" + capital + "f" + Letter(i / 26) + "\t\tknowledge\n";
        }
        text += "surname\tany\tBig\t600\tknowledge\n";
        for (int i = 0; i < 40; ++i) {
            text += "surname\tany\tS" + Letter(i / 26) + Letter(i) + "\t10\tknowledge\n";
        }
        return text;
    };
    struct Case {
        std::string declarations;
        int bigRows; // of 200 people of each gender
    };
    // The build's cap is 3 %, 6 rows of 200.
    const Case cases[] = {{"", 6}, {"cap\tsurname\t250\n", 50}, {"cap\tsurname\t500\n", 100}};
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto source = ParseSource("/src/Vietnamese.tsv", file(c.declarations), errors);
        ASSERT_TRUE(errors.empty()) << First(errors);
        BuildOptions options;
        options.rowsPerGender = 200;
        std::map<std::string, int> count;
        for (const auto& person : BuildPeople(source, options)) {
            ++count[person.gender + " " + person.surname];
            ++count[person.gender + " given " + person.givenName];
        }
        EXPECT_EQ(count["male Big"], c.bigRows) << c.declarations;
        EXPECT_EQ(count["female Big"], c.bigRows) << c.declarations;
        for (const auto& [what, rows] : count) {
            if (what.find(" given ") != std::string::npos) {
                EXPECT_LE(rows, 6) << c.declarations << what;
            }
        }
    }
}

TEST(GivenNameCap, AFilesOwnCapReplacesTheBuildsForItsGivenNamesOnly) {
    // One men's and one women's name of weight 600 beside forty of weight 10.
    const auto file = [](const std::string& declarations) {
        std::string text = declarations + std::string(kHeader) + "\n";
        text += "given\tmale\tBig\t600\tknowledge\ngiven\tfemale\tGrand\t600\tknowledge\n";
        for (int i = 0; i < 40; ++i) {
            const std::string capital(1, static_cast<char>('A' + i % 26));
            text += "given\tmale\t" + capital + "m" + Letter(i / 26) + "\t10\tknowledge\n";
            text += "given\tfemale\t" + capital + "f" + Letter(i / 26) + "\t10\tknowledge\n";
        }
        for (int i = 0; i < 120; ++i) {
            text += "surname\tany\tS" + Letter(i / 26) + Letter(i) + "\t\tknowledge\n";
        }
        return text;
    };
    struct Case {
        std::string declarations;
        int bigRows; // of 200 people of each gender
    };
    // The build's cap is 3 %, 6 rows of 200.
    const Case cases[] = {{"", 6}, {"cap\tgiven\t150\n", 30}, {"cap\tgiven\t400\n", 80}};
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto source = ParseSource("/src/Arabic.tsv", file(c.declarations), errors);
        ASSERT_TRUE(errors.empty()) << First(errors);
        BuildOptions options;
        options.rowsPerGender = 200;
        std::map<std::string, int> count;
        for (const auto& person : BuildPeople(source, options)) {
            ++count[person.givenName];
            ++count["surname " + person.surname];
        }
        EXPECT_EQ(count["Big"], c.bigRows) << c.declarations;
        EXPECT_EQ(count["Grand"], c.bigRows) << c.declarations;
        for (const auto& [what, rows] : count) {
            if (what.rfind("surname ", 0) == 0) {
                EXPECT_LE(rows, 12) << c.declarations << what << " (6 of each gender)";
            }
        }
    }
}

TEST(SurnameCap, ACommonSurnameKeepsItsShareWhereItsRowsOftenClash) {
    // Twelve given names, so few that the common surname's rows often meet a
    // given name and initial it already has: a clash must not cost the draw
    // its surname.
    std::string text = "cap\tsurname\t1000\n" + std::string(kHeader) + "\n";
    for (const auto* name : {"Anh", "Binh", "Cuong", "Dung", "Giang", "Hai", "Khoa", "Long", "Minh",
                             "Nam", "Phuc", "Quang"}) {
        text += "given\tunisex\t" + std::string(name) + "\t\tknowledge\n";
    }
    text += "surname\tany\tNguyen\t400\tknowledge\n";
    for (int i = 0; i < 60; ++i) {
        text += "surname\tany\tS" + Letter(i / 26) + Letter(i) + "\t10\tknowledge\n";
    }
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Vietnamese.tsv", text, errors);
    ASSERT_TRUE(errors.empty()) << First(errors);
    BuildOptions options;
    options.rowsPerGender = 100;
    options.capPerMille = 1000;
    std::map<std::string, int> nguyen;
    for (const auto& person : BuildPeople(source, options)) {
        nguyen[person.gender] += person.surname == "Nguyen";
    }
    // Its weight is 40 % of the whole; a draw of 100 strays by about 5.
    for (const std::string gender : {"male", "female"}) {
        EXPECT_GE(nguyen[gender], 30) << gender;
        EXPECT_LE(nguyen[gender], 50) << gender;
    }
}

// The people each gender's rows give a name of one kind (given name or
// surname), keyed "gender name", built from a Welsh file of `text`; false
// where the text does not parse.
bool CountRowsByName(const std::string& text, int rows, std::string Person::*kind,
                     std::map<std::string, int>& count) {
    std::vector<std::string> errors;
    const auto source = ParseSource("/src/Welsh.tsv", text, errors);
    if (!errors.empty()) {
        ADD_FAILURE() << First(errors);
        return false;
    }
    BuildOptions options;
    options.rowsPerGender = rows;
    options.capPerMille = 1000;
    for (const auto& person : BuildPeople(source, options)) {
        ++count[person.gender + " " + person.*kind];
    }
    return true;
}

// With "surnames<TAB>by-share" each surname takes its share of each gender's
// people to the row: one due 90.0 people gets 90, one due 1.5 gets 1 or 2,
// where a free draw of 300 strays by about ten from 90.
TEST(SurnamesByShare, EachSurnameTakesItsShareOfEachGendersPeopleToTheRow) {
    struct Case {
        std::string what;
        int rows;                                         // people per gender
        std::vector<std::pair<std::string, int>> weights; // surname, weight
    };
    const auto tail = [](int count, int weight) {
        std::vector<std::pair<std::string, int>> names;
        for (int i = 0; i < count; ++i) {
            names.push_back({"T" + Letter(i / 26) + Letter(i), weight});
        }
        return names;
    };
    auto head = std::vector<std::pair<std::string, int>>{{"Big", 300}, {"Mid", 100}};
    auto headAndTail = head;
    for (const auto& name : tail(120, 5)) {
        headAndTail.push_back(name);
    }
    const std::vector<Case> cases{
        {"a head and a tail of names due 1.5 rows each", 300, headAndTail},
        {"a tail of names due less than a row each", 200, tail(400, 1)},
        {"weights that do not divide the rows", 7, {{"Aa", 1}, {"Bb", 1}, {"Cc", 1}}},
    };
    for (const auto& c : cases) {
        std::string text = "surnames\tby-share\n" + std::string(kHeader) + "\n";
        // Given names of many first letters, so that distinct rows (given
        // name, initial, surname) never hold a common surname back.
        for (int i = 0; i < 40; ++i) {
            const char first = static_cast<char>('A' + i % 26);
            text += "given\tunisex\t" + std::string(1, first) + "n" + Letter(i / 26) +
                    "\t\tknowledge\n";
        }
        long total = 0;
        for (const auto& [name, weight] : c.weights) {
            text += "surname\tany\t" + name + "\t" + std::to_string(weight) + "\tknowledge\n";
            total += weight;
        }
        std::map<std::string, int> count;
        ASSERT_TRUE(CountRowsByName(text, c.rows, &Person::surname, count)) << c.what;
        for (const std::string gender : {"male", "female"}) {
            for (const auto& [name, weight] : c.weights) {
                const double due = static_cast<double>(c.rows) * weight / total;
                const int rows = count[gender + " " + name];
                EXPECT_GE(rows, static_cast<int>(std::floor(due)))
                    << c.what << ": " << gender << " " << name << " due " << due;
                EXPECT_LE(rows, static_cast<int>(std::ceil(due)))
                    << c.what << ": " << gender << " " << name << " due " << due;
            }
        }
    }
}

// Given names need no declaration: each takes its share of each gender's
// people to within a row, as a declared surname does, so that the commonest
// name of a generation stands on its share, where a free draw of 300 strays by
// about nine from a name due 90.
TEST(GivenNamesByShare, EachGivenNameTakesItsShareOfEachGendersPeopleToTheRow) {
    struct Case {
        std::string what;
        int rows;
        std::vector<std::pair<std::string, int>> weights; // given name, weight
    };
    // The tail's names start with every letter, so that the middle initials
    // of the head's rows are many, as a real list's are.
    std::vector<std::pair<std::string, int>> headAndTail{{"Big", 300}, {"Mid", 100}};
    for (int i = 0; i < 120; ++i) {
        headAndTail.push_back(
            {std::string(1, static_cast<char>('A' + i % 26)) + "t" + Letter(i / 26) + Letter(i / 3),
             5});
    }
    const std::vector<Case> cases{
        {"a head and a tail of names due 1.5 rows each", 300, headAndTail},
        {"weights that do not divide the rows", 7, {{"Aa", 1}, {"Bb", 1}, {"Cc", 1}}},
    };
    for (const auto& c : cases) {
        std::string text = std::string(kHeader) + "\n";
        long total = 0;
        for (const auto& [name, weight] : c.weights) {
            text += "given\tunisex\t" + name + "\t" + std::to_string(weight) + "\tknowledge\n";
            total += weight;
        }
        // Enough surnames that distinct rows (given name, initial, surname)
        // never hold a common given name back.
        for (int i = 0; i < 600; ++i) {
            text += "surname\tany\tS" + Letter(i / 26) + Letter(i % 26) + "\t\tknowledge\n";
        }
        std::map<std::string, int> count;
        ASSERT_TRUE(CountRowsByName(text, c.rows, &Person::givenName, count)) << c.what;
        for (const std::string gender : {"male", "female"}) {
            for (const auto& [name, weight] : c.weights) {
                const double due = static_cast<double>(c.rows) * weight / total;
                const int rows = count[gender + " " + name];
                // Within a row of its due: a try made again may hand one
                // row to the name the deck would deal last.
                EXPECT_GE(rows, static_cast<int>(std::floor(due)) - 1)
                    << c.what << ": " << gender << " " << name << " due " << due;
                EXPECT_LE(rows, static_cast<int>(std::ceil(due)) + 1)
                    << c.what << ": " << gender << " " << name << " due " << due;
            }
        }
    }
}

} // namespace
} // namespace quillbrook::names_data
