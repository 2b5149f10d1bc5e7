// The pieces of the bulk command under the program: the random draw, the
// rows it draws from, and the texts it writes.
#include "Draw.h"
#include "NamePool.h"
#include "RunBounds.h"
#include "Text.h"
#include "names/Errors.h"
#include "names/HostileFiles.h"
#include "names/SQLConnection.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace quillbrook::bulk {
namespace {

using quillbrook::testing::HostileFileTest;
using quillbrook::testing::kSchema;

TEST(SplitMix64Test, GivesThePublishedSequence) {
    // The first outputs for seed 1234567 in the generator's reference
    // description.
    SplitMix64 generator(1234567);
    const std::uint64_t expected[] = {6457827717110365317u, 3203168211198807973u,
                                      9817491932198370423u, 4593380528125082431u,
                                      16408922859458223821u};
    for (std::uint64_t value : expected) {
        EXPECT_EQ(generator.Next(), value);
    }
}

TEST(DrawBelowTest, StaysBelowTheBoundForBoundsOfEverySize) {
    const std::uint64_t bounds[] = {1,
                                    2,
                                    3,
                                    7,
                                    1000,
                                    58000,
                                    (std::uint64_t{1} << 63) + 1,
                                    std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t bound : bounds) {
        SCOPED_TRACE(bound);
        SplitMix64 generator(bound);
        for (int i = 0; i < 10'000; ++i) {
            ASSERT_LT(DrawBelow(generator, bound), bound);
        }
    }
}

TEST(DrawBelowTest, DrawsAgainAboveTheLastWholeMultipleOfTheBound) {
    // For 2^63 + 1, 2^64 mod bound = 2^63 - 1: the outputs below that are
    // thrown away, so the numbers kept are no plain remainders of the outputs.
    const std::uint64_t bound = (std::uint64_t{1} << 63) + 1;
    const std::uint64_t skipped = (std::uint64_t{1} << 63) - 1;
    SplitMix64 outputs(99);
    SplitMix64 drawing(99);
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t output = outputs.Next();
        while (output < skipped) {
            output = outputs.Next();
        }
        ASSERT_EQ(DrawBelow(drawing, bound), output % bound);
    }
}

TEST(DrawBelowTest, EveryNumberIsAboutEquallyLikely) {
    constexpr std::uint64_t kBound = 6;
    constexpr int kDraws = 600'000;
    std::array<int, kBound> counts{};
    SplitMix64 generator(2024);
    for (int i = 0; i < kDraws; ++i) {
        ++counts[DrawBelow(generator, kBound)];
    }
    // Chi-square with 5 degrees of freedom; 20.5 is its 0.999 quantile.
    const double expected = static_cast<double>(kDraws) / kBound;
    double chiSquare = 0;
    for (int count : counts) {
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chiSquare, 20.5);
}

TEST(TextTest, RepairsIllFormedUtf8ByteByByte) {
    const struct {
        const char* name;
        std::string bytes;
        std::string repaired;
    } cases[] = {
        {"ASCII", "Ann Lee", "Ann Lee"},
        {"well-formed letters of every length", "\xC3\xA9\xE5\x90\x8D\xF0\x9F\x98\x80",
         "\xC3\xA9\xE5\x90\x8D\xF0\x9F\x98\x80"},
        {"a lead byte cut short", "A\xC3(", "A\xEF\xBF\xBD("},
        {"a lone continuation byte", "\x80x", "\xEF\xBF\xBDx"},
        {"bytes that start nothing", "\xFF\xC0\xC1\xF5", std::string(4, '#')},
        {"a three-byte start at the end", "Le\xE2\x82", "Le##"},
        {"a four-byte start cut short",
         "\xF0\x9F\x98"
         "A",
         "###A"},
        {"an overlong slash", "\xC0\xAF", std::string(2, '#')},
        {"an overlong three-byte form", "\xE0\x80\xAF", std::string(3, '#')},
        {"a surrogate", "\xED\xA0\x80", std::string(3, '#')},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::string(4, '#')},
        {"the last of Unicode", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (char ch : c.repaired) {
            expected += ch == '#' ? std::string("\xEF\xBF\xBD") : std::string(1, ch);
        }
        EXPECT_EQ(RepairedUtf8(c.bytes), expected);
    }
}

TEST(TextTest, KeepsControlCharactersFromATerminal) {
    EXPECT_EQ(WithoutControls("Ann\x1B]0;title\x07 Lee\r\n\x7F"), "Ann?]0;title? Lee???");
    EXPECT_EQ(WithoutControls("\xC2\x9B"
                              "31m \xC2\xA0\xC3\xA9"),
              "?31m \xC2\xA0\xC3\xA9");
    // Every C0 control, DEL and every C1 control, U+0080 to U+009F.
    for (unsigned code = 0; code <= 0x9F; ++code) {
        if (code >= 0x20 && code < 0x7F) {
            continue;
        }
        SCOPED_TRACE(code);
        const std::string control = code < 0x80 ? std::string(1, static_cast<char>(code))
                                                : std::string{'\xC2', static_cast<char>(code)};
        EXPECT_EQ(WithoutControls("a" + control + "b"), "a?b");
    }
    // Their neighbours stay, U+00A0 right after C1, and so do the letters
    // whose second byte is a C1 control's under another first byte: À, ě.
    EXPECT_EQ(WithoutControls("~\xC2\xA0\xC3\x80\xC4\x9B"), "~\xC2\xA0\xC3\x80\xC4\x9B");
}

class NamePoolTest : public HostileFileTest {
protected:
    std::vector<std::vector<std::string>>
    Pool(const std::string& file, const std::vector<std::string_view>& columns,
         const BulkStatement& statement = {"SELECT * FROM RNames", {}}) {
        SQLConnection connection(file);
        connection.SetConnected(true);
        const NamePool pool(connection, statement, columns);
        std::vector<std::vector<std::string>> rows;
        for (size_t row = 0; row < pool.RowCount(); ++row) {
            rows.emplace_back();
            for (size_t column = 0; column < columns.size(); ++column) {
                rows.back().emplace_back(pool.Value(row, column));
            }
        }
        return rows;
    }
};

TEST_F(NamePoolTest, HoldsTheRowsInTheOrderOfTheirTextsWhateverTheEnginesOrder) {
    const std::string rows = "('Welsh','male','Rhys','T.','Evans'),"
                             "('Dutch','male','Joost','P.','Berg'),"
                             "('Welsh','male','Rhys','A.','Evans'),"
                             "('Welsh','female','Carys','M.','Pryce'),"
                             "('Dutch','male','Joost','P.','Berg')";
    const std::vector<std::string> files = {
        MakeFile(kSchema + "INSERT INTO RNames VALUES " + rows + ";", "rowid.sqlite"),
        MakeFile("CREATE TABLE RNames (NAME_SET, GENDER, GivenName, MiddleInitial, Surname, "
                 "n INTEGER PRIMARY KEY); INSERT INTO RNames (NAME_SET, GENDER, GivenName, "
                 "MiddleInitial, Surname) VALUES " +
                     rows + "; UPDATE RNames SET n = -n;",
                 "reversed.sqlite"),
        MakeFile("CREATE TABLE People (a, b, c, d, e); INSERT INTO People VALUES " + rows +
                     "; CREATE VIEW RNames AS SELECT a AS NAME_SET, b AS GENDER, c AS "
                     "GivenName, d AS MiddleInitial, e AS Surname FROM People ORDER BY e DESC, "
                     "d DESC;",
                 "view.sqlite"),
    };
    const std::vector<std::vector<std::string>> expected = {
        {"Carys", "Pryce", "M.", "Welsh"}, {"Joost", "Berg", "P.", "Dutch"},
        {"Joost", "Berg", "P.", "Dutch"},  {"Rhys", "Evans", "A.", "Welsh"},
        {"Rhys", "Evans", "T.", "Welsh"},
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Pool(file, {"GivenName", "Surname", "MiddleInitial", "NAME_SET"}), expected);
    }
}

TEST_F(NamePoolTest, ReadsOnlyTheRowsTheStatementMatches) {
    const std::string file = MakeFile(kSchema + "INSERT INTO RNames VALUES "
                                                "('Welsh','male','Rhys','T.','Evans'),"
                                                "('Welsh','female','Carys','M.','Pryce'),"
                                                "('Dutch','male','Joost','P.','Berg'),"
                                                "('Czech','male','Jan','K.','Novák');");
    const struct {
        const char* name;
        std::vector<std::string> captions;
        GenderChoice gender;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"every category, male", {}, GenderChoice::Male, {{"Jan"}, {"Joost"}, {"Rhys"}}},
        {"every category, either",
         {},
         GenderChoice::Either,
         {{"Carys"}, {"Jan"}, {"Joost"}, {"Rhys"}}},
        {"English draws Welsh", {"English"}, GenderChoice::Female, {{"Carys"}}},
        {"English and Welsh", {"English", "Welsh"}, GenderChoice::Either, {{"Carys"}, {"Rhys"}}},
        {"two categories", {"Dutch", "Czech"}, GenderChoice::Male, {{"Jan"}, {"Joost"}}},
        {"nothing matches", {"Japanese"}, GenderChoice::Male, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pool(file, {"GivenName"}, ComposeBulkStatement(FilterFor(c.captions, c.gender))),
                  c.rows);
    }
}

TEST_F(NamePoolTest, TheFirstMissingColumnFailsOnlyAfterTheStatementHasRun) {
    const std::string file = MakeFile(
        "CREATE TABLE RNames (NAME_SET, GENDER, GivenName, Surname);"
        "INSERT INTO RNames VALUES ('Welsh','male','Rhys','Evans');"
        "CREATE VIEW Failing AS SELECT NAME_SET, abs(-9223372036854775807 - 1) AS x FROM RNames;");
    try {
        Pool(file, {"GivenName", "MiddleInitial", "Surname", "Nickname"});
        ADD_FAILURE() << "expected FieldNotFound";
    } catch (const FieldNotFound& missing) {
        EXPECT_STREQ(missing.what(), "Field 'MiddleInitial' not found");
    }
    // The statement's own failure comes first, as the window meets it first.
    quillbrook::testing::ExpectDatabaseError(
        [&] {
            Pool(file, {"GivenName"}, {"SELECT * FROM Failing", {}});
        },
        "integer overflow", 1);
}

// Runs the pool under a heap bound of `bytes` more than is held now, which
// says `bytes`, and gives back the failure's message, or "" when it fits.
std::string PoolUnderBound(SQLConnection& connection, const std::vector<std::string_view>& columns,
                           std::size_t bytes, const PoolBudget& budget = {}) {
    try {
        const HeapBound bound(HeapBytesHeld() + bytes, bytes);
        const NamePool pool(connection, {"SELECT * FROM RNames", {}}, columns, budget);
        return "";
    } catch (const MemoryBoundCrossed& tooMuch) {
        return tooMuch.what();
    }
}

TEST_F(NamePoolTest, RefusesRowsThatWouldTakeMoreThanItsBound) {
    // 300 distinct values of 10,000 bytes: 3 MB of text.
    const std::string file = MakeFile(
        kSchema + "INSERT INTO RNames SELECT 'Welsh', 'male', printf('%.*c', 10000, 'a') || n, "
                  "'', '' FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                  "WHERE n < 300) SELECT n FROM r);");
    SQLConnection connection(file);
    connection.SetConnected(true);
    EXPECT_EQ(PoolUnderBound(connection, {"GivenName"}, 4'000'000), "");
    EXPECT_EQ(PoolUnderBound(connection, {"GivenName"}, 2'000'000),
              "the names for these choices take more than 2 MB");

    // What the rows cost counts, not their characters alone: 300,000 rows of
    // one short text, and 20,000 short texts each kept on its own, hold far
    // less than 1 MB of characters but take more than that to keep.
    auto rows = [&](const std::string& givenName, int count) {
        return MakeFile(kSchema + "INSERT INTO RNames SELECT 'Welsh', 'male', " + givenName +
                            ", '', '' FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT "
                            "n + 1 FROM r WHERE n < " +
                            std::to_string(count) + ") SELECT n FROM r);",
                        std::to_string(count) + ".sqlite");
    };
    for (const std::string& file : {rows("'Ann'", 300'000), rows("'n' || n", 20'000)}) {
        SCOPED_TRACE(file);
        SQLConnection cheap(file);
        cheap.SetConnected(true);
        EXPECT_EQ(PoolUnderBound(cheap, {"GivenName"}, 1'000'000),
                  "the names for these choices take more than 1 MB");
    }
}

TEST_F(NamePoolTest, RefusesRowsWhoseWorkAfterTheStatementWouldNotFit) {
    // 100,000 rows of one short text: 400 kB of cells, and sorting them needs
    // 800 kB more; --unique's tables would need 2.4 MB.
    const std::string file = MakeFile(
        kSchema + "INSERT INTO RNames SELECT 'Welsh', 'male', 'Ann', '', '' FROM (WITH "
                  "RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
                  "SELECT n FROM r);");
    SQLConnection connection(file);
    connection.SetConnected(true);
    const struct {
        const char* name;
        std::size_t laterHeapBytes;
        std::size_t laterBytesPerRow;
        bool fits;
    } cases[] = {
        {"room for the rows and their sort", 2'000'000, 0, true},
        {"room for the rows, not their sort", 900'000, 0, false},
        {"room for the sort, not the caller's tables", 2'000'000, 24, false},
        {"room for the caller's tables too", 4'000'000, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolBudget budget;
        budget.laterHeapBytes = HeapBytesHeld() + c.laterHeapBytes;
        budget.laterBytesPerRow = c.laterBytesPerRow;
        EXPECT_EQ(PoolUnderBound(connection, {"GivenName"}, 100'000'000, budget),
                  c.fits ? "" : "the names for these choices take more than 100 MB");
    }
}

TEST_F(NamePoolTest, SortsTheRowsWithinTheDeadlineOnceTheStatementHasRun) {
    // 100,000 rows: enough work after the statement for several looks at the
    // clock.
    const std::string file = MakeFile(
        kSchema + "INSERT INTO RNames SELECT 'Welsh', 'male', 'G' || (n % 977), '', "
                  "'S' || (n % 131) FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT "
                  "n + 1 FROM r WHERE n < 100000) SELECT n FROM r);");
    SQLConnection connection(file);
    connection.SetConnected(true);
    using std::chrono::hours;
    const struct {
        const char* name;
        Deadline::Clock::duration fromNow;
        Deadline::Clock::duration excused;
        bool interrupted;
    } cases[] = {
        {"a deadline to come", hours(1), {}, false},
        {"a deadline past", -hours(1), {}, true},
        {"past, but by less than the time spent waiting for the reader", -hours(1), hours(2),
         false},
        {"past by more than the time spent waiting", -hours(2), hours(1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool statementDone = false;
        PoolBudget budget;
        budget.statementDone = [&] { statementDone = true; };
        Deadline deadline(Deadline::Clock::now() + c.fromNow);
        deadline.Excuse(c.excused);
        try {
            const NamePool pool(connection, {"SELECT * FROM RNames", {}}, {"GivenName", "Surname"},
                                budget, &deadline);
            EXPECT_FALSE(c.interrupted);
            EXPECT_EQ(pool.RowCount(), 100'000u);
        } catch (const RunTimeExceeded& late) {
            EXPECT_TRUE(c.interrupted);
            EXPECT_STREQ(late.what(), "interrupted");
        }
        // The statement has its own bound: the deadline is looked at after it.
        EXPECT_TRUE(statementDone);
    }
}

TEST_F(NamePoolTest, KeepsTheTextsAsTheWindowShowsThem) {
    const std::string file =
        MakeFile(kSchema + "INSERT INTO RNames VALUES ('Welsh', 'male', CAST(X'41C328FF' AS TEXT), "
                           "42, 2.5), ('Welsh', 'male', NULL, X'4A6F', '');");
    EXPECT_EQ(Pool(file, {"GivenName", "MiddleInitial", "Surname"}),
              (std::vector<std::vector<std::string>>{{"", "Jo", ""},
                                                     {"A\xEF\xBF\xBD(\xEF\xBF\xBD", "42", "2.5"}}));
}

} // namespace
} // namespace quillbrook::bulk
