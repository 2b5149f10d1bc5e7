// Checks on the built database that each person reads as one real person of
// the categories with origin groups: every group holds its census share, and
// given names and surnames of different origins do not meet.

#include "Builder.h"
#include "Sources.h"
#include "Support.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <string>
#include <tuple>
#include <vector>

namespace quillbrook::names_data {
namespace {

using Row = testing::BuiltPerson;
using testing::Lines;

// The groups each category must have, with the share (in percent) that the
// census or survey figures cited in its notes give.
const std::map<std::string, std::map<std::string, double>>& RequiredShares() {
    static const std::map<std::string, std::map<std::string, double>> shares{
        {"American",
         {{"hispanic", 18.7},
          {"non-hispanic", 75.4},
          {"asian", 4.4},
          {"south-asian", 1.2},
          {"south-asian-muslim", 0.3}}},
        {"Arabic", {{"muslim", 96.0}, {"christian", 4.0}}},
        {"Australian",
         {{"british-irish", 86.1},
          {"chinese", 5.5},
          {"italian", 4.4},
          {"greek", 1.7},
          {"vietnamese", 1.3},
          {"lebanese", 1.0}}},
    };
    return shares;
}

class Origins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::string> errors;
        for (auto& source : testing::RepositorySources(errors)) {
            if (RequiredShares().count(source.category) > 0) {
                sources_[source.category] = std::move(source);
            }
        }
        for (auto& [category, people] : testing::ReadBuiltPeople(QB_NAMES_DATABASE)) {
            if (RequiredShares().count(category) > 0) {
                rows_[category] = std::move(people);
            }
        }
    }
    static void TearDownTestSuite() {
        sources_.clear();
        rows_.clear();
    }

    // The names of one kind listed for `group` (entries of that group only,
    // or with group "" the entries that serve every group).
    static std::set<std::string> Listed(const std::string& category, Kind kind,
                                        const std::string& group) {
        std::set<std::string> names;
        for (const auto& entry : sources_.at(category).entries) {
            if (entry.kind == kind && entry.group == group) {
                names.insert(entry.name);
            }
        }
        return names;
    }

    static std::map<std::string, CategorySource> sources_;
    static std::map<std::string, std::vector<Row>> rows_;
};

std::map<std::string, CategorySource> Origins::sources_;
std::map<std::string, std::vector<Row>> Origins::rows_;

TEST_F(Origins, EachCategoryDeclaresItsRequiredGroupsWithTheirCensusShares) {
    for (const auto& [category, shares] : RequiredShares()) {
        ASSERT_EQ(sources_.count(category), 1u) << category << ": no well-formed source";
        std::map<std::string, double> declared;
        for (const auto& group : sources_.at(category).groups) {
            declared[group.name] = group.sharePerMille / 10.0;
        }
        EXPECT_EQ(declared, shares) << category;
    }
}

// Builds each category again and finds the group of every row of the built
// file; the file's rows must be exactly the people the builder makes.
TEST_F(Origins, EachGroupHoldsItsShareOfTheBuiltRowsWithinThreePoints) {
    for (const auto& [category, shares] : RequiredShares()) {
        ASSERT_EQ(sources_.count(category), 1u) << category;
        ASSERT_FALSE(rows_[category].empty()) << category << ": no rows in " << QB_NAMES_DATABASE;
        // The build's own options, with the row count the file shows.
        BuildOptions options = testing::RepositoryBuildOptions();
        options.rowsPerGender =
            static_cast<int>(std::count_if(rows_[category].begin(), rows_[category].end(),
                                           [](const Row& row) { return row.gender == "male"; }));
        std::map<Row, std::string> originOf;
        for (const auto& person : BuildPeople(sources_.at(category), options)) {
            originOf[{person.gender, person.givenName, person.middleInitial, person.surname}] =
                person.origin;
        }
        std::map<std::string, std::map<std::string, int>> count; // gender -> group -> rows
        std::map<std::string, int> total;
        int unknown = 0;
        for (const auto& row : rows_[category]) {
            const auto it = originOf.find(row);
            if (it == originOf.end()) {
                ++unknown;
                continue;
            }
            ++count[row.gender][it->second];
            ++total[row.gender];
        }
        EXPECT_EQ(unknown, 0) << category << ": rows the builder does not make from the sources";
        EXPECT_EQ(originOf.size(), rows_[category].size()) << category;
        for (const std::string gender : {"male", "female"}) {
            for (const auto& [group, target] : shares) {
                const double measured = 100.0 * count[gender][group] / std::max(1, total[gender]);
                std::printf("%-10s %-6s %-13s target %5.1f %%  measured %5.1f %%\n",
                            category.c_str(), gender.c_str(), group.c_str(), target, measured);
                EXPECT_NEAR(measured, target, 3.0) << category << " " << gender << " " << group;
            }
        }
    }
}

// Every row can be made from one group's names (its own and those that serve
// every group): the given name, the surname and, what the check of given name
// and surname alone leaves open, a name with the initial.
TEST_F(Origins, EveryRowsGivenNameInitialAndSurnameComeFromOneGroup) {
    for (const auto& [category, shares] : RequiredShares()) {
        ASSERT_EQ(sources_.count(category), 1u) << category;
        const auto& source = sources_.at(category);
        std::vector<std::string> problems;
        for (const auto& row : rows_[category]) {
            bool fits = false;
            for (const auto& group : source.groups) {
                bool given = false;
                bool surname = false;
                bool initial = false;
                for (const auto& entry : source.entries) {
                    if (!entry.group.empty() && entry.group != group.name) {
                        continue;
                    }
                    const auto fits = [&](const std::string& gender) {
                        return entry.gender == Gender::Unisex || entry.gender == Gender::Any ||
                               GenderWord(entry.gender) == gender;
                    };
                    given = given || (entry.kind == Kind::Given && fits(row.gender) &&
                                      entry.name == row.given);
                    surname = surname || (entry.kind == Kind::Surname && fits(row.gender) &&
                                          entry.name == row.surname);
                    // A father's initial is a man's name of the group.
                    initial =
                        initial ||
                        (entry.kind != Kind::Surname &&
                         fits((source.initials == InitialsRule::Fathers) ? "male" : row.gender) &&
                         entry.name != row.given && InitialOf(entry.name) == row.initial);
                }
                fits = fits || (given && surname && initial);
            }
            if (!fits) {
                problems.push_back(category + " " + row.gender + ": " + row.given + " " +
                                   row.initial + " " + row.surname);
            }
        }
        EXPECT_TRUE(problems.empty()) << "names of different groups:" << Lines(problems);
    }
}

TEST_F(Origins, AmericansWithASpanishGivenNameMostlyCarryAHispanicSurname) {
    // Unmistakably Spanish given names, as a reader would pick them out.
    const std::set<std::string> spanish{
        "Jose",      "Juan",      "Carlos",    "Luis",      "Jesus",     "Miguel",  "Manuel",
        "Jorge",     "Francisco", "Alejandro", "Javier",    "Fernando",  "Eduardo", "Pedro",
        "Raul",      "Ramon",     "Guillermo", "Enrique",   "Alfredo",   "Arturo",  "Armando",
        "Gerardo",   "Joaquin",   "Santiago",  "Rigoberto", "Guadalupe", "Juana",   "Alejandra",
        "Yesenia",   "Araceli",   "Leticia",   "Marisol",   "Maribel",   "Lourdes", "Josefina",
        "Esmeralda", "Ximena",    "Graciela",  "Maricela",  "Rocio"};
    const auto hispanic = Listed("American", Kind::Surname, "hispanic");
    ASSERT_GT(hispanic.size(), 100u);
    for (const auto* name : {"Garcia", "Rodriguez", "Hernandez", "Lopez", "De La Cruz"}) {
        EXPECT_EQ(hispanic.count(name), 1u) << name << " must be a Hispanic surname";
    }
    int rows = 0;
    int coherent = 0;
    std::vector<std::string> others;
    for (const auto& row : rows_["American"]) {
        if (spanish.count(row.given) > 0) {
            ++rows;
            if (hispanic.count(row.surname) > 0) {
                ++coherent;
            } else {
                others.push_back(row.given + " " + row.initial + " " + row.surname);
            }
        }
    }
    std::printf("American: %d of %d rows with a Spanish given name carry a Hispanic surname\n",
                coherent, rows);
    ASSERT_GT(rows, 50);
    EXPECT_GE(coherent * 100, rows * 80) << Lines(others);
}

TEST_F(Origins, AmericansWithAnAsianSurnameCarryAGivenNameOfTheirHeritage) {
    // Surnames a reader takes for South Asian, South Asian Muslim and East or
    // Southeast Asian ones; each stands in its group's list only (Lee, English
    // as well as Korean and Chinese, is left out).
    const std::map<std::string, std::vector<std::string>> surnames{
        {"south-asian", {"Patel", "Singh", "Shah", "Kumar", "Sharma", "Gupta", "Reddy"}},
        {"south-asian-muslim", {"Khan", "Ali", "Ahmed", "Hussain", "Rahman", "Qureshi"}},
        {"asian",
         {"Nguyen", "Tran", "Pham", "Huynh", "Kim", "Park", "Choi", "Wong", "Chen", "Wang", "Zhang",
          "Liu"}}};
    // Given names that would not go with them: English ones from the baby-name
    // lists for the South Asians, Hindu ones for the Muslims.
    const std::map<std::string, std::set<std::string>> unfitting{
        {"south-asian", {"Clinton", "Michael", "Jennifer", "Kevin", "Muhammad", "Fatima"}},
        {"south-asian-muslim", {"Clinton", "Michael", "Jennifer", "Rajesh", "Priya", "Sanjay"}},
        {"asian", {"Clinton", "Rajesh", "Priya", "Muhammad", "Jose", "Maria"}}};
    for (const auto& [group, names] : surnames) {
        const auto listed = Listed("American", Kind::Surname, group);
        const auto given = Listed("American", Kind::Given, group);
        for (const auto& name : names) {
            EXPECT_EQ(listed.count(name), 1u) << name << " must be a surname of " << group;
            for (const auto* other : {"non-hispanic", "hispanic", ""}) {
                EXPECT_EQ(Listed("American", Kind::Surname, other).count(name), 0u)
                    << name << " is also a surname of \"" << other << "\"";
            }
        }
        for (const auto& name : unfitting.at(group)) {
            EXPECT_EQ(given.count(name), 0u) << name << " must not be a given name of " << group;
        }
        // Every surname the group alone lists, so that even the smallest group
        // (three people of each gender) shows enough rows to judge.
        std::set<std::string> surnameSet;
        for (const auto& name : listed) {
            bool elsewhere = false;
            for (const auto* other :
                 {"non-hispanic", "hispanic", "asian", "south-asian", "south-asian-muslim", ""}) {
                elsewhere = elsewhere || (other != group &&
                                          Listed("American", Kind::Surname, other).count(name));
            }
            if (!elsewhere) {
                surnameSet.insert(name);
            }
        }
        int rows = 0;
        std::vector<std::string> problems;
        for (const auto& row : rows_["American"]) {
            if (surnameSet.count(row.surname) > 0) {
                ++rows;
                if (given.count(row.given) == 0) {
                    problems.push_back(row.given + " " + row.initial + " " + row.surname);
                }
            }
        }
        std::printf("American %-18s: %d rows with one of its surnames\n", group.c_str(), rows);
        EXPECT_GE(rows, 3) << group << ": too few rows to judge";
        EXPECT_TRUE(problems.empty())
            << group << ": given names of another group:" << Lines(problems);
    }
}

TEST_F(Origins, NoArabWithAChristianOnlyNameCarriesAMuslimOnlyOne) {
    // Names that only one faith gives, as a reader would pick them out, and the
    // names the source lists for one faith only.
    auto muslimGiven = Listed("Arabic", Kind::Given, "muslim");
    for (const auto* name :
         {"Muhammad",  "Ahmad", "Ali",    "Umar",    "Uthman",  "Abdullah", "Abdulrahman",
          "Abdulaziz", "Hasan", "Husayn", "Mustafa", "Bilal",   "Hamza",    "Fatima",
          "Khadija",   "Aisha", "Zaynab", "Amina",   "Ruqayya", "Hafsa",    "Sumayya"}) {
        EXPECT_EQ(muslimGiven.count(name), 1u) << name << " must be listed as Muslim only";
        muslimGiven.insert(name);
    }
    auto christianGiven = Listed("Arabic", Kind::Given, "christian");
    for (const auto* name :
         {"Butrus", "Yuhanna", "Jurj", "Mikhail", "Sharbil", "Jirjis", "Tiriz"}) {
        EXPECT_EQ(christianGiven.count(name), 1u) << name << " must be listed as Christian only";
    }
    auto christianSurnames = Listed("Arabic", Kind::Surname, "christian");
    for (const auto* name :
         {"Khuri", "Maluf", "Fakhuri", "Saab", "Shammas", "Qassis", "Salibi", "Tadrus"}) {
        EXPECT_EQ(christianSurnames.count(name), 1u) << name << " must be listed as Christian";
    }
    auto muslimSurnames = Listed("Arabic", Kind::Surname, "muslim");
    for (const auto* name : {"al-Hashimi", "al-Husayni", "Abdullah", "al-Qahtani", "al-Sayyid"}) {
        EXPECT_EQ(muslimSurnames.count(name), 1u) << name << " must be listed as Muslim";
    }
    std::vector<std::string> problems;
    int christianRows = 0;
    for (const auto& row : rows_["Arabic"]) {
        if (christianSurnames.count(row.surname) > 0) {
            ++christianRows;
            if (muslimGiven.count(row.given) > 0) {
                problems.push_back(row.given + " " + row.initial + " " + row.surname);
            }
        }
        if (christianGiven.count(row.given) > 0 && muslimSurnames.count(row.surname) > 0) {
            problems.push_back(row.given + " " + row.initial + " " + row.surname);
        }
    }
    std::printf("Arabic: %d rows with a Christian-only surname\n", christianRows);
    EXPECT_GE(christianRows, 10) << "too few rows with a Christian-only surname to judge";
    EXPECT_TRUE(problems.empty()) << "names of two faiths:" << Lines(problems);
}

TEST_F(Origins, AustraliansWithAHeritageGivenNameCarryTheirGroupsSurname) {
    // Given names that only one heritage gives, as a reader would pick them out.
    const std::map<std::string, std::vector<std::string>> heritage{
        {"italian",
         {"Giuseppe", "Salvatore", "Domenico", "Vincenzo", "Giovanni", "Rocco", "Carmelo",
          "Giuseppina", "Concetta", "Antonietta", "Carmela", "Giulia"}},
        {"greek",
         {"Spiros", "Stavros", "Vasilis", "Kostas", "Yiannis", "Panagiotis", "Despina", "Voula",
          "Evangelia", "Fotini", "Panagiota"}},
        {"chinese", {"Wei", "Jun", "Hao", "Zhiwei", "Jiahao", "Mei", "Ying", "Xiaoli"}},
        {"vietnamese", {"Minh", "Tuan", "Hung", "Quang", "Khoa", "Linh", "Huong", "Trang", "Ngoc"}},
        {"lebanese", {"Charbel", "Elie", "Bechara", "Georgette", "Mireille", "Joelle"}},
    };
    int allRows = 0;
    for (const auto& [group, names] : heritage) {
        const auto surnames = Listed("Australian", Kind::Surname, group);
        ASSERT_GE(surnames.size(), 25u) << group;
        const std::set<std::string> given(names.begin(), names.end());
        int rows = 0;
        int coherent = 0;
        std::vector<std::string> others;
        for (const auto& row : rows_["Australian"]) {
            if (given.count(row.given) > 0) {
                ++rows;
                if (surnames.count(row.surname) > 0) {
                    ++coherent;
                } else {
                    others.push_back(row.given + " " + row.initial + " " + row.surname);
                }
            }
        }
        std::printf("Australian %-10s: %d of %d rows with a heritage given name carry a "
                    "surname of that heritage\n",
                    group.c_str(), coherent, rows);
        // A small group may show none of these names in a given build.
        EXPECT_GE(coherent * 100, rows * 80) << group << ":" << Lines(others);
        allRows += rows;
    }
    EXPECT_GE(allRows, 15) << "too few rows with a heritage given name to judge";
    // And the families of the other heritages are there at all: their commonest
    // surnames are listed for them, and every group's own surnames stand on
    // rows of the built file.
    const std::map<std::string, std::string> commonest{
        {"vietnamese", "Nguyen"}, {"greek", "Papadopoulos"}, {"italian", "Rossi"},
        {"chinese", "Chen"},      {"lebanese", "Khoury"},    {"british-irish", "Smith"}};
    for (const auto& [group, name] : commonest) {
        const auto surnames = Listed("Australian", Kind::Surname, group);
        EXPECT_EQ(surnames.count(name), 1u) << name << " must be a surname of " << group;
        const auto rows =
            std::count_if(rows_["Australian"].begin(), rows_["Australian"].end(),
                          [&](const Row& row) { return surnames.count(row.surname); });
        EXPECT_GE(rows, 10) << group << ": too few rows with one of its surnames";
    }
}

} // namespace
} // namespace quillbrook::names_data
