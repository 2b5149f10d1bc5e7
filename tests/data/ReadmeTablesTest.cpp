// The tables of data/names/README.md against the sources they describe: the
// counts of names per category and the origin groups with their shares.

#include "Sources.h"
#include "Support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::Lines;

std::string Readme() {
    return testing::ReadBytes(std::filesystem::path(QB_NAMES_SOURCES) / "README.md");
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The row the counts table should hold for a source, as the README defines
// its columns: distinct names of each kind and gender (a name several groups
// list counts once; middle names of men, women and both added up), the
// surnames as "N any" or "N m / N f", and the source tags used.
std::vector<std::string> CountsRow(const CategorySource& source) {
    std::map<std::pair<Kind, Gender>, std::set<std::string>> names;
    std::set<std::string> tags;
    for (const auto& entry : source.entries) {
        names[{entry.kind, entry.gender}].insert(entry.name);
        tags.insert("`" + entry.source + "`");
    }
    const auto count = [&](Kind kind, Gender gender) {
        return std::to_string(names[{kind, gender}].size());
    };
    const std::size_t middle = names[{Kind::Middle, Gender::Male}].size() +
                               names[{Kind::Middle, Gender::Female}].size() +
                               names[{Kind::Middle, Gender::Unisex}].size();
    const std::string surnames = source.gendersSurnames
                                     ? count(Kind::Surname, Gender::Male) + " m / " +
                                           count(Kind::Surname, Gender::Female) + " f"
                                     : count(Kind::Surname, Gender::Any) + " any";
    std::string sources;
    for (const auto& tag : tags) {
        sources += (sources.empty() ? "" : ", ") + tag;
    }
    return {count(Kind::Given, Gender::Male),
            count(Kind::Given, Gender::Female),
            count(Kind::Given, Gender::Unisex),
            std::to_string(middle),
            surnames,
            sources};
}

class ReadmeTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::string> errors;
        for (auto& source : testing::RepositorySources(errors)) {
            sources_[source.category] = std::move(source);
        }
    }
    static void TearDownTestSuite() { sources_.clear(); }
    static std::map<std::string, CategorySource> sources_;
};

std::map<std::string, CategorySource> ReadmeTables::sources_;

TEST_F(ReadmeTables, TheCountsTableHoldsEachCategorysCountsAndSources) {
    const std::string readme = Readme();
    ASSERT_FALSE(readme.empty());
    const std::regex row(R"(^\| \[(\w+)\]\(notes/\w+\.md\) \|(.*)$)");
    std::map<std::string, std::vector<std::string>> rows;
    std::stringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            rows[match[1].str()] = Cells(match[2].str());
        }
    }
    ASSERT_EQ(rows.size(), KnownCategories().size()) << "one row per category";
    std::vector<std::string> problems;
    for (const auto& [category, source] : sources_) {
        auto written = rows[category];
        auto sourcesCell = written.size() > 5 ? written[5] : "";
        // The tags stand in any order: compare them as a set.
        std::set<std::string> writtenTags;
        std::stringstream tags(sourcesCell);
        for (std::string tag; std::getline(tags, tag, ',');) {
            writtenTags.insert(tag.substr(tag.find_first_not_of(' ')));
        }
        const auto expected = CountsRow(source);
        std::set<std::string> expectedTags;
        std::stringstream wanted(expected[5]);
        for (std::string tag; std::getline(wanted, tag, ',');) {
            expectedTags.insert(tag.substr(tag.find_first_not_of(' ')));
        }
        written.resize(5);
        const std::vector<std::string> counts(expected.begin(), expected.begin() + 5);
        if (written != counts || writtenTags != expectedTags) {
            std::string want;
            for (const auto& cell : expected) {
                want += " | " + cell;
            }
            problems.push_back(category + ": the sources give" + want);
        }
    }
    EXPECT_TRUE(problems.empty()) << "rows of the counts table that are out of date:"
                                  << Lines(problems);
}

TEST_F(ReadmeTables, TheGroupsTableHoldsEachDeclaredGroupWithItsShare) {
    const std::string readme = Readme();
    std::map<std::string, std::string> rows; // category -> its groups cell
    std::stringstream lines(readme);
    const std::regex row(R"(^\| (\w+) \| (`.*)\|?$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row) && sources_.count(match[1].str()) > 0) {
            rows[match[1].str()] = match[2].str();
        }
    }
    std::vector<std::string> problems;
    for (const auto& [category, source] : sources_) {
        if (source.groups.empty()) {
            if (rows.count(category) > 0) {
                problems.push_back(category + " has a row but declares no group");
            }
            continue;
        }
        // "`name` 18.7 %" for each group, in the file's order.
        std::vector<std::pair<std::string, double>> written;
        const std::regex share(R"(`([a-z0-9-]+)` ([0-9.]+) %)");
        const std::string& cell = rows[category];
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), share);
             it != std::sregex_iterator(); ++it) {
            written.emplace_back((*it)[1].str(), std::stod((*it)[2].str()));
        }
        std::vector<std::pair<std::string, double>> declared;
        std::string expected;
        for (const auto& group : source.groups) {
            declared.emplace_back(group.name, group.sharePerMille / 10.0);
            expected += " `" + group.name + "` " + std::to_string(group.sharePerMille / 10) + "." +
                        std::to_string(group.sharePerMille % 10) + " %";
        }
        if (written != declared) {
            problems.push_back(category + ": the file declares" + expected);
        }
    }
    EXPECT_TRUE(problems.empty()) << "rows of the groups table that are out of date:"
                                  << Lines(problems);
}

} // namespace
} // namespace quillbrook::names_data
