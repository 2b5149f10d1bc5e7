// Checks that names are drawn at their real frequencies: each list carries
// weights taken from counts or estimated from rankings (its notes say which),
// and no cap holds the commonest names of a list at one height, where the
// real commonest name stands well above the tenth.

#include "Support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::Lines;

// Categories (or a category's origin groups, "Category/group") whose lists
// are in order of use without weights, each with why: their rank weights give
// every list the same fall-off, which the cap may then flatten at the top.
const std::map<std::string, std::string>& RankedOnly() {
    static const std::map<std::string, std::string> categories{
        {"American/hispanic", "the SSA's counts do not tell Hispanic Americans' names apart"},
        {"American/asian", "the SSA's counts do not tell Asian Americans' names apart"},
        {"American/south-asian", "the SSA's counts do not tell South Asian Americans' names apart"},
        {"American/south-asian-muslim",
         "the SSA's counts do not tell South Asian Muslim Americans' names apart"},
        {"Arabic", "no count of names is published for the Arab world as a whole"},
        {"Australian/chinese", "no counts of Chinese Australians' names are published"},
        {"Australian/italian", "no counts of Italian Australians' names are published"},
        {"Australian/greek", "no counts of Greek Australians' names are published"},
        {"Australian/vietnamese", "no counts of Vietnamese Australians' names are published"},
        {"Australian/lebanese", "no counts of Lebanese Australians' names are published"},
        {"Eritrean", "Eritrea publishes no count of names and has held no census"},
        {"Greenlandish", "given names in order of use: Statistics Greenland publishes top tens, "
                         "not counts"},
    };
    return categories;
}

class Frequencies : public ::testing::Test {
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
    static std::map<std::string, CategorySource> sources_;
    static std::map<std::string, std::vector<testing::BuiltPerson>> rows_;
};

std::map<std::string, CategorySource> Frequencies::sources_;
std::map<std::string, std::vector<testing::BuiltPerson>> Frequencies::rows_;

TEST_F(Frequencies, EveryGivenNameAndSurnameListCarriesWeights) {
    std::vector<std::string> problems;
    for (const auto& [category, source] : sources_) {
        if (RankedOnly().count(category) > 0) {
            continue;
        }
        // (kind, gender, group) -> entries without a weight
        std::map<std::tuple<Kind, Gender, std::string>, int> unweighted;
        for (const auto& entry : source.entries) {
            if (entry.kind != Kind::Middle && !entry.weight) {
                ++unweighted[{entry.kind, entry.gender, entry.group}];
            }
        }
        for (const auto& [list, count] : unweighted) {
            const auto& [kind, gender, group] = list;
            if (RankedOnly().count(category + "/" + group) > 0) {
                continue;
            }
            problems.push_back(category + " " + std::string(KindWord(kind)) + " " +
                               std::string(GenderWord(gender)) +
                               (group.empty() ? "" : " (" + group + ")") + ": " +
                               std::to_string(count) + " names without a weight");
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// In a weighted list the cap is set at or above the commonest name's real
// share, so at most the commonest two reach it: a cap that more names reach
// holds them at one height, whatever their real shares.
TEST_F(Frequencies, NoCapHoldsTheCommonestNamesOfAWeightedListAtOneHeight) {
    std::vector<std::string> problems;
    int lists = 0;
    for (const auto& [category, source] : sources_) {
        if (RankedOnly().count(category) > 0) {
            continue;
        }
        for (const auto& gender : {"male", "female"}) {
            std::map<std::string, int> given;
            std::map<std::string, int> surnames;
            int rows = 0;
            for (const auto& row : rows_[category]) {
                if (row.gender == gender) {
                    ++given[row.given];
                    ++surnames[row.surname];
                    ++rows;
                }
            }
            ASSERT_GT(rows, 0) << category << " " << gender;
            for (const auto& [kind, counts, perMille] :
                 {std::tuple<std::string, const std::map<std::string, int>*, int>{
                      "given names", &given, source.givenCapPerMille},
                  {"surnames", &surnames, source.surnameCapPerMille}}) {
                ++lists;
                const int cap = rows * (perMille > 0 ? perMille : 30) / 1000;
                std::vector<int> heights;
                for (const auto& [name, count] : *counts) {
                    heights.push_back(count);
                }
                std::sort(heights.rbegin(), heights.rend());
                const auto atCap = std::count(heights.begin(), heights.end(), cap);
                const int tenth = heights.size() >= 10 ? heights[9] : 0;
                if (atCap > 2) {
                    problems.push_back(category + " " + gender + " " + kind + ": " +
                                       std::to_string(atCap) + " at the cap of " +
                                       std::to_string(cap) + ", the commonest on " +
                                       std::to_string(heights.front()) + " rows, the tenth on " +
                                       std::to_string(tenth));
                }
            }
        }
    }
    EXPECT_GT(lists, 0);
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

} // namespace
} // namespace quillbrook::names_data
