#include "Culture.h"
#include "Sources.h"
#include "Support.h"
#include "Text.h"
#include "common/Selections.h"
#include "names/AssembleName.h"
#include "names/Categories.h"
#include "names/ComposeQuery.h"
#include "names/SQLConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <sqlite3.h>
#include <string>
#include <tuple>
#include <vector>

namespace quillbrook::names_data {
namespace {

using namespace testing;
using Rows = std::vector<std::vector<std::string>>;
using quillbrook::testing::SelectionOf;

std::string Compose(const Selection& selection) {
    std::string gender;
    const auto statement = ComposeQuery(selection, gender);
    if (!statement) {
        throw std::logic_error("the selection yields no statement");
    }
    return *statement;
}

// The statements the program sends in its most common situations; the first
// three read across all categories.
struct NamedStatement {
    std::string what;
    std::string sql;
};
std::vector<NamedStatement> FiveStatements() {
    using M = CategoryMode;
    using G = GenderChoice;
    return {
        {"All Categories, Male", Compose(SelectionOf(M::AllCategories, G::Male, {}))},
        {"All Categories, Female", Compose(SelectionOf(M::AllCategories, G::Female, {}))},
        {"All Categories, Either", Compose(SelectionOf(M::AllCategories, G::Either, {}))},
        {"Czech and English, Female",
         Compose(SelectionOf(M::SpecificCategories, G::Female, {"Czech", "English"}))},
        {"Japanese, Either", Compose(SelectionOf(M::SpecificCategories, G::Either, {"Japanese"}))},
    };
}

class NamesDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (sqlite3_open_v2(QB_NAMES_DATABASE, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
        std::vector<std::string> errors;
        for (auto& source : RepositorySources(errors)) {
            sources_[source.category] = std::move(source);
        }
    }
    static void TearDownTestSuite() {
        sqlite3_close(db_);
        db_ = nullptr;
        sources_.clear();
    }
    void SetUp() override { ASSERT_NE(db_, nullptr) << "cannot open " << QB_NAMES_DATABASE; }

    static Rows Query(const std::string& sql) {
        Rows rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }
    static std::string One(const std::string& sql) {
        const auto rows = Query(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
    static Rows People() {
        return Query("SELECT NAME_SET, GENDER, GivenName, MiddleInitial, Surname FROM RNames");
    }
    // Names of one kind in a category's source for a gender, "unisex" or "any"
    // included.
    static std::set<std::string> SourceNames(const std::string& category, Kind kind,
                                             const std::string& gender) {
        std::set<std::string> names;
        const auto it = sources_.find(category);
        if (it == sources_.end()) {
            return names;
        }
        for (const auto& entry : it->second.entries) {
            const auto word = GenderWord(entry.gender);
            if (entry.kind == kind &&
                (word == gender || entry.gender == Gender::Unisex || entry.gender == Gender::Any)) {
                names.insert(entry.name);
            }
        }
        return names;
    }

    static sqlite3* db_;
    static std::map<std::string, CategorySource> sources_;
};

sqlite3* NamesDatabase::db_ = nullptr;
std::map<std::string, CategorySource> NamesDatabase::sources_;

TEST_F(NamesDatabase, IsIntactVacuumedAndUsesARollbackJournal) {
    EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(One("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(One("PRAGMA freelist_count"), "0");
    // Bytes 18 and 19 of the header are 2 in a WAL database, 1 otherwise.
    const std::string header = ReadBytes(QB_NAMES_DATABASE).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    EXPECT_FALSE(std::filesystem::exists(std::string(QB_NAMES_DATABASE) + "-wal"));
}

// The file's format version, and the keys the program's statements rely on:
// RNames keyed by gender first, so that one category of either gender is a
// skip-scan of the key, and no gender but the two.
TEST_F(NamesDatabase, CarriesItsFormatVersionAndKeysTheRowsByGenderFirst) {
    EXPECT_EQ(One("PRAGMA user_version"), "1");
    EXPECT_EQ(One("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info("
                  "'RNames') WHERE pk > 0 ORDER BY pk)"),
              "GENDER,NAME_SET,GivenName,MiddleInitial,Surname");
    EXPECT_EQ(One("SELECT count(*) FROM sqlite_schema WHERE name = 'RNames' AND sql LIKE "
                  "'%WITHOUT ROWID'"),
              "1");
    EXPECT_NE(One("SELECT sql FROM sqlite_schema WHERE name = 'RNames'")
                  .find("GENDER TEXT NOT NULL CHECK (GENDER IN ('male', 'female'))"),
              std::string::npos);
}

TEST_F(NamesDatabase, HoldsEachCategoryWithTheSameCountForBothGenders) {
    const auto counts = Query("SELECT NAME_SET, GENDER, count(*) FROM RNames GROUP BY 1, 2");
    std::set<std::string> categories;
    std::set<std::string> genders;
    std::set<std::string> sizes;
    for (const auto& row : counts) {
        categories.insert(row[0]);
        genders.insert(row[1]);
        sizes.insert(row[2]);
    }
    EXPECT_EQ(categories,
              std::set<std::string>(KnownCategories().begin(), KnownCategories().end()));
    EXPECT_EQ(genders, (std::set<std::string>{"female", "male"}));
    EXPECT_EQ(counts.size(), 58u);
    ASSERT_EQ(sizes.size(), 1u) << "every category and gender must have the same count";
    const int n = std::stoi(*sizes.begin());
    EXPECT_GE(n, 1000);
    EXPECT_LE(n, 2000);
    std::printf("%d rows per category and gender\n", n);
}

// How many different names a category must show per gender. A user who presses
// the button a few dozen times should rarely see a name twice.
struct VarietyFloor {
    int givenNames = 100;
    int surnames = 120;
};

// Where a culture's own stock of names is smaller than the general floor.
VarietyFloor VarietyFloorOf(const std::string& category) {
    // A small set of clan names covers nearly every Vietnamese: Nguyễn alone is
    // borne by about four in ten, and the fourteen commonest by nearly nine in
    // ten. Drawn at their real shares, 1,000 people show about 75 surnames; the
    // rare clan names that a larger count would need are what made the file
    // read as unreal.
    if (category == "Vietnamese") {
        return {100, 70};
    }
    return {};
}

TEST_F(NamesDatabase, EachCategoryAndGenderShowsEnoughDifferentNames) {
    std::vector<std::string> problems;
    const auto rows =
        Query("SELECT NAME_SET, GENDER, count(DISTINCT GivenName), count(DISTINCT Surname) "
              "FROM RNames GROUP BY 1, 2");
    ASSERT_EQ(rows.size(), 58u);
    for (const auto& row : rows) {
        const auto floor = VarietyFloorOf(row[0]);
        if (std::stoi(row[2]) < floor.givenNames || std::stoi(row[3]) < floor.surnames) {
            problems.push_back(row[0] + " " + row[1] + ": " + row[2] + " given names, " + row[3] +
                               " surnames; at least " + std::to_string(floor.givenNames) + " and " +
                               std::to_string(floor.surnames) + " wanted");
        }
    }
    EXPECT_TRUE(problems.empty()) << "too few different names:" << Lines(problems);
}

TEST_F(NamesDatabase, HasNoRowTwice) {
    EXPECT_EQ(One("SELECT count(*) FROM RNames"),
              One("SELECT count(*) FROM (SELECT DISTINCT NAME_SET, GENDER, GivenName, "
                  "MiddleInitial, Surname FROM RNames)"));
}

TEST_F(NamesDatabase, ShowsOnlyCleanLatinTextAndNoPlaceholder) {
    std::vector<std::string> problems;
    std::set<std::string> seen;
    for (const auto& row : People()) {
        for (const auto* value : {&row[2], &row[4]}) {
            if (!seen.insert(*value).second) {
                continue;
            }
            if (const auto problem = NameTextProblem(*value)) {
                problems.push_back(row[0] + " \"" + *value + "\": " + *problem);
            }
            if (const auto word = BlockedWordIn(*value); !word.empty()) {
                problems.push_back(row[0] + " \"" + *value + "\": not a name (" + word + ")");
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(NamesDatabase, EveryRowHasAMiddleInitialOfACapitalAndAFullStop) {
    std::vector<std::string> problems;
    for (const auto& row : People()) {
        const auto text = DecodeUtf8(row[3]);
        if (!text || text->size() != 2 || !IsUpperLatin((*text)[0]) || (*text)[1] != U'.') {
            problems.push_back(row[0] + " " + row[2] + " \"" + row[3] + "\" " + row[4]);
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(NamesDatabase, EveryPersonIsMadeOfTheirCategorysNamesForTheirGender) {
    std::vector<std::string> problems;
    std::map<std::string, std::set<std::string>> givenAllowed, surnameAllowed, initialsAllowed;
    for (const auto& row : People()) {
        const std::string key = row[0] + "/" + row[1];
        if (givenAllowed.count(key) == 0) {
            givenAllowed[key] = SourceNames(row[0], Kind::Given, row[1]);
            surnameAllowed[key] = SourceNames(row[0], Kind::Surname, row[1]);
            auto& initials = initialsAllowed[key];
            // A father's initial is a man's, whoever bears it; a culture with
            // its own middle names takes the initial from those alone.
            const InitialsRule rule =
                sources_.count(row[0]) > 0 ? sources_.at(row[0]).initials : InitialsRule::OwnNames;
            const bool fathers = rule == InitialsRule::Fathers;
            std::vector<Kind> kinds{Kind::Middle};
            if (rule != InitialsRule::MiddleNames) {
                kinds.push_back(Kind::Given);
            }
            for (const auto kind : kinds) {
                for (const auto& name : SourceNames(row[0], kind, fathers ? "male" : row[1])) {
                    initials.insert(InitialOf(name).value_or("?"));
                }
            }
        }
        if (givenAllowed[key].count(row[2]) == 0) {
            problems.push_back(key + ": given name " + row[2] + " is not listed for " + row[1]);
        }
        if (surnameAllowed[key].count(row[4]) == 0) {
            problems.push_back(key + ": surname " + row[4] + " is not listed for " + row[1]);
        }
        if (initialsAllowed[key].count(row[3]) == 0) {
            problems.push_back(
                key + ": initial " + row[3] + " is no " +
                ((sources_.at(row[0]).initials == InitialsRule::Fathers) ? "male" : row[1]) +
                " name's");
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// Where a category declares origin groups, a person's given name and surname
// come from one group: no Muslim Eritrean given name with a Christian father's.
TEST_F(NamesDatabase, EveryPersonOfAGroupedCategoryTakesBothNamesFromOneGroup) {
    ASSERT_TRUE(sources_.count("Eritrean") && !sources_.at("Eritrean").groups.empty())
        << "Eritrean.tsv declares its Christian and Muslim groups";
    std::vector<std::string> problems;
    int checked = 0;
    for (const auto& [category, source] : sources_) {
        if (source.groups.empty()) {
            continue;
        }
        std::set<std::string> allGroups;
        for (const auto& group : source.groups) {
            allGroups.insert(group.name);
        }
        // (kind, gender word, name) -> the groups that can give it.
        std::map<std::tuple<Kind, std::string, std::string>, std::set<std::string>> givers;
        for (const auto& entry : source.entries) {
            auto& groups = givers[{entry.kind, std::string(GenderWord(entry.gender)), entry.name}];
            if (entry.group.empty()) {
                groups.insert(allGroups.begin(), allGroups.end());
            } else {
                groups.insert(entry.group);
            }
        }
        const auto groupsOf = [&](Kind kind, const std::string& gender, const std::string& name,
                                  const std::string& shared) {
            std::set<std::string> groups;
            for (const auto& word : {gender, shared}) {
                const auto it = givers.find({kind, word, name});
                if (it != givers.end()) {
                    groups.insert(it->second.begin(), it->second.end());
                }
            }
            return groups;
        };
        for (const auto& row : Query("SELECT GENDER, GivenName, Surname FROM RNames WHERE "
                                     "NAME_SET = '" +
                                     category + "'")) {
            const auto given = groupsOf(Kind::Given, row[0], row[1], "unisex");
            const auto surname =
                groupsOf(Kind::Surname, source.gendersSurnames ? row[0] : "any", row[2], "any");
            std::vector<std::string> common;
            std::set_intersection(given.begin(), given.end(), surname.begin(), surname.end(),
                                  std::back_inserter(common));
            ++checked;
            if (common.empty()) {
                problems.push_back(category + " " + row[0] + ": " + row[1] + " " + row[2]);
            }
        }
    }
    EXPECT_GE(checked, 2000);
    EXPECT_TRUE(problems.empty()) << "given name and surname of different groups:"
                                  << Lines(problems);
}

TEST_F(NamesDatabase, AGivenNameServesBothGendersOnlyWhenListedAsUnisex) {
    std::vector<std::string> problems;
    const auto both = Query("SELECT NAME_SET, GivenName FROM RNames GROUP BY 1, 2 "
                            "HAVING count(DISTINCT GENDER) = 2");
    for (const auto& row : both) {
        // The tool refuses a name listed both as unisex and by gender, so a
        // unisex entry is the whole story.
        const bool listedUnisex = SourceNames(row[0], Kind::Given, "unisex").count(row[1]) > 0;
        if (!listedUnisex) {
            problems.push_back(row[0] + ": " + row[1]);
        }
    }
    EXPECT_TRUE(problems.empty()) << "given to men and women but not listed as unisex:"
                                  << Lines(problems);
}

TEST_F(NamesDatabase, SurnamesTakeTheFormOfThePersonsGender) {
    const std::map<std::string, SurnameRule> rules{{"Russian", EastSlavicRule()},
                                                   {"Chechen", EastSlavicRule()},
                                                   {"Polish", PolishRule()},
                                                   {"Czech", CzechRule()}};
    std::vector<std::string> problems;
    for (const auto& row : People()) {
        const auto& category = row[0];
        const auto& surname = row[4];
        const bool male = row[1] == "male";
        if (const auto rule = rules.find(category); rule != rules.end()) {
            for (const auto& end : male ? rule->second.notMale : rule->second.notFemale) {
                if (EndsWith(surname, end)) {
                    problems.push_back(category + " " + row[1] + ": " + surname);
                }
            }
        } else if (category == "Icelandic" && !EndsWith(surname, male ? "son" : "dóttir")) {
            problems.push_back(category + " " + row[1] + ": " + surname);
        }
    }
    const auto eritreanMen = SourceNames("Eritrean", Kind::Given, "male");
    for (const auto& row : Query("SELECT DISTINCT Surname FROM RNames WHERE NAME_SET='Eritrean'")) {
        if (eritreanMen.count(row[0]) == 0) {
            problems.push_back("Eritrean surname " + row[0] + " is no man's given name");
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(NamesDatabase, NoNameTakesMoreThanItsCap) {
    // The build caps each given name and each surname at 3% of its category
    // and gender's rows, and a category's given names or surnames at the cap
    // its file declares for them.
    const int n = std::stoi(One("SELECT count(*) FROM RNames WHERE NAME_SET='Welsh' AND "
                                "GENDER='male'"));
    const int cap = n * 30 / 1000;
    std::vector<std::string> problems;
    for (const std::string column : {"GivenName", "Surname"}) {
        for (const auto& row : Query("SELECT NAME_SET, GENDER, " + column +
                                     ", count(*) FROM RNames GROUP BY 1, 2, 3")) {
            const auto& source = sources_.at(row[0]);
            const int filesPerMille =
                column == "Surname" ? source.surnameCapPerMille : source.givenCapPerMille;
            const int most = filesPerMille > 0 ? n * filesPerMille / 1000 : cap;
            if (std::stoi(row[3]) > most) {
                problems.push_back(row[0] + " " + row[1] + " " + row[2] + ": " + row[3] +
                                   " rows, at most " + std::to_string(most));
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << Lines(problems);
    // The cap bites: the most common names do reach it somewhere, among the
    // categories that keep the build's cap for their given names.
    std::string keepingTheCap;
    for (const auto& [category, source] : sources_) {
        if (source.givenCapPerMille == 0) {
            keepingTheCap += std::string(keepingTheCap.empty() ? "" : ", ") + "'" + category + "'";
        }
    }
    EXPECT_EQ(One("SELECT max(c) FROM (SELECT count(*) AS c FROM RNames WHERE NAME_SET IN (" +
                  keepingTheCap + ") GROUP BY NAME_SET, GENDER, GivenName)"),
              std::to_string(cap));
}

TEST_F(NamesDatabase, TheProgramsStatementsReachOnlyTheRowsTheyFilterFor) {
    using M = CategoryMode;
    using G = GenderChoice;
    // Every statement with a WHERE: by gender, by gender and categories, and
    // by categories alone, which needs the statistics to skip over GENDER.
    const std::vector<Selection> selections{
        SelectionOf(M::AllCategories, G::Male, {}),
        SelectionOf(M::AllCategories, G::Female, {}),
        SelectionOf(M::SpecificCategories, G::Female, {"Czech", "English"}),
        SelectionOf(M::SpecificCategories, G::Male, {"Russian", "Polish", "Icelandic"}),
        SelectionOf(M::SpecificCategories, G::Either, {"Japanese"}),
        SelectionOf(M::SpecificCategories, G::Either, {"Chinese", "Vietnamese"}),
    };
    for (const auto& selection : selections) {
        const std::string statement = Compose(selection);
        std::string plan;
        for (const auto& row : Query("EXPLAIN QUERY PLAN " + statement)) {
            plan += row.back() + "; ";
        }
        EXPECT_NE(plan.find("SEARCH RNames USING PRIMARY KEY"), std::string::npos)
            << statement << "\n"
            << plan;
        EXPECT_EQ(plan.find("SCAN RNames"), std::string::npos) << statement << "\n" << plan;

        // And the engine agrees when it runs it: no step of a full scan.
        sqlite3_stmt* prepared = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, statement.c_str(), -1, &prepared, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(prepared), SQLITE_ROW) << statement;
        EXPECT_EQ(sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0), 0)
            << statement;
        sqlite3_finalize(prepared);
    }
}

TEST_F(NamesDatabase, ReadsInLargePagesWithTheEnginesOwnCacheSize) {
    // Large pages: a full scan reads the table in few reads. No cache size of
    // its own in the header, so the engine's default bounds the memory that a
    // reader's page cache takes.
    EXPECT_GE(std::stoi(One("PRAGMA page_size")), 32768);
    sqlite3* fresh = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &fresh), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(fresh, "PRAGMA cache_size", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string engineDefault = std::to_string(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(fresh);
    EXPECT_EQ(One("PRAGMA cache_size"), engineDefault);
}

TEST_F(NamesDatabase, TheProgramReadsANameQuicklyWithEachOfItsStatements) {
    SQLConnection connection(QB_NAMES_DATABASE);
    connection.SetConnected(true);
    double slowest = 0.0;
    for (const auto& [what, sql] : FiveStatements()) {
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const ResultSet result = connection.Execute(sql);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            ASSERT_TRUE(result.HasRow()) << sql;
            const std::string name = AssembleName(result, NameShape::FirstMiddleAndLastName);
            EXPECT_EQ(name.find("  "), std::string::npos) << name;
            EXPECT_GE(name.size(), 6u) << name;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        slowest = std::max(slowest, median);
        std::printf("%-28s median %6.2f ms  [%s]\n", what.c_str(), median, sql.c_str());
    }
    // Generous against a slow or busy machine; a table many times too large
    // would still fail it.
    EXPECT_LT(slowest, 60.0);
}

} // namespace
} // namespace quillbrook::names_data
