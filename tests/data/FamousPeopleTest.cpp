// The lists of well-known people whose full names the build refuses: their
// format, the lists in the repository, and the refusal itself.

#include "FamousPeople.h"

#include "RepeatedNames.h"
#include "Support.h"
#include "Text.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::FaultsOf;
using testing::Lines;
using testing::TempDir;
using testing::WriteAll;

const std::string kPath = "/src/famous/Croatian.tsv";
const std::string kOpening = "# heads of state and government; sports\ngiven\tsurname\twho\n";

TEST(FamousListFormat, ReadsEachPersonInFileOrderPastCommentsAndBlankLines) {
    std::vector<std::string> errors;
    const auto list = ParseFamousList(kPath,
                                      "# heads of state\n# sports: national team squads\n\n"
                                      "given\tsurname\twho\n"
                                      "Franjo\tTuđman\tPresident of Croatia 1990–1999\n \t \n"
                                      "# footballers\n"
                                      "Luka\tModrić\tfootballer\n"
                                      "Ana\tde la Cruz\tsinger\n",
                                      errors);
    EXPECT_TRUE(errors.empty()) << Lines(errors);
    EXPECT_EQ(list.category, "Croatian");
    ASSERT_EQ(list.people.size(), 3u);
    EXPECT_EQ(list.people[0].given, "Franjo");
    EXPECT_EQ(list.people[0].surname, "Tuđman");
    EXPECT_EQ(list.people[0].who, "President of Croatia 1990–1999");
    EXPECT_EQ(list.people[0].line, 5);
    EXPECT_EQ(list.people[1].line, 8);
    EXPECT_EQ(list.people[2].surname, "de la Cruz");
}

TEST(FamousListFormat, ReportsEachFaultWithItsExactMessage) {
    struct Case {
        std::string what;
        std::string path;
        std::string text;
        std::vector<std::string> errors; // after "<path>:"
    };
    const std::string ok = "Luka\tModrić\tfootballer\n";
    const std::vector<Case> cases{
        {"a byte order mark",
         kPath,
         "\xEF\xBB\xBF" + kOpening + ok,
         {"1: byte order mark at the start of the file"}},
        {"no line feed at the end",
         kPath,
         kOpening + "Luka\tModrić\tfootballer",
         {"0: the last line does not end with a line feed"}},
        {"a carriage return",
         kPath,
         kOpening + "Luka\tModrić\tfootballer\r\n",
         {"3: carriage return (line endings must be LF only)"}},
        {"bytes that are not UTF-8",
         kPath,
         kOpening + "Luka\tModri\xC4\tfootballer\n",
         {"3: not valid UTF-8"}},
        {"an unknown category",
         "/src/famous/Yugoslav.tsv",
         kOpening + ok,
         {"0: \"Yugoslav\" is not a NAME_SET value the program asks for"}},
        {"no comment before the header",
         kPath,
         "given\tsurname\twho\n" + ok,
         {"1: the list must open with comment lines that say where it came from"}},
        {"a header of the names files",
         kPath,
         "# sources\nkind\tgender\tname\n" + ok,
         {"2: the first line that is not a comment must be the header "
          "\"given<TAB>surname<TAB>who\""}},
        {"a field too few",
         kPath,
         kOpening + "Luka\tModrić\n",
         {"3: 2 fields, 3 expected (given<TAB>surname<TAB>who)"}},
        {"a field too many",
         kPath,
         kOpening + "Luka\tModrić\tfootballer\tRijeka\n",
         {"3: 4 fields, 3 expected (given<TAB>surname<TAB>who)"}},
        {"no given name",
         kPath,
         kOpening + "\tModrić\tfootballer\n",
         {"3: given name \"\": empty name"}},
        {"a surname with a digit",
         kPath,
         kOpening + "Luka\tModrić2\tfootballer\n",
         {"3: surname \"Modrić2\": digit"}},
        {"a decomposed letter",
         kPath,
         kOpening + "Luka\tModric\xCC\x81\tfootballer\n",
         {"3: surname \"Modric\xCC\x81\": combining mark (not NFC: use the precomposed letter)"}},
        {"no description",
         kPath,
         kOpening + "Luka\tModrić\t\n",
         {"3: no description of who the person is"}},
        {"a description of blanks only",
         kPath,
         kOpening + "Luka\tModrić\t   \n",
         {"3: no description of who the person is"}},
        {"a blank after the description",
         kPath,
         kOpening + "Luka\tModrić\tfootballer \n",
         {"3: blank at the start or end of the description"}},
        {"a control character in the description",
         kPath,
         kOpening + "Luka\tModrić\tfoot\x01"
                    "baller\n",
         {"3: a control, zero-width or bidi character in the description"}},
        {"a combining mark in the description",
         kPath,
         kOpening + "Luka\tModrić\tPresident of Croatia\xCC\x81\n",
         {"3: a combining mark in the description (write precomposed letters)"}},
        {"a person twice",
         kPath,
         kOpening + ok + "Ivan\tRakitić\tfootballer\n" + ok,
         {"5: \"Luka Modrić\" is already listed on line 3"}},
        {"no header", kPath, "# only comments\n\n", {"2: no header line"}},
        {"no person", kPath, kOpening, {"2: no person is listed"}},
        {"every fault of a run",
         kPath,
         kOpening + "Luka\tModrić\n" + "Luka\t\tfootballer\n",
         {"3: 2 fields, 3 expected (given<TAB>surname<TAB>who)", "4: surname \"\": empty name"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FaultsOf(ParseFamousList, c.path, c.text), c.errors) << c.what;
    }
}

// A description is shown as it is stored: every character that would make it
// read otherwise (a control, a zero-width character, a bidi embedding,
// override or isolate) is refused as U+0001 is, with the same message; the
// characters beside those ranges stand.
TEST(FamousListFormat, RefusesEveryInvisibleOrReorderingCharacterInTheDescription) {
    struct Case {
        char32_t c;
        const char* what;
    };
    const std::vector<Case> refused{
        {0x01, "start of heading"},
        {0x1F, "unit separator, the last C0 control"},
        {0x7F, "delete"},
        {0x80, "the first C1 control"},
        {0x9F, "the last C1 control"},
        {0x200B, "zero-width space"},
        {0xFEFF, "zero-width no-break space"},
        {0x202A, "left-to-right embedding"},
        {0x202B, "right-to-left embedding"},
        {0x202C, "pop directional formatting"},
        {0x202D, "left-to-right override"},
        {0x202E, "right-to-left override"},
        {0x2066, "left-to-right isolate"},
        {0x2067, "right-to-left isolate"},
        {0x2068, "first strong isolate"},
        {0x2069, "pop directional isolate"},
    };
    for (const auto& c : refused) {
        const std::string who = "President" + EncodeUtf8(c.c) + " of Croatia";
        EXPECT_EQ(FaultsOf(ParseFamousList, kPath, kOpening + "Franjo\tTuđman\t" + who + "\n"),
                  std::vector<std::string>{
                      "3: a control, zero-width or bidi character in the description"})
            << "U+" << std::hex << static_cast<unsigned>(c.c) << " (" << c.what << ")";
    }
    const std::vector<Case> accepted{
        {0x20, "blank"},
        {0xA0, "no-break space, after the C1 controls"},
        {0x2013, "en dash"},
        {0x202F, "narrow no-break space, after the bidi controls"},
        {0x2070, "superscript zero, after the isolates"},
    };
    for (const auto& c : accepted) {
        const std::string who = "President" + EncodeUtf8(c.c) + "of Croatia";
        EXPECT_EQ(FaultsOf(ParseFamousList, kPath, kOpening + "Franjo\tTuđman\t" + who + "\n"),
                  std::vector<std::string>{})
            << "U+" << std::hex << static_cast<unsigned>(c.c) << " (" << c.what << ")";
    }
}

TEST(FamousListFormat, AFolderOfListsReadsInNameOrderAndLeavesOutAFaultyFile) {
    TempDir dir;
    EXPECT_TRUE([&] {
        std::vector<std::string> errors;
        return ReadFamousDirectory(dir / "famous", errors).empty() && errors.empty();
    }()) << "a sources folder without famous people has no lists and no fault";

    std::filesystem::create_directory(dir / "famous");
    WriteAll(dir / "famous" / "Danish.tsv", kOpening + "Mette\tFrederiksen\tPrime Minister\n");
    WriteAll(dir / "famous" / "Croatian.tsv", kOpening + "Luka\tModrić\tfootballer\n");
    WriteAll(dir / "famous" / "German.tsv", kOpening + "Angela\tMerkel\n");
    WriteAll(dir / "famous" / "notes.md", "not a list\n");
    std::vector<std::string> errors;
    const auto lists = ReadFamousDirectory(dir / "famous", errors);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].category, "Croatian");
    EXPECT_EQ(lists[1].category, "Danish");
    EXPECT_EQ(errors,
              std::vector<std::string>{(dir / "famous" / "German.tsv").string() +
                                       ":3: 2 fields, 3 expected (given<TAB>surname<TAB>who)"});
    EXPECT_EQ(FullNamesOf(lists), (FullNames{{"Luka", "Modrić"}, {"Mette", "Frederiksen"}}));
}

// Six men's and six women's names, three middle names each and six
// surnames, weighted by rank: the
// first of each list is drawn about one time in four, so the first man's or
// woman's name with the first surname makes a few of 80 people.
CategorySource SmallCulture() {
    std::string text = "# fixture\n" + std::string(kHeader) + "\n";
    for (const std::string name : {"Dafydd", "Gareth", "Huw", "Ieuan", "Rhys", "Owain"}) {
        text += "given\tmale\t" + name + "\t\tknowledge\n";
    }
    for (const std::string name : {"Catrin", "Eleri", "Ffion", "Gwen", "Nia", "Siân"}) {
        text += "given\tfemale\t" + name + "\t\tknowledge\n";
    }
    // Middle names fit every given name, so six of each make enough people.
    for (const std::string name : {"Wyn", "Aled", "Emrys"}) {
        text += "middle\tmale\t" + name + "\t\tknowledge\n";
    }
    for (const std::string name : {"Mair", "Haf", "Lowri"}) {
        text += "middle\tfemale\t" + name + "\t\tknowledge\n";
    }
    for (const std::string name : {"Jones", "Davies", "Evans", "Thomas", "Roberts", "Hughes"}) {
        text += "surname\tany\t" + name + "\t\tknowledge\n";
    }
    std::vector<std::string> errors;
    auto source = ParseSource("Welsh.tsv", text, errors);
    EXPECT_TRUE(errors.empty()) << Lines(errors);
    return source;
}

// How many of `people` carry each (given name, surname).
std::map<std::pair<std::string, std::string>, int>
CountFullNames(const std::vector<Person>& people) {
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const auto& person : people) {
        ++counts[{person.givenName, person.surname}];
    }
    return counts;
}

TEST(RefusedFullNames, NoPersonCarriesOneAndBothNamesStillServeOthers) {
    const auto source = SmallCulture();
    BuildOptions options;
    options.rowsPerGender = 80;
    options.capPerMille = 1000;
    const FullNames famous{{"Dafydd", "Jones"}, {"Catrin", "Jones"}};

    const auto free = CountFullNames(BuildPeople(source, options));
    for (const auto& name : famous) {
        ASSERT_GT(free.count(name) ? free.at(name) : 0, 0)
            << name.first << " " << name.second << " comes out when nothing is refused";
    }

    options.refusedFullNames = famous;
    const auto people = BuildPeople(source, options);
    EXPECT_EQ(people.size(), 160u);
    const auto refused = CountFullNames(people);
    std::set<std::string> withJones;
    std::set<std::string> ofDafyddOrCatrin;
    for (const auto& [name, count] : refused) {
        EXPECT_EQ(famous.count(name), 0u) << name.first << " " << name.second << ": " << count;
        if (name.second == "Jones") {
            withJones.insert(name.first);
        }
        if (name.first == "Dafydd" || name.first == "Catrin") {
            ofDafyddOrCatrin.insert(name.second);
        }
    }
    EXPECT_GE(withJones.size(), 4u) << "Jones goes on with other given names";
    EXPECT_GE(ofDafyddOrCatrin.size(), 4u) << "Dafydd and Catrin go on with other surnames";

    const auto again = BuildPeople(source, options);
    EXPECT_TRUE(std::equal(people.begin(), people.end(), again.begin(), again.end(),
                           [](const Person& a, const Person& b) {
                               return a.givenName == b.givenName &&
                                      a.middleInitial == b.middleInitial &&
                                      a.surname == b.surname && a.gender == b.gender;
                           }))
        << "the same sources and refusals give the same people";
}

// A reading of the built rows finds the well-known names among them, and the
// build then refuses those: the person who carried one is drawn again, and
// every other row must stay as it was, or the reading would no longer be of
// the rows the file holds.
TEST(RefusedFullNames, RefusingANameChangesOnlyTheRowsThatCarriedIt) {
    const auto source = SmallCulture();
    BuildOptions options;
    options.rowsPerGender = 80;
    options.capPerMille = 1000;
    const auto before = BuildPeople(source, options);
    const auto key = [](const Person& person) {
        return person.gender + "\t" + person.givenName + "\t" + person.middleInitial + "\t" +
               person.surname;
    };
    // Refuse the full names of three rows spread over the draw, the first
    // one among the first rows drawn, where every later row could move.
    FullNames refused;
    for (const std::size_t row : {std::size_t{3}, std::size_t{40}, std::size_t{100}}) {
        refused.insert({before.at(row).givenName, before.at(row).surname});
    }
    std::multiset<std::string> kept;
    std::size_t carried = 0;
    for (const auto& person : before) {
        if (refused.count({person.givenName, person.surname}) != 0) {
            ++carried;
        } else {
            kept.insert(key(person));
        }
    }
    options.refusedFullNames = refused;
    const auto after = BuildPeople(source, options);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& person : after) {
        EXPECT_EQ(refused.count({person.givenName, person.surname}), 0u)
            << person.givenName << " " << person.surname;
        const auto found = kept.find(key(person));
        if (found != kept.end()) {
            kept.erase(found);
        }
    }
    // A person drawn again may take the given name the last row would have
    // had, or the very row a later draw would have made, which is then drawn
    // again in its turn; so each refused row may move two others, never the
    // draws after it wholesale.
    EXPECT_LE(kept.size(), 2 * carried) << "rows that carried no refused name changed";
}

TEST(RefusedFullNames, TheToolReadsTheFamousFolderAndFailsOnAFaultyList) {
    TempDir dir;
    std::string names = "# fixture\n" + std::string(kHeader) + "\n";
    for (int i = 0; i < 30; ++i) {
        const std::string suffix(1, static_cast<char>('a' + i % 26));
        const std::string stem = i < 26 ? "" : "x";
        names += "given\tmale\tMar" + stem + suffix + "\t\tknowledge\n";
        names += "given\tfemale\tLis" + stem + suffix + "\t\tknowledge\n";
        names += "surname\tany\tHol" + stem + suffix + "\t\tknowledge\n";
    }
    WriteAll(dir / "Welsh.tsv", names);
    std::filesystem::create_directory(dir / "famous");
    // Someone of another category: the refusal holds in every category.
    WriteAll(dir / "famous" / "Danish.tsv",
             kOpening + "Mara\tHola\tfootballer\nLisa\tHola\tsinger\n");
    const auto run = testing::RunTool(dir.path(), dir / "out.sqlite",
                                      {"--rows", "200", "--cap-per-mille", "200"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto people = testing::ReadBuiltPeople((dir / "out.sqlite").c_str());
    ASSERT_EQ(people.count("Welsh"), 1u);
    int hola = 0;
    for (const auto& person : people.at("Welsh")) {
        EXPECT_FALSE(person.surname == "Hola" && (person.given == "Mara" || person.given == "Lisa"))
            << person.given << " " << person.initial << " " << person.surname;
        hola += person.surname == "Hola" ? 1 : 0;
    }
    EXPECT_GT(hola, 0) << "the surname itself is not refused";

    WriteAll(dir / "famous" / "Danish.tsv", kOpening + "Mara\tHola\n");
    WriteAll(dir / "out.sqlite", "the previous build");
    const auto faulty = testing::RunTool(dir.path(), dir / "out.sqlite");
    EXPECT_EQ(faulty.exitCode, 1);
    EXPECT_NE(
        faulty.errors.find((dir / "famous" / "Danish.tsv").string() + ":3: 2 fields, 3 expected"),
        std::string::npos)
        << faulty.errors;
    EXPECT_EQ(testing::ReadBytes(dir / "out.sqlite"), "the previous build");
}

class RepositoryFamousLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lists_ = ReadFamousDirectory(
            std::filesystem::path(QB_NAMES_SOURCES) / std::string(kFamousFolder), errors_);
    }
    static std::vector<std::string> errors_;
    static std::vector<FamousList> lists_;
};

std::vector<std::string> RepositoryFamousLists::errors_;
std::vector<FamousList> RepositoryFamousLists::lists_;

TEST_F(RepositoryFamousLists, EveryListIsWellFormed) {
    EXPECT_TRUE(errors_.empty()) << Lines(errors_);
}

TEST_F(RepositoryFamousLists, EveryCategoryHasAList) {
    std::set<std::string> listed;
    for (const auto& list : lists_) {
        listed.insert(list.category);
    }
    EXPECT_EQ(listed, std::set<std::string>(KnownCategories().begin(), KnownCategories().end()));
}

// A hundred and fifty people hold each culture's heads of state and
// government, its ministers and religious leaders, its champions and
// laureates, its best known artists and its criminals. Three cultures have
// fewer whose full names a reader knows at once, and their notes say why:
// Greenland has about 56,000 people, Eritrea's public figures are few beyond
// its leaders, fighters and runners, and past the Chechen list's heads,
// commanders, champions and singers a name is known to a town, not a reader.
TEST_F(RepositoryFamousLists, EveryListNamesAHundredAndFiftyPeopleOrWhatItsCultureHas) {
    const std::map<std::string, std::size_t> smaller{
        {"Greenlandish", 100}, {"Eritrean", 100}, {"Chechen", 125}};
    std::vector<std::string> problems;
    for (const auto& list : lists_) {
        const auto it = smaller.find(list.category);
        const std::size_t floor = it == smaller.end() ? 150 : it->second;
        if (list.people.size() < floor) {
            problems.push_back(list.category + ": " + std::to_string(list.people.size()) +
                               ", at least " + std::to_string(floor));
        }
    }
    EXPECT_TRUE(problems.empty()) << "too few people:" << Lines(problems);
}

// A reader who knows a famous full name knows it whatever the category it is
// shown under, so no row of any category carries a name of any list.
TEST_F(RepositoryFamousLists, NoRowOfTheBuiltFileCarriesAListedFullName) {
    ASSERT_TRUE(errors_.empty()) << Lines(errors_);
    std::map<std::pair<std::string, std::string>, std::string> listed; // -> category and who
    for (const auto& list : lists_) {
        for (const auto& person : list.people) {
            listed.emplace(std::make_pair(person.given, person.surname),
                           list.category + ": " + person.who);
        }
    }
    const auto built = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    ASSERT_EQ(built.size(), KnownCategories().size()) << "cannot read " << QB_NAMES_DATABASE;
    std::vector<std::string> problems;
    for (const auto& [category, people] : built) {
        for (const auto& person : people) {
            const auto it = listed.find({person.given, person.surname});
            if (it != listed.end()) {
                problems.push_back(category + " " + person.gender + ": " + person.given + " " +
                                   person.initial + " " + person.surname + " (" + it->second + ")");
            }
        }
    }
    std::printf("%zu well-known full names refused\n", listed.size());
    EXPECT_TRUE(problems.empty()) << "rows that carry a well-known person's full name:"
                                  << Lines(problems);
}

// A reader knows a person's name in any letter case, with or without its
// accents, and in the spellings the name takes when it is written from
// another script; the rest of the name counts.
TEST(RecognitionKey, ReadsTheSpellingsOfOnePersonAsOneNameAndOtherNamesAsOthers) {
    struct Case {
        std::pair<std::string, std::string> listed;
        std::pair<std::string, std::string> drawn;
        bool same;
        const char* why;
    };
    const std::vector<Case> cases{
        {{"Walid", "al-Shahri"}, {"Waleed", "al-Shehri"}, true, "ee as i, Shehri as Shahri"},
        {{"Walid", "al-Shahri"}, {"Walid", "Al Shahri"}, true, "the article with a blank"},
        {{"Walid", "al-Shahri"}, {"Walid", "Shahri"}, true, "the article left out"},
        {{"Walid", "al-Shahri"}, {"Walid", "el-Shehri"}, true, "el- for al-"},
        {{"Mohammed", "Ali"}, {"Muhammad", "Ali"}, true, "Muhammad"},
        {{"Mohammed", "Ali"}, {"Mohamed", "Ali"}, true, "one m"},
        {{"Mohammed", "Ali"}, {"Mohammad", "Ali"}, true, "Mohammad"},
        {{"Yusuf", "Islam"}, {"Youssef", "Islam"}, true, "Youssef"},
        {{"Omar", "Sharif"}, {"Umar", "Sharif"}, true, "Umar"},
        {{"Carlos", "Chávez"}, {"Carlos", "Chavez"}, true, "accents"},
        {{"Ólafur", "Skúlason"}, {"Olafur", "Skulason"}, true, "accents on capitals"},
        {{"Luis", "Hernández"}, {"LUIS", "HERNANDEZ"}, true, "letter case"},
        {{"Jean-Paul", "Sartre"}, {"Jean Paul", "Sartre"}, true, "hyphen or blank"},
        {{"Eugene", "O'Neill"}, {"Eugene", "ONeill"}, true, "apostrophe"},
        {{"Woodrow", "Wilson"}, {"Thomas", "Wilson"}, false, "another given name"},
        {{"Lena", "Andersson"}, {"Lana", "Andersson"}, false, "another vowel is another name"},
        {{"Alicia", "Alonso"}, {"Alicia", "Onso"}, false, "Al- of a surname is no article"},
        {{"Vincent", "van Gogh"}, {"Vincent", "Gogh"}, false, "only the Arabic article goes"},
        {{"Mohammed", "Ali"}, {"Mohammed", "Alia"}, false, "a letter more"},
        {{"Richard", "Petty"}, {"Petty", "Richard"}, false, "the order of the names"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecognitionKey(c.listed.first, c.listed.second) ==
                      RecognitionKey(c.drawn.first, c.drawn.second),
                  c.same)
            << c.listed.first << " " << c.listed.second << " and " << c.drawn.first << " "
            << c.drawn.second << " (" << c.why << ")";
    }
}

// Every row of the table does work: its spelling is no key of its own form
// already, and takes that form's key. The table stays small enough to review
// by eye.
TEST(RecognitionKey, EveryTransliterationRowJoinsTwoSpellingsThatDifferOtherwise) {
    const auto& table = TransliterationTable();
    EXPECT_LE(table.size(), 16u);
    for (const auto& [spelling, form] : table) {
        EXPECT_NE(spelling, form);
        EXPECT_EQ(ComparisonKey(spelling), spelling) << spelling << " is written as a key";
        EXPECT_EQ(ComparisonKey(form), form) << form << " is written as a key";
        EXPECT_EQ(RecognitionKey(spelling, "Ali"), RecognitionKey(form, "Ali")) << spelling;
        EXPECT_EQ(RecognitionKey("Ali", spelling), RecognitionKey("Ali", form)) << spelling;
    }
}

TEST(OutsideListFormat, NamesItsSourceNotACategoryAndKeepsTheFormatsChecks) {
    const std::string path = "/src/outside/WordNet.tsv";
    const std::string text = kOpening + "Samuel\tJohnson\tEnglish writer (1709-1784)\n";
    std::vector<std::string> errors;
    const auto list = ParseOutsideList(path, text, errors);
    EXPECT_TRUE(errors.empty()) << Lines(errors);
    EXPECT_EQ(list.label, "outside/WordNet.tsv");
    ASSERT_EQ(list.people.size(), 1u);
    EXPECT_EQ(list.people[0].surname, "Johnson");

    EXPECT_EQ(
        FaultsOf(ParseFamousList, path, text),
        std::vector<std::string>{"0: \"WordNet\" is not a NAME_SET value the program asks for"})
        << "a hand list is still named after its category";
    EXPECT_EQ(FaultsOf(ParseOutsideList, path, kOpening + "Samuel\tJohnson\n"),
              std::vector<std::string>{"3: 2 fields, 3 expected (given<TAB>surname<TAB>who)"});
    EXPECT_EQ(FaultsOf(ParseOutsideList, path, "given\tsurname\twho\n" + std::string("A\tB\tc\n")),
              std::vector<std::string>{
                  "1: the list must open with comment lines that say where it came from"});

    TempDir dir;
    std::filesystem::create_directory(dir / "outside");
    WriteAll(dir / "outside" / "WordNet.tsv", text);
    WriteAll(dir / "outside" / "Broken.tsv", kOpening + "Samuel\n");
    errors.clear();
    const auto lists = ReadOutsideDirectory(dir / "outside", errors);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].category, "WordNet");
    EXPECT_EQ(errors,
              std::vector<std::string>{(dir / "outside" / "Broken.tsv").string() +
                                       ":3: 1 fields, 3 expected (given<TAB>surname<TAB>who)"});
}

TEST(RefusedFullNames, AnotherSpellingIsRefusedAndCountedForEachListThatHoldsIt) {
    const auto source = SmallCulture();
    BuildOptions options;
    options.rowsPerGender = 80;
    options.capPerMille = 1000;
    options.refusedFullNames.Add("DAFYDD", "Jónes", "famous/Welsh.tsv");
    options.refusedFullNames.Add("Dafyd", "al-Jones", "outside/Source.tsv");
    options.refusedFullNames.Add("Catrin", "Jones", "outside/Source.tsv");
    options.refusedFullNames.Add("Nobody", "Jones", "outside/Other.tsv");
    BuildReport report;
    const auto people = BuildPeople(source, options, &report);
    EXPECT_EQ(people.size(), 160u);
    for (const auto& person : people) {
        EXPECT_FALSE(person.surname == "Jones" &&
                     (person.givenName == "Dafydd" || person.givenName == "Catrin"))
            << person.givenName << " " << person.middleInitial << " " << person.surname;
    }
    const auto& counts = report.refusedByList;
    ASSERT_EQ(counts.count("famous/Welsh.tsv"), 1u);
    ASSERT_EQ(counts.count("outside/Source.tsv"), 1u);
    EXPECT_GT(counts.at("famous/Welsh.tsv"), 0);
    EXPECT_GT(counts.at("outside/Source.tsv"), counts.at("famous/Welsh.tsv"))
        << "Dafydd Jones counts for both lists, Catrin Jones for the outside one alone";
    EXPECT_EQ(counts.count("outside/Other.tsv"), 0u) << "a name never drawn refuses nothing";

    // Nothing else is refused: with the lists empty, both names come out.
    options.refusedFullNames = RefusedNames();
    const auto free = CountFullNames(BuildPeople(source, options));
    EXPECT_GT(free.count({"Dafydd", "Jones"}), 0u);
    EXPECT_GT(free.count({"Catrin", "Jones"}), 0u);
}

TEST(RefusedFullNames, TheToolReadsTheOutsideFolderAndSaysWhatEachListRefused) {
    TempDir dir;
    std::string names = "# fixture\n" + std::string(kHeader) + "\n";
    std::vector<std::string> surnames;
    for (int i = 0; i < 30; ++i) {
        const std::string suffix(1, static_cast<char>('a' + i % 26));
        const std::string stem = i < 26 ? "" : "x";
        names += "given\tmale\tMar" + stem + suffix + "\t\tknowledge\n";
        names += "given\tfemale\tLis" + stem + suffix + "\t\tknowledge\n";
        names += "surname\tany\tHol" + stem + suffix + "\t\tknowledge\n";
        surnames.push_back("Hol" + stem + suffix);
    }
    WriteAll(dir / "Welsh.tsv", names);
    // Mara, the commonest man's name, with every surname: about one draw of
    // men in fourteen is refused, a few dozen in all. The outside list holds
    // the same names in capitals, and Lisa with every surname too.
    std::string danish = kOpening;
    std::string outside = kOpening;
    for (const auto& surname : surnames) {
        danish += "Mara\t" + surname + "\tfootballer\n";
        outside += "MARA\t" + surname + "\tthe footballer again\n";
        outside += "Lisa\t" + surname + "\tsinger\n";
    }
    outside += "Nobody\tHola\tnever drawn\n";
    std::filesystem::create_directory(dir / "famous");
    WriteAll(dir / "famous" / "Danish.tsv", danish);
    std::filesystem::create_directory(dir / "outside");
    WriteAll(dir / "outside" / "Source.tsv", outside);
    const auto run = testing::RunTool(dir.path(), dir / "out.sqlite",
                                      {"--rows", "200", "--cap-per-mille", "200"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int women = 0;
    const auto built = testing::ReadBuiltPeople((dir / "out.sqlite").c_str());
    for (const auto& person : built.at("Welsh")) {
        EXPECT_NE(person.given, "Mara")
            << person.given << " " << person.initial << " " << person.surname;
        EXPECT_NE(person.given, "Lisa")
            << person.given << " " << person.initial << " " << person.surname;
        women += person.gender == "female";
    }
    EXPECT_EQ(women, 200) << "the other names fill the rows";
    // "<list>: N drawn people refused, of M listed", hand lists first.
    const std::regex line(
        R"(famous/Danish\.tsv: ([0-9]+) drawn (person|people) refused, of 30 listed\n)"
        R"(outside/Source\.tsv: ([0-9]+) drawn (person|people) refused, of 61 listed\n)");
    std::smatch match;
    const auto lines = run.output.substr(run.output.find('\n') + 1);
    ASSERT_TRUE(std::regex_match(lines, match, line)) << run.output;
    const long famous = std::stol(match[1]);
    const long fromOutside = std::stol(match[3]);
    EXPECT_GE(famous, 5) << "Mara is about one man's draw in fourteen of over 200";
    EXPECT_GT(fromOutside, famous) << "Mara counts for both lists, Lisa for the outside one";
}

// The well-known people that lists from outside name, which no one here
// wrote: every list is well formed, and WordNet's is there in full.
class RepositoryOutsideLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::filesystem::path sources(QB_NAMES_SOURCES);
        famous_ = ReadFamousDirectory(sources / std::string(kFamousFolder), errors_);
        outside_ = ReadOutsideDirectory(sources / std::string(kOutsideFolder), errors_);
    }
    static std::vector<std::string> errors_;
    static std::vector<FamousList> famous_;
    static std::vector<FamousList> outside_;
};

std::vector<std::string> RepositoryOutsideLists::errors_;
std::vector<FamousList> RepositoryOutsideLists::famous_;
std::vector<FamousList> RepositoryOutsideLists::outside_;

TEST_F(RepositoryOutsideLists, EveryListIsWellFormedAndWordNetsHoldsItsPeople) {
    EXPECT_TRUE(errors_.empty()) << Lines(errors_);
    const auto wordnet = std::find_if(outside_.begin(), outside_.end(),
                                      [](const FamousList& l) { return l.category == "WordNet"; });
    ASSERT_NE(wordnet, outside_.end());
    EXPECT_GE(wordnet->people.size(), 2500u);
    FullNames names;
    for (const auto& person : wordnet->people) {
        names.emplace(person.given, person.surname);
    }
    for (const std::pair<std::string, std::string>& person :
         {std::pair<std::string, std::string>{"Samuel", "Johnson"},
          {"Thomas", "Hardy"},
          {"Kenneth", "Clark"},
          {"Woodrow", "Wilson"},
          {"Charles", "de Gaulle"}}) {
        EXPECT_EQ(names.count(person), 1u) << person.first << " " << person.second;
    }
    EXPECT_EQ(names.count({"Thomas", "Wilson"}), 0u) << "Thomas Woodrow Wilson's first and last";
}

// A reader who knows a name knows it in any spelling and under any category:
// no row carries, after folding, a full name of any list, hand or outside.
TEST_F(RepositoryOutsideLists, NoRowOfTheBuiltFileReadsAsAFullNameOfAnyList) {
    ASSERT_TRUE(errors_.empty()) << Lines(errors_);
    std::map<std::string, std::string> listed; // key -> list and who
    for (const auto* lists : {&famous_, &outside_}) {
        for (const auto& list : *lists) {
            for (const auto& person : list.people) {
                listed.emplace(RecognitionKey(person.given, person.surname),
                               list.label + ": " + person.given + " " + person.surname + ", " +
                                   person.who);
            }
        }
    }
    const auto built = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    ASSERT_EQ(built.size(), KnownCategories().size()) << "cannot read " << QB_NAMES_DATABASE;
    std::vector<std::string> problems;
    for (const auto& [category, people] : built) {
        for (const auto& person : people) {
            const auto it = listed.find(RecognitionKey(person.given, person.surname));
            if (it != listed.end()) {
                problems.push_back(category + " " + person.gender + ": " + person.given + " " +
                                   person.initial + " " + person.surname + " (" + it->second + ")");
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << "rows read as a well-known person's full name:"
                                  << Lines(problems);
}

// The names a review of drawn names (blind, or a reading of every row of a
// category) took for famous people, each in the category it came out of, and
// the given names it found wrong for their category: each famous one is in a
// list, and none is in the built file, in any spelling the key folds.
TEST_F(RepositoryOutsideLists, NoRowCarriesANameTheReviewFoundFamousOrWrong) {
    struct Found {
        std::string category;
        std::string given;   // empty: the surname alone, found wrong for the category
        std::string surname; // empty: the given name alone, for that gender
        std::string gender;
    };
    const std::vector<Found> found{
        {"American", "Richard", "Petty", ""},       {"American", "David", "Davis", ""},
        {"American", "Miguel", "Herrera", ""},      {"Arabic", "Walid", "al-Shahri", ""},
        {"Arabic", "Waleed", "al-Shehri", ""},      {"Eritrean", "Mohammed", "Ali", ""},
        {"French", "David", "Duval", ""},           {"French", "Colette", "Besson", ""},
        {"Greenlandish", "Michael", "Poulsen", ""}, {"Hispanic", "Luis", "Hernández", ""},
        {"Icelandic", "Ólafur", "Skúlason", ""},    {"Icelandic", "Ingibjörg", "Gísladóttir", ""},
        {"Japanese", "Akira", "Suzuki", ""},        {"Scottish", "Kenneth", "Clark", ""},
        {"Swedish", "Lena", "Andersson", ""},       {"Welsh", "Robert", "Smith", ""},
        {"Russian", "Lavrenty", "", "male"},        {"Russian", "Agata", "", "female"},
        {"Slovenian", "Liljana", "", "female"},     {"Chechen", "Emin", "", "male"},
        {"Japanese", "Mizuki", "", "male"},         {"Japanese", "Hanako", "", "female"},
        {"Hungarian", "Tekla", "", "female"},       {"Russian", "Vladimir", "Solovyov", ""},
        {"Russian", "Dmitry", "Bykov", ""},         {"Russian", "Tatyana", "Samoylova", ""},
        {"Japanese", "Makoto", "Kobayashi", ""},    {"Japanese", "Sachiko", "Kobayashi", ""},
        {"Czech", "Josef", "Dvořák", ""},           {"Czech", "Marie", "Benešová", ""},
        {"Italian", "Vittorio", "Sgarbi", ""},      {"Italian", "Giovanni", "Versace", ""},
        {"German", "Dirk", "Müller", ""},           {"German", "Olaf", "Schubert", ""},
        {"Polish", "Maria", "Dąbrowska", ""},       {"Polish", "Andrzej", "Grabowski", ""},
        {"Russian", "Vasily", "Zaytsev", ""},       {"Japanese", "Taro", "Okamoto", ""},
        {"Czech", "Tomáš", "Dvořák", ""},           {"Italian", "Luigi", "Proietti", ""},
        {"Vietnamese", "Quang", "Lê", ""},          {"Vietnamese", "Tuấn", "Vũ", ""},
        {"Vietnamese", "Tùng", "Dương", ""},        {"Greenlandish", "Niels", "Egede", ""},
        {"Eritrean", "Girmay", "Negash", ""},       {"Welsh", "Darren", "Jones", ""},
        {"Welsh", "David", "Davies", ""},           {"Welsh", "Richard", "Williams", ""},
        {"Hungarian", "Sándor", "Fazekas", ""},     {"Russian", "Mikhail", "Osokin", ""},
        {"Norwegian", "Hans", "Dahl", ""},          {"French", "Jacques", "Simonet", ""},
        {"Hispanic", "Fernando", "Sanz", ""},       {"Italian", "", "De Angelo", ""},
        {"Hungarian", "László", "Bódi", ""},        {"American", "Elizabeth", "Cochran", ""},
        {"Welsh", "Catherine", "Jones", ""},
    };
    // Each famous one is listed, so that it stays out whatever the draws.
    RefusedNames refused;
    refused.AddLists(famous_);
    refused.AddLists(outside_);
    for (const auto& f : found) {
        EXPECT_TRUE(f.given.empty() || f.surname.empty() ||
                    refused.Holders(f.given, f.surname) != nullptr)
            << f.given << " " << f.surname << " is in no list";
    }
    const auto built = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    ASSERT_EQ(built.size(), KnownCategories().size()) << "cannot read " << QB_NAMES_DATABASE;
    for (const auto& f : found) {
        int rows = 0;
        for (const auto& person : built.at(f.category)) {
            rows += f.given.empty()     ? person.surname == f.surname
                    : f.surname.empty() ? (person.gender == f.gender && person.given == f.given)
                                        : RecognitionKey(person.given, person.surname) ==
                                              RecognitionKey(f.given, f.surname);
        }
        EXPECT_EQ(rows, 0) << f.category << ": " << f.given << " " << f.surname << " " << f.gender;
    }
}

} // namespace
} // namespace quillbrook::names_data
