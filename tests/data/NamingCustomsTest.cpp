// Checks on the built database for two customs the sources declare: a middle
// initial that stands for the father's name, and surnames far more common
// than the build's cap, which keep their real shares.

#include "Builder.h"
#include "Sources.h"
#include "Support.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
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

class NamingCustoms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::string> errors;
        for (auto& source : testing::RepositorySources(errors)) {
            sources_[source.category] = std::move(source);
        }
        rows_ = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    }
    static void TearDownTestSuite() {
        sources_.clear();
        rows_.clear();
    }

    static int MenOf(const std::string& category) {
        return static_cast<int>(std::count_if(rows_[category].begin(), rows_[category].end(),
                                              [](const Row& row) { return row.gender == "male"; }));
    }

    static std::map<std::string, CategorySource> sources_;
    static std::map<std::string, std::vector<Row>> rows_;
};

std::map<std::string, CategorySource> NamingCustoms::sources_;
std::map<std::string, std::vector<Row>> NamingCustoms::rows_;

// Where the name between given name and surname is by custom the father's
// (Russian and Chechen patronymics, the Arab and Eritrean father's name), where
// it comes from the names people of the culture take as second names, a list
// of its own (the Vietnamese Văn, Thị, Đức; the Polish Maria and Jan, the
// Swedish Maria and Erik, the second half of a Hispanic José Luis, the Icelandic
// Þór and Ósk, the Persian Reza of Mohammad Reza), and where it is another given
// name: the Brazilian middle name is a second given name or a mother's surname
// drawn from the same names.
const std::map<std::string, InitialsRule>& InitialsRules() {
    using enum InitialsRule;
    static const std::map<std::string, InitialsRule> categories{
        {"Russian", Fathers},       {"Chechen", Fathers},       {"Arabic", Fathers},
        {"Eritrean", Fathers},      {"Icelandic", MiddleNames}, {"Hispanic", MiddleNames},
        {"Brazilian", MiddleNames}, {"Persian", MiddleNames},   {"Vietnamese", MiddleNames},
        {"Polish", MiddleNames},    {"Greenlandish", OwnNames}, {"Dutch", MiddleNames},
        {"Swedish", MiddleNames},   {"Norwegian", MiddleNames}, {"Italian", MiddleNames},
        {"Hungarian", MiddleNames}, {"Scottish", MiddleNames},  {"Welsh", MiddleNames},
        {"Danish", MiddleNames},    {"Finnish", MiddleNames},   {"German", MiddleNames}};
    return categories;
}

TEST_F(NamingCustoms, TheMiddleInitialStandsForWhatTheCultureSays) {
    for (const auto& [category, rule] : InitialsRules()) {
        ASSERT_EQ(sources_.count(category), 1u) << category;
        EXPECT_EQ(sources_.at(category).initials, rule) << category;
    }
}

// Where a culture's second names are names of their own (Dutch baptismal
// names: Johannes, Maria, Cornelis; the Vietnamese Văn and Thị), the initials
// fall by letter as the middle list's weights say: no letter that no second
// name starts with (no Dutch Q. from a Quinten), and each letter in its
// share. The list's share of a letter is what the builder draws from: each
// group's middle names and those of every group, each subgroup scaled to its
// count, the groups in their shares.
TEST_F(NamingCustoms, MiddleListInitialsFallByLetterAsTheSecondNamesPeopleTakeDo) {
    int checked = 0;
    for (const auto& [category, source] : sources_) {
        if (source.initials != InitialsRule::MiddleNames) {
            continue;
        }
        ++checked;
        std::vector<std::pair<std::string, double>> groups; // name, share
        for (const auto& group : source.groups) {
            groups.emplace_back(group.name, group.sharePerMille / 1000.0);
        }
        if (groups.empty()) {
            groups.emplace_back("", 1.0);
        }
        for (const auto gender : {Gender::Male, Gender::Female}) {
            std::map<std::string, double> expected; // initial -> share
            for (const auto& [group, share] : groups) {
                std::vector<std::vector<const Entry*>> subgroups;
                for (const auto& serving : group.empty() ? std::vector<std::string>{""}
                                                         : std::vector<std::string>{group, ""}) {
                    for (const auto kind : {gender, Gender::Unisex}) {
                        subgroups.emplace_back();
                        for (const auto& entry : source.entries) {
                            if (entry.kind == Kind::Middle && entry.gender == kind &&
                                entry.group == serving) {
                                subgroups.back().push_back(&entry);
                            }
                        }
                    }
                }
                std::size_t names = 0;
                for (const auto& subgroup : subgroups) {
                    names += subgroup.size();
                }
                // Each subgroup's weights as the builder takes them: its own, or
                // by rank where it has none, scaled to add up to its size.
                for (const auto& subgroup : subgroups) {
                    const auto weights = GroupWeights(subgroup, BuildOptions{}.rankOffset);
                    for (std::size_t i = 0; i < subgroup.size(); ++i) {
                        expected[InitialOf(subgroup[i]->name).value_or("?")] +=
                            share * weights[i] / static_cast<double>(names);
                    }
                }
            }
            const std::string word(GenderWord(gender));
            std::map<std::string, double> built;
            int rows = 0;
            for (const auto& row : rows_[category]) {
                if (row.gender == word) {
                    built[row.initial] += 1.0;
                    ++rows;
                }
            }
            ASSERT_GT(rows, 0) << category << " " << word;
            std::set<std::string> letters;
            for (const auto& [letter, part] : expected) {
                letters.insert(letter);
            }
            std::string strangers;
            for (auto& [letter, count] : built) {
                count /= rows;
                if (letters.insert(letter).second) {
                    strangers += " " + letter;
                }
            }
            double distance = 0.0;
            for (const auto& letter : letters) {
                distance += std::abs(built[letter] - expected[letter]) / 2.0;
            }
            std::printf("%-11s %-6s initials against the second names' letters: total variation "
                        "%.3f\n",
                        category.c_str(), word.c_str(), distance);
            EXPECT_TRUE(strangers.empty())
                << category << " " << word << ": initials no second name gives:" << strangers;
            // A draw of 1,000 from about fifteen letters strays by 0.03 to 0.05.
            // Vietnamese women: no two rows are the same person, and Nguyễn Thị
            // with the hundred-odd given names makes only that many women, where
            // the weights ask for twice as many (38 % Nguyễn, 55 % T.); the other
            // surnames cannot make up all of it, so T. falls to about 40 %.
            const double most = category == "Vietnamese" && gender == Gender::Female ? 0.20 : 0.08;
            EXPECT_LT(distance, most) << category << " " << word;
        }
    }
    EXPECT_GE(checked, 2) << "Vietnamese and Dutch take their initials from their middle lists";
}

// Most Vietnamese men carry Văn and most women Thị as their middle name; a
// draw that mixed in given names would bury both.
TEST_F(NamingCustoms, VietnameseMiddleInitialsFollowTheCommonestMiddleNames) {
    const struct {
        std::string gender;
        std::string initial;
        double atLeast;
    } cases[] = {{"male", "V.", 0.20}, {"female", "T.", 0.30}};
    for (const auto& c : cases) {
        int rows = 0;
        int with = 0;
        for (const auto& row : rows_["Vietnamese"]) {
            if (row.gender == c.gender) {
                ++rows;
                with += row.initial == c.initial ? 1 : 0;
            }
        }
        ASSERT_GT(rows, 0) << c.gender;
        EXPECT_GE(static_cast<double>(with) / rows, c.atLeast) << c.gender << " " << c.initial;
    }
}

// A Vietnamese name shown as given name, initial and surname reads as family
// name, middle name and given name: three syllables (Nguyễn Văn Minh, "Minh V.
// Nguyễn"). A two-syllable given name already holds a middle name (Mỹ Linh is
// Mỹ and Linh), so an initial beside it makes a fourth syllable, which is
// usual only as the women's Thị (Nguyễn Thị Thu Thủy); "Mỹ Linh M. Phan" is not.
TEST_F(NamingCustoms, AVietnameseNameTakesAFourthSyllableOnlyAsAWomansThi) {
    std::vector<std::string> problems;
    int rows = 0;
    for (const auto& row : rows_["Vietnamese"]) {
        ++rows;
        const auto syllables = 1 + std::count(row.given.begin(), row.given.end(), ' ');
        const bool thiBeforeTwo = syllables == 2 && row.gender == "female" && row.initial == "T.";
        if (syllables > 1 && !thiBeforeTwo) {
            problems.push_back(row.gender + " " + row.given + " " + row.initial + " " +
                               row.surname);
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(problems.empty()) << problems.size() << " rows of four syllables or more:"
                                  << testing::Lines(problems, 10);
}

// Each woman's initial is that of a man's name of her own group, and the
// women's initials fall as the men's do; a women's name list starts with other
// letters than a men's (Russian A, E, O, T against A, D, S, I, V), which the
// women's initials showed before they were their fathers'.
TEST_F(NamingCustoms, AWomansInitialIsThatOfAMansNameOfHerGroup) {
    for (const auto& [category, rule] : InitialsRules()) {
        if (rule != InitialsRule::Fathers) {
            continue;
        }
        const auto& source = sources_.at(category);
        ASSERT_FALSE(rows_[category].empty()) << category << ": no rows in " << QB_NAMES_DATABASE;
        BuildOptions options = testing::RepositoryBuildOptions();
        options.rowsPerGender = MenOf(category);
        std::map<Row, std::string> originOf;
        for (const auto& person : BuildPeople(source, options)) {
            originOf[{person.gender, person.givenName, person.middleInitial, person.surname}] =
                person.origin;
        }
        std::map<std::string, std::set<std::string>> mensInitials; // group -> initials
        for (const auto& entry : source.entries) {
            if (entry.kind != Kind::Surname &&
                (entry.gender == Gender::Male || entry.gender == Gender::Unisex)) {
                mensInitials[entry.group].insert(InitialOf(entry.name).value_or("?"));
            }
        }
        std::map<std::string, std::map<std::string, double>> share; // gender -> initial -> share
        std::vector<std::string> problems;
        for (const auto& row : rows_[category]) {
            share[row.gender][row.initial] += 1.0 / options.rowsPerGender;
            const auto it = originOf.find(row);
            ASSERT_NE(it, originOf.end()) << category << ": a row the builder does not make";
            if (row.gender == "female" && mensInitials[""].count(row.initial) == 0 &&
                mensInitials[it->second].count(row.initial) == 0) {
                problems.push_back(row.given + " " + row.initial + " " + row.surname +
                                   (it->second.empty() ? "" : " (" + it->second + ")"));
            }
        }
        std::string listing;
        for (std::size_t i = 0; i < problems.size() && i < 30; ++i) {
            listing += "\n  " + problems[i];
        }
        EXPECT_TRUE(problems.empty()) << category << ": " << problems.size()
                                      << " initials of no man's name of the group:" << listing;
        std::set<std::string> letters;
        for (const auto& [gender, initials] : share) {
            for (const auto& [initial, part] : initials) {
                letters.insert(initial);
            }
        }
        double distance = 0.0; // total variation: half the summed differences
        for (const auto& letter : letters) {
            distance += std::abs(share["male"][letter] - share["female"][letter]) / 2.0;
        }
        std::printf("%-9s women's initials against men's: total variation %.2f\n", category.c_str(),
                    distance);
        EXPECT_LT(distance, 0.15) << category;
    }
}

// The real shares of the most common surnames, in percent, from the figures
// the notes cite: for Vietnamese the commonly cited shares of the Vietnamese
// name studies, for Chinese the 2010 count by surname that the National Bureau
// of Statistics published.
struct SurnameShare {
    std::string category;
    std::string surname;
    double percent;
};
const std::vector<SurnameShare>& RealShares() {
    static const std::vector<SurnameShare> shares{
        {"Vietnamese", "Nguyễn", 38.0}, {"Vietnamese", "Trần", 11.0}, {"Vietnamese", "Lê", 9.5},
        {"Vietnamese", "Phạm", 7.0},    {"Vietnamese", "Phan", 4.5},  {"Chinese", "Wang", 7.10},
        {"Chinese", "Li", 6.96},        {"Chinese", "Zhang", 6.42},   {"Chinese", "Liu", 5.16},
        {"Chinese", "Chen", 4.26}};
    return shares;
}

// Each share within four standard errors of a draw of the file's row count
// (about 6 points for Nguyễn, 3 for Wang), and at least one point.
TEST_F(NamingCustoms, TheMostCommonSurnamesHoldTheirRealShares) {
    for (const auto& real : RealShares()) {
        const int n = MenOf(real.category);
        ASSERT_GT(n, 0) << real.category;
        const double p = real.percent / 100.0;
        const double tolerance = std::max(1.0, 400.0 * std::sqrt(p * (1.0 - p) / n));
        for (const std::string gender : {"male", "female"}) {
            const auto rows = std::count_if(
                rows_[real.category].begin(), rows_[real.category].end(), [&](const Row& row) {
                    return row.gender == gender && row.surname == real.surname;
                });
            const double measured = 100.0 * static_cast<double>(rows) / n;
            std::printf("%-10s %-6s %-7s real %5.2f %%  built %5.1f %%\n", real.category.c_str(),
                        gender.c_str(), real.surname.c_str(), real.percent, measured);
            EXPECT_NEAR(measured, real.percent, tolerance)
                << real.category << " " << gender << " " << real.surname;
        }
    }
}

TEST_F(NamingCustoms, FourteenClanNamesCoverMostVietnamese) {
    // Nguyễn, Trần, Lê, Phạm, Hoàng/Huỳnh, Phan, Vũ/Võ, Đặng, Bùi, Đỗ, Hồ, Ngô,
    // Dương, Lý: about 88.6 % of the people.
    const std::set<std::string> common{"Nguyễn", "Trần", "Lê",    "Phạm", "Hoàng", "Huỳnh",
                                       "Phan",   "Vũ",   "Võ",    "Đặng", "Bùi",   "Đỗ",
                                       "Hồ",     "Ngô",  "Dương", "Lý"};
    const int n = MenOf("Vietnamese");
    ASSERT_GT(n, 0);
    for (const std::string gender : {"male", "female"}) {
        const auto rows = std::count_if(
            rows_["Vietnamese"].begin(), rows_["Vietnamese"].end(),
            [&](const Row& row) { return row.gender == gender && common.count(row.surname) > 0; });
        std::printf("Vietnamese %-6s: the fourteen common clan names on %.1f %% of the rows\n",
                    gender.c_str(), 100.0 * static_cast<double>(rows) / n);
        EXPECT_GE(rows * 100, n * 84L) << gender;
        EXPECT_LE(rows * 100, n * 93L) << gender;
    }
}

} // namespace
} // namespace quillbrook::names_data
