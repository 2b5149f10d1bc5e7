// Checks that names are drawn at their real frequencies: each list carries
// weights taken from counts or estimated from rankings (its notes say which),
// and no cap holds the commonest names of a list at one height, where the
// real commonest name stands well above the tenth.

#include "Support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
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

// The surnames of a category as a published count of its people has them: the
// notes state, in one line of a fixed form, the commonest surname and its
// share of the people, how many distinct surnames 1,000 of them carry (from
// the published table, its tail modelled as the notes say) and, for surnames
// that take a gendered ending, the share of people whose surname ends so:
//
//   Surnames of 1,000 people: commonest Sato 1.53 %; 682 distinct
//   Surnames of 1,000 people: commonest Nowak 0.53 %; 952 distinct; endings -ski -ska 40.6 %
//
// The test reads the line's figures for every category.
struct PublishedSurnames {
    std::string commonest;
    double sharePercent = 0;
    int distinct = 0;
    std::vector<std::string> endings;
    double endingsPercent = 0;
};

constexpr const char* kSurnameFiguresLead = "Surnames of 1,000 people: ";

// The figures of the notes' line, or nothing where the notes state none or
// write the line in another form (`malformed` then says which).
std::optional<PublishedSurnames> ReadPublishedSurnames(const std::string& notes, bool& malformed) {
    static const std::regex line(
        R"(^Surnames of 1,000 people: commonest (.+?) ([0-9]+(?:\.[0-9]+)?) %; ([0-9]+) distinct)"
        R"((?:; endings ((?:-[^ ]+ )+)([0-9]+(?:\.[0-9]+)?) %)?$)");
    malformed = false;
    std::stringstream lines(notes);
    for (std::string text; std::getline(lines, text);) {
        if (text.rfind(kSurnameFiguresLead, 0) != 0) {
            continue;
        }
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            malformed = true;
            return std::nullopt;
        }
        PublishedSurnames figures;
        figures.commonest = match[1].str();
        figures.sharePercent = std::stod(match[2].str());
        figures.distinct = std::stoi(match[3].str());
        std::stringstream endings(match[4].str());
        for (std::string ending; endings >> ending;) {
            figures.endings.push_back(ending.substr(1));
        }
        if (match[5].matched) {
            figures.endingsPercent = std::stod(match[5].str());
        }
        return figures;
    }
    return std::nullopt;
}

std::string NotesOf(const std::string& category) {
    return testing::ReadBytes(std::filesystem::path(QB_NAMES_SOURCES) / "notes" /
                              (category + ".md"));
}

class PublishedSurnameShape : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { rows_ = testing::ReadBuiltPeople(QB_NAMES_DATABASE); }
    static void TearDownTestSuite() { rows_.clear(); }
    static std::map<std::string, std::vector<testing::BuiltPerson>> rows_;
};

std::map<std::string, std::vector<testing::BuiltPerson>> PublishedSurnameShape::rows_;

// A fixed draw of `count` of the rows, the same on every machine: a partial
// Fisher-Yates shuffle on the Mersenne Twister, whose output the standard fixes.
std::vector<const testing::BuiltPerson*> FixedDraw(const std::vector<testing::BuiltPerson>& rows,
                                                   std::size_t count) {
    std::vector<const testing::BuiltPerson*> pointers;
    for (const auto& row : rows) {
        pointers.push_back(&row);
    }
    std::mt19937_64 random(20270105);
    for (std::size_t i = 0; i < count && i < pointers.size(); ++i) {
        const std::size_t j = i + static_cast<std::size_t>(random() % (pointers.size() - i));
        std::swap(pointers[i], pointers[j]);
    }
    pointers.resize(std::min(count, pointers.size()));
    return pointers;
}

bool EndsWithAny(const std::string& name, const std::vector<std::string>& endings) {
    return std::any_of(endings.begin(), endings.end(), [&](const std::string& ending) {
        return name.size() > ending.size() &&
               name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    });
}

TEST_P(PublishedSurnameShape, TheBuiltFileCarriesTheSurnamesInTheShapeOfThePublishedCount) {
    const std::string category = GetParam();
    bool malformed = false;
    const auto published = ReadPublishedSurnames(NotesOf(category), malformed);
    ASSERT_TRUE(published.has_value())
        << "notes/" << category << ".md states no line \"" << kSurnameFiguresLead << "...\""
        << (malformed ? " in the form the test reads" : "");
    const auto& rows = rows_[category];
    ASSERT_GE(rows.size(), 2000u) << category;

    std::map<std::string, int> bearers;
    for (const auto& row : rows) {
        ++bearers[row.surname];
    }
    const auto top =
        std::max_element(bearers.begin(), bearers.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const double total = static_cast<double>(rows.size());
    const double topPercent = 100.0 * top->second / total;
    const double namedPercent = 100.0 * bearers[published->commonest] / total;
    std::printf("%-10s commonest %s %.2f %%, %s %.2f %% (published %.2f %%)\n", category.c_str(),
                top->first.c_str(), topPercent, published->commonest.c_str(), namedPercent,
                published->sharePercent);
    // Within a factor of 1.5 either way, for the named surname and for
    // whichever the file makes commonest.
    for (const auto& [name, percent] :
         {std::pair<std::string, double>{published->commonest, namedPercent},
          {top->first, topPercent}}) {
        EXPECT_LE(percent, 1.5 * published->sharePercent) << category << " " << name;
        EXPECT_GE(percent, published->sharePercent / 1.5) << category << " " << name;
    }

    const auto draw = FixedDraw(rows, 1000);
    std::set<std::string> distinct;
    int ending = 0;
    for (const auto* row : draw) {
        distinct.insert(row->surname);
        ending += EndsWithAny(row->surname, published->endings) ? 1 : 0;
    }
    std::printf("%-10s %zu distinct surnames in 1,000 rows (published %d)\n", category.c_str(),
                distinct.size(), published->distinct);
    EXPECT_LE(static_cast<double>(distinct.size()), 1.25 * published->distinct) << category;
    EXPECT_GE(static_cast<double>(distinct.size()), 0.75 * published->distinct) << category;
    if (!published->endings.empty()) {
        const double endingPercent = 100.0 * ending / static_cast<double>(draw.size());
        std::printf("%-10s endings %.1f %% (published %.1f %%)\n", category.c_str(), endingPercent,
                    published->endingsPercent);
        EXPECT_NEAR(endingPercent, published->endingsPercent, 5.0) << category;
    }
}

INSTANTIATE_TEST_SUITE_P(Categories, PublishedSurnameShape, ::testing::ValuesIn(KnownCategories()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// Every notes file states its category's figures in the form the test reads,
// and belongs to a category the program knows: figures in notes that no row
// of the table above reads would drift from the file unseen.
TEST(PublishedSurnames, EveryNotesFileStatesTheFiguresOfAKnownCategory) {
    const auto& known = KnownCategories();
    std::vector<std::string> problems;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QB_NAMES_SOURCES) / "notes")) {
        if (entry.path().extension() != ".md") {
            continue;
        }
        const std::string category = entry.path().stem().string();
        bool malformed = false;
        const bool states = ReadPublishedSurnames(NotesOf(category), malformed).has_value();
        if (std::find(known.begin(), known.end(), category) == known.end()) {
            problems.push_back(category + ": notes of no category the program knows");
        } else if (malformed) {
            problems.push_back(category + ": the figures line is not in the form the test reads");
        } else if (!states) {
            problems.push_back(category + ": states no figures");
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// A given name whose share of a generation-weighted list the notes estimate,
// in one line of a fixed form, holds that share in the built file within a
// factor of 1.5:
//
//   Given names of 1,000 women: Erzsébet 1.66 %
TEST(PublishedGivenNames, EachGivenNameShareTheNotesStateHoldsInTheBuiltFile) {
    static const std::regex line(
        R"(^Given names of 1,000 (men|women): (.+) ([0-9]+(?:\.[0-9]+)?) %$)");
    const auto people = testing::ReadBuiltPeople(QB_NAMES_DATABASE);
    std::vector<std::string> problems;
    int stated = 0;
    for (const auto& category : KnownCategories()) {
        std::stringstream lines(NotesOf(category));
        for (std::string text; std::getline(lines, text);) {
            std::smatch match;
            if (text.rfind("Given names of 1,000 ", 0) != 0) {
                continue;
            }
            if (!std::regex_match(text, match, line)) {
                problems.push_back(category + ": \"" + text +
                                   "\" is not in the form the test reads");
                continue;
            }
            ++stated;
            const std::string gender = match[1].str() == "men" ? "male" : "female";
            const std::string name = match[2].str();
            const double published = std::stod(match[3].str());
            int rows = 0;
            int bearers = 0;
            const auto found = people.find(category);
            for (const auto& person :
                 found == people.end() ? std::vector<testing::BuiltPerson>{} : found->second) {
                if (person.gender == gender) {
                    ++rows;
                    bearers += person.given == name ? 1 : 0;
                }
            }
            const double percent = rows > 0 ? 100.0 * bearers / rows : 0.0;
            std::printf("%-10s %-6s %s %.2f %% (the notes: %.2f %%)\n", category.c_str(),
                        gender.c_str(), name.c_str(), percent, published);
            if (percent > 1.5 * published || percent < published / 1.5) {
                problems.push_back(category + " " + gender + " " + name + ": " +
                                   std::to_string(percent) + " %, the notes " +
                                   std::to_string(published) + " %");
            }
        }
    }
    EXPECT_GT(stated, 0);
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

} // namespace
} // namespace quillbrook::names_data
