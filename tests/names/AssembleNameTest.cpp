#include "names/AssembleName.h"

#include "names/Errors.h"
#include "names/ResultSet.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace quillbrook {
namespace {

ResultSet RowOf(std::vector<Field> fields) {
    return ResultSet(std::move(fields), true);
}

// A row as the names table returns it, with a column the program never reads.
const ResultSet kPerson = RowOf({{"NAME_SET", "Icelandic"},
                                 {"GENDER", "female"},
                                 {"GivenName", "Þórunn"},
                                 {"MiddleInitial", "K."},
                                 {"Surname", "Jónsdóttir"}});

struct ShapeCase {
    const char* name;
    NameShape shape;
    std::string onPerson;
    std::string onNoRow;
    // CTest lists a case by its name, not by its bytes.
    friend void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }
};

class AssembleNameShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AssembleNameShapes, JoinTheShapesColumnsWithSingleBlanks) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(AssembleName(kPerson, c.shape), c.onPerson);

    const ResultSet noRow({{"GivenName", ""}, {"MiddleInitial", ""}, {"Surname", ""}}, false);
    EXPECT_EQ(AssembleName(noRow, c.shape), c.onNoRow);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AssembleNameShapes,
    ::testing::Values(ShapeCase{"FirstName", NameShape::FirstName, "Þórunn", ""},
                      ShapeCase{"LastName", NameShape::LastName, "Jónsdóttir", ""},
                      ShapeCase{"FirstAndLastName", NameShape::FirstAndLastName,
                                "Þórunn Jónsdóttir", " "},
                      ShapeCase{"FirstMiddleAndLastName", NameShape::FirstMiddleAndLastName,
                                "Þórunn K. Jónsdóttir", "  "}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(AssembleName, KeepsValuesExactlyAsStored) {
    const ResultSet padded =
        RowOf({{"GivenName", " Ann "}, {"MiddleInitial", "b"}, {"Surname", "de la Cruz  "}});
    EXPECT_EQ(AssembleName(padded, NameShape::FirstMiddleAndLastName), " Ann  b de la Cruz  ");
}

TEST(AssembleName, FindsColumnsWhateverTheirLetterCase) {
    const ResultSet shouting = RowOf({{"GIVENNAME", "Ana"}, {"surname", "Silva"}});
    EXPECT_EQ(AssembleName(shouting, NameShape::FirstAndLastName), "Ana Silva");
}

struct MissingCase {
    const char* name;
    std::vector<Field> columns;
    NameShape shape;
    const char* message;
    // CTest lists a case by its name, not by its bytes.
    friend void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }
};

class AssembleNameMissingColumn : public ::testing::TestWithParam<MissingCase> {};

TEST_P(AssembleNameMissingColumn, ReportsTheFirstMissingColumnInReadingOrder) {
    const MissingCase& c = GetParam();
    try {
        AssembleName(RowOf(c.columns), c.shape);
        FAIL() << "expected FieldNotFound";
    } catch (const FieldNotFound& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, AssembleNameMissingColumn,
                         ::testing::Values(MissingCase{"GivenNameForFirstName",
                                                       {{"Surname", "x"}},
                                                       NameShape::FirstName,
                                                       "Field 'GivenName' not found"},
                                           MissingCase{"SurnameForLastName",
                                                       {{"GivenName", "x"}},
                                                       NameShape::LastName,
                                                       "Field 'Surname' not found"},
                                           MissingCase{"SurnameAfterGivenName",
                                                       {{"GivenName", "x"}, {"MiddleInitial", "y"}},
                                                       NameShape::FirstAndLastName,
                                                       "Field 'Surname' not found"},
                                           MissingCase{"MiddleInitialBeforeSurname",
                                                       {{"GivenName", "x"}},
                                                       NameShape::FirstMiddleAndLastName,
                                                       "Field 'MiddleInitial' not found"},
                                           MissingCase{"GivenNameBeforeSurname",
                                                       {{"NAME_SET", "Welsh"}},
                                                       NameShape::FirstAndLastName,
                                                       "Field 'GivenName' not found"},
                                           MissingCase{"GivenNameFirstOfAll",
                                                       {{"NAME_SET", "Welsh"}},
                                                       NameShape::FirstMiddleAndLastName,
                                                       "Field 'GivenName' not found"}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             return info.param.name;
                         });

TEST(AssembleName, NeedsOnlyTheColumnsOfTheChosenShape) {
    const ResultSet givenOnly = RowOf({{"GivenName", "Aiko"}});
    EXPECT_EQ(AssembleName(givenOnly, NameShape::FirstName), "Aiko");
}

TEST(FieldByName, NamesTheAskedForColumnInTheErrorWithNothingBeforeIt) {
    try {
        kPerson.FieldByName("nickName");
        FAIL() << "expected FieldNotFound";
    } catch (const FieldNotFound& e) {
        EXPECT_STREQ(e.what(), "Field 'nickName' not found");
    }
}

} // namespace
} // namespace quillbrook
