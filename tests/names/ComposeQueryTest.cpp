#include "names/ComposeQuery.h"

#include "common/Selections.h"
#include "names/Categories.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

using testing::AllCaptions;
using testing::SelectionOf;

constexpr auto All = CategoryMode::AllCategories;
constexpr auto Specific = CategoryMode::SpecificCategories;

struct CompositionCase {
    const char* name;
    CategoryMode mode;
    GenderChoice gender;
    std::vector<std::string> checked;
    std::optional<std::string> statement;
    // CTest lists a case by its name, not by its bytes.
    friend void PrintTo(const CompositionCase& c, std::ostream* out) { *out << c.name; }
};

class ComposeQueryTest : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(ComposeQueryTest, YieldsTheExactStatementOrNoQuery) {
    const CompositionCase& c = GetParam();
    std::string gender;
    EXPECT_EQ(ComposeQuery(SelectionOf(c.mode, c.gender, c.checked), gender), c.statement);
}

const std::string kAllThirtyTerms =
    "SELECT * FROM RNames WHERE (NAME_SET='American' OR NAME_SET='Norwegian' OR "
    "NAME_SET='Arabic' OR NAME_SET='Australian' OR NAME_SET='Brazilian' OR NAME_SET='Russian' OR "
    "NAME_SET='Chechen' OR NAME_SET='Scottish' OR NAME_SET='Chinese' OR NAME_SET='Slovenian' OR "
    "NAME_SET='Croatian' OR NAME_SET='Swedish' OR NAME_SET='Czech' OR NAME_SET='Vietnamese' OR "
    "NAME_SET='Danish' OR NAME_SET='Welsh' OR NAME_SET='Dutch' OR NAME_SET='Polish' OR "
    "NAME_SET='Persian' OR NAME_SET='Welsh' OR NAME_SET='Eritrean' OR NAME_SET='Finnish' OR "
    "NAME_SET='French' OR NAME_SET='German' OR NAME_SET='Greenlandish' OR NAME_SET='Hispanic' OR "
    "NAME_SET='Hungarian' OR NAME_SET='Icelandic' OR NAME_SET='Italian' OR NAME_SET='Japanese' )  "
    "AND (GENDER='male') ORDER BY RANDOM() LIMIT 1";

INSTANTIATE_TEST_SUITE_P(
    Statements, ComposeQueryTest,
    ::testing::Values(
        CompositionCase{"AllCategoriesMale",
                        All,
                        GenderChoice::Male,
                        {},
                        "SELECT * FROM RNames WHERE GENDER='male' ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"AllCategoriesFemale",
                        All,
                        GenderChoice::Female,
                        {},
                        "SELECT * FROM RNames WHERE GENDER='female' ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"AllCategoriesEitherHasNoWhereAtAll",
                        All,
                        GenderChoice::Either,
                        {},
                        "SELECT * FROM RNames  ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"AmericanAndEnglishFemale",
                        Specific,
                        GenderChoice::Female,
                        {"American", "English"},
                        "SELECT * FROM RNames WHERE (NAME_SET='American' OR NAME_SET='Welsh' )  "
                        "AND (GENDER='female') ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{
            "OnlyDutchEither",
            Specific,
            GenderChoice::Either,
            {"Dutch"},
            "SELECT * FROM RNames WHERE (NAME_SET='Dutch' )  ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"EnglishAloneSendsWelsh",
                        Specific,
                        GenderChoice::Male,
                        {"English"},
                        "SELECT * FROM RNames WHERE (NAME_SET='Welsh' )  AND (GENDER='male') "
                        "ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"EnglishWithWelshNamesWelshTwice",
                        Specific,
                        GenderChoice::Either,
                        {"English", "Welsh"},
                        "SELECT * FROM RNames WHERE (NAME_SET='Welsh' OR NAME_SET='Welsh' )  "
                        "ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"TermsFollowCreationOrderNotTheAlphabet",
                        Specific,
                        GenderChoice::Either,
                        {"Arabic", "Norwegian"},
                        "SELECT * FROM RNames WHERE (NAME_SET='Norwegian' OR NAME_SET='Arabic' )  "
                        "ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{"AllThirtyBoxesMale", Specific, GenderChoice::Male, AllCaptions(),
                        kAllThirtyTerms},
        CompositionCase{"AllCategoriesIgnoresCheckedBoxes",
                        All,
                        GenderChoice::Female,
                        {"Dutch", "Welsh", "Japanese"},
                        "SELECT * FROM RNames WHERE GENDER='female' ORDER BY RANDOM() LIMIT 1"},
        CompositionCase{
            "NoBoxCheckedMaleIsNoQuery", Specific, GenderChoice::Male, {}, std::nullopt},
        CompositionCase{
            "NoBoxCheckedFemaleIsNoQuery", Specific, GenderChoice::Female, {}, std::nullopt},
        CompositionCase{
            "NoBoxCheckedEitherIsNoQuery", Specific, GenderChoice::Either, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return info.param.name; });

TEST(ComposeQuery, RewritesTheGenderClauseEveryTime) {
    std::string gender;
    ComposeQuery(SelectionOf(Specific, GenderChoice::Male, {"Dutch"}), gender);
    EXPECT_EQ(gender, " AND (GENDER='male')");

    EXPECT_EQ(ComposeQuery(SelectionOf(Specific, GenderChoice::Either, {"Dutch"}), gender),
              "SELECT * FROM RNames WHERE (NAME_SET='Dutch' )  ORDER BY RANDOM() LIMIT 1");
    EXPECT_EQ(gender, "");

    ComposeQuery(SelectionOf(All, GenderChoice::Female), gender);
    EXPECT_EQ(gender, "WHERE GENDER='female'");
}

TEST(ComposeQuery, LeavesTheGenderClauseAloneWhenThereIsNoQuery) {
    std::string gender = "WHERE GENDER='male'";
    EXPECT_EQ(ComposeQuery(SelectionOf(Specific, GenderChoice::Female), gender), std::nullopt);
    EXPECT_EQ(gender, "WHERE GENDER='male'");
}

TEST(ComposeQuery, DoublesASingleQuoteInsideACategoryValue) {
    Selection selection;
    selection.mode = Specific;
    selection.gender = GenderChoice::Either;
    selection.categories = {{"N'Ko", true}, {"Dutch", false}};
    std::string gender;
    EXPECT_EQ(ComposeQuery(selection, gender),
              "SELECT * FROM RNames WHERE (NAME_SET='N''Ko' )  ORDER BY RANDOM() LIMIT 1");
}

struct QuoteCase {
    const char* value;
    const char* literal;
};

TEST(QuoteLiteral, EnclosesInQuotesAndDoublesEveryInnerQuote) {
    const QuoteCase cases[] = {
        {"Welsh", "'Welsh'"},
        {"", "''"},
        {"O'Brien", "'O''Brien'"},
        {"''", "''''''"},
        {"x'); DROP TABLE RNames; --", "'x''); DROP TABLE RNames; --'"},
        {"Þórunn", "'Þórunn'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteLiteral(c.value), c.literal) << c.value;
    }
}

TEST(ValueSentFor, MapsEnglishInAnyCaseToWelshAndKeepsOtherCaptions) {
    const std::pair<const char*, const char*> cases[] = {
        {"English", "Welsh"},       {"english", "Welsh"},         {"ENGLISH", "Welsh"},
        {"Welsh", "Welsh"},         {"Englishman", "Englishman"}, {"Engl", "Engl"},
        {"Icelandic", "Icelandic"},
    };
    for (const auto& [caption, value] : cases) {
        EXPECT_EQ(ValueSentFor(caption), value) << caption;
    }
}

TEST(CategoryCaptions, NameTwentyNineDistinctSetsWithNoEnglishSet) {
    std::set<std::string> sets;
    for (std::string_view caption : kCategoryCaptions) {
        sets.insert(ValueSentFor(caption));
    }
    EXPECT_EQ(sets.size(), 29u);
    EXPECT_EQ(sets.count("English"), 0u);
    EXPECT_EQ(sets.count("Welsh"), 1u);
}

struct BulkCase {
    const char* name;
    std::vector<std::string> captions;
    GenderChoice gender;
    const char* text;
    std::vector<std::string> parameters;
};

// The bulk command's statement is built from the same filter as the window's:
// values bound as parameters, each category value once, in the order asked.
TEST(ComposeBulkStatement, BindsEachValueOnceInTheWindowsFilter) {
    const BulkCase cases[] = {
        {"every row", {}, GenderChoice::Either, "SELECT * FROM RNames", {}},
        {"a gender alone",
         {},
         GenderChoice::Female,
         "SELECT * FROM RNames WHERE (GENDER=?1)",
         {"female"}},
        {"one category",
         {"Czech"},
         GenderChoice::Either,
         "SELECT * FROM RNames WHERE (NAME_SET=?1)",
         {"Czech"}},
        {"English and Welsh ask for one value",
         {"English", "Dutch", "Welsh"},
         GenderChoice::Male,
         "SELECT * FROM RNames WHERE (NAME_SET=?1 OR NAME_SET=?2) AND (GENDER=?3)",
         {"Welsh", "Dutch", "male"}},
        {"a quote stays in the value",
         {"O'Neill"},
         GenderChoice::Either,
         "SELECT * FROM RNames WHERE (NAME_SET=?1)",
         {"O'Neill"}},
    };
    for (const BulkCase& c : cases) {
        const BulkStatement statement = ComposeBulkStatement(FilterFor(c.captions, c.gender));
        EXPECT_EQ(statement.text, c.text) << c.name;
        EXPECT_EQ(statement.parameters, c.parameters) << c.name;
    }
}

// One filter serves both surfaces: the window's literals are the values the
// command binds.
TEST(FilterFor, GivesTheValuesEachCaptionAndGenderSends) {
    const NameFilter filter = FilterFor({"english", "Icelandic"}, GenderChoice::Male);
    EXPECT_EQ(filter.categoryValues, (std::vector<std::string>{"Welsh", "Icelandic"}));
    EXPECT_EQ(filter.genderValue, std::optional<std::string>("male"));
    EXPECT_EQ(FilterFor({}, GenderChoice::Either).genderValue, std::nullopt);
    EXPECT_EQ(FilterFor({}, GenderChoice::Female).genderValue,
              std::optional<std::string>("female"));
}

} // namespace
} // namespace quillbrook
