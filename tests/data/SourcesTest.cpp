#include "Sources.h"

#include "Culture.h"
#include "Support.h"
#include "names/Categories.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillbrook::names_data {
namespace {

using namespace testing;

std::string Lines(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& p : problems) {
        text += "\n  " + p;
    }
    return text;
}

std::set<std::string> Names(const CategorySource& source, Kind kind,
                            std::initializer_list<Gender> genders) {
    std::set<std::string> names;
    for (const auto& entry : source.entries) {
        for (const auto gender : genders) {
            if (entry.kind == kind && entry.gender == gender) {
                names.insert(entry.name);
            }
        }
    }
    return names;
}

class NamesSources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sources_ = RepositorySources(errors_); }
    const std::vector<CategorySource>& sources() const { return sources_; }
    const CategorySource* Find(const std::string& category) const {
        for (const auto& source : sources_) {
            if (source.category == category) {
                return &source;
            }
        }
        return nullptr;
    }

    static std::vector<std::string> errors_;
    static std::vector<CategorySource> sources_;
};

std::vector<std::string> NamesSources::errors_;
std::vector<CategorySource> NamesSources::sources_;

TEST_F(NamesSources, EveryFileIsWellFormed) {
    EXPECT_TRUE(errors_.empty()) << Lines(errors_);
}

TEST_F(NamesSources, ThereIsOneFileForEachCategoryTheProgramAsksFor) {
    std::set<std::string> asked;
    for (const auto caption : kCategoryCaptions) {
        asked.insert(ValueSentFor(caption));
    }
    ASSERT_EQ(asked.size(), 29u);
    std::set<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(QB_NAMES_SOURCES)) {
        if (item.path().extension() == ".tsv") {
            files.insert(item.path().stem().string());
        }
    }
    EXPECT_EQ(files, asked);
}

TEST_F(NamesSources, EachGenderHasEnoughGivenNamesAndSurnames) {
    std::vector<std::string> problems;
    for (const auto& source : sources()) {
        for (const auto gender : {Gender::Male, Gender::Female}) {
            const auto given = Names(source, Kind::Given, {gender, Gender::Unisex});
            if (given.size() < 60) {
                problems.push_back(source.category + " " + std::string(GenderWord(gender)) + ": " +
                                   std::to_string(given.size()) + " given names");
            }
            const auto surnames =
                Names(source, Kind::Surname, {source.gendersSurnames ? gender : Gender::Any});
            if (surnames.size() < 80) {
                problems.push_back(source.category + " " + std::string(GenderWord(gender)) + ": " +
                                   std::to_string(surnames.size()) + " surnames");
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << "at least 60 given names and 80 surnames:" << Lines(problems);
}

TEST_F(NamesSources, AGivenNameForBothGendersIsListedAsUnisex) {
    std::vector<std::string> problems;
    for (const auto& source : sources()) {
        const auto female = Names(source, Kind::Given, {Gender::Female});
        for (const auto& name : Names(source, Kind::Given, {Gender::Male})) {
            if (female.count(name) > 0) {
                problems.push_back(source.category + ": " + name);
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << "listed as both male and female, not as unisex:"
                                  << Lines(problems);
}

TEST_F(NamesSources, SurnamesAreGenderedExactlyWhereTheCultureGendersThem) {
    std::vector<std::string> problems;
    for (const auto& source : sources()) {
        const bool expected = GenderedSurnameCategories().count(source.category) > 0;
        if (source.gendersSurnames != expected) {
            problems.push_back(source.category +
                               (expected ? ": surnames must be listed as male and female"
                                         : ": surnames must be listed as any"));
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(NamesSources, GenderedSurnamesFollowTheirCulturesRules) {
    const std::map<std::string, SurnameRule> rules{{"Russian", EastSlavicRule()},
                                                   {"Chechen", EastSlavicRule()},
                                                   {"Polish", PolishRule()},
                                                   {"Czech", CzechRule()}};
    for (const auto& [category, rule] : rules) {
        const auto* source = Find(category);
        if (source == nullptr) {
            ADD_FAILURE() << "no " << category << " source";
            continue;
        }
        const auto male = Names(*source, Kind::Surname, {Gender::Male});
        const auto female = Names(*source, Kind::Surname, {Gender::Female});
        std::vector<std::string> problems;
        std::set<std::string> reached; // female forms some male surname calls for
        for (const auto& m : male) {
            for (const auto& end : rule.notMale) {
                if (EndsWith(m, end)) {
                    problems.push_back("male " + m + " has the female ending -" + end);
                }
            }
            const auto forms = rule.femaleFor(m);
            if (forms.empty()) {
                if (female.count(m) == 0) {
                    problems.push_back("male " + m + " is the same for both but not female");
                }
                continue;
            }
            bool found = false;
            for (const auto& form : forms) {
                if (female.count(form) > 0) {
                    found = true;
                    reached.insert(form);
                }
            }
            if (!found) {
                problems.push_back("male " + m + " has no female form (" + forms.front() + ")");
            }
        }
        for (const auto& f : female) {
            for (const auto& end : rule.notFemale) {
                if (EndsWith(f, end)) {
                    problems.push_back("female " + f + " has the male ending -" + end);
                }
            }
            const bool unchanging = male.count(f) > 0 && rule.femaleFor(f).empty();
            if (reached.count(f) == 0 && !unchanging) {
                problems.push_back("female " + f + " is the female form of no male surname");
            }
        }
        EXPECT_TRUE(problems.empty()) << category << ":" << Lines(problems);
    }
}

TEST_F(NamesSources, IcelandicPatronymicsAreGenitivesOfListedFathersNames) {
    const auto* source = Find("Icelandic");
    ASSERT_NE(source, nullptr);
    std::set<std::string> genitives;
    for (const auto& father : Names(*source, Kind::Given, {Gender::Male, Gender::Unisex})) {
        const auto forms = IcelandicGenitives(father);
        genitives.insert(forms.begin(), forms.end());
    }
    std::vector<std::string> problems;
    for (const auto& [gender, ending] :
         {std::pair<Gender, std::string>{Gender::Male, "son"}, {Gender::Female, "dóttir"}}) {
        for (const auto& surname : Names(*source, Kind::Surname, {gender})) {
            if (!EndsWith(surname, ending)) {
                problems.push_back(std::string(GenderWord(gender)) + " " + surname +
                                   " does not end in -" + ending);
            } else if (genitives.count(DropEnd(surname, ending.size())) == 0) {
                problems.push_back(surname + ": no listed man's name has this genitive");
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// An Eritrean's surname is the father's given name, and a father is of his
// child's origin group: a Muslim father's name among Christian children's
// surnames would make people who do not exist.
TEST_F(NamesSources, EritreanSurnamesAreMensGivenNamesOfTheSameGroup) {
    const auto* source = Find("Eritrean");
    ASSERT_NE(source, nullptr);
    // The men's names each group can give: its own and those serving every group.
    std::map<std::string, std::set<std::string>> fathers;
    for (const auto& entry : source->entries) {
        if (entry.kind == Kind::Given &&
            (entry.gender == Gender::Male || entry.gender == Gender::Unisex)) {
            fathers[entry.group].insert(entry.name);
        }
    }
    std::vector<std::string> problems;
    for (const auto& entry : source->entries) {
        if (entry.kind != Kind::Surname) {
            continue;
        }
        const bool own = fathers[entry.group].count(entry.name) > 0;
        const bool shared = fathers[""].count(entry.name) > 0;
        if (!own && !shared) {
            problems.push_back(source->path + ":" + std::to_string(entry.line) + ": " + entry.name +
                               (entry.group.empty() ? "" : " (" + entry.group + ")"));
        }
    }
    EXPECT_TRUE(problems.empty()) << "not among the same group's men's given names:"
                                  << Lines(problems);
}

TEST_F(NamesSources, NoEntryIsAPlaceholderOrTitle) {
    std::vector<std::string> problems;
    for (const auto& source : sources()) {
        for (const auto& entry : source.entries) {
            const auto word = BlockedWordIn(entry.name);
            if (!word.empty()) {
                problems.push_back(source.path + ":" + std::to_string(entry.line) + ": " +
                                   entry.name);
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(NamesSources, EverySourceTagIsDescribedInTheReadme) {
    const std::string readme = ReadBytes(std::filesystem::path(QB_NAMES_SOURCES) / "README.md");
    ASSERT_FALSE(readme.empty()) << "data/names/README.md is missing";
    std::set<std::string> missing;
    for (const auto& source : sources()) {
        for (const auto& entry : source.entries) {
            if (readme.find("`" + entry.source + "`") == std::string::npos) {
                missing.insert(entry.source);
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << Lines({missing.begin(), missing.end()});
}

} // namespace
} // namespace quillbrook::names_data
