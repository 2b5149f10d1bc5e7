#include "Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillbrook::names_data {
namespace {

TEST(NameText, AcceptsNamesInTheirOwnSpellingAndCapitalisation) {
    for (const char* name : {"MacDonald", "O'Brien", "van der Berg", "al-Masri", "'t Hart",
                             "Nguyễn", "Guðmundsdóttir", "Þórdís", "Dvořák", "Łukasz",
                             "Jean-Pierre", "Thu Hà", "Søren", "Åsa", "Ơn", "Hưng", "Zoë"}) {
        EXPECT_EQ(NameTextProblem(name), std::nullopt) << name;
    }
}

TEST(NameText, RefusesWhatCannotBeShownAsAName) {
    struct Case {
        std::string name;
        std::string problem;
    };
    const Case cases[] = {
        {"", "empty"},
        {" Anna", "blank at the start"},
        {"Anna ", "blank at the start or end"},
        {"Anna  Maria", "two blanks"},
        {"Anna2", "digit"},
        {"Anna (Ann)", "U+0028"},
        {"Ann[a]", "U+005B"},
        {"Ann\xE2\x80\x8B"
         "a",
         "U+200B"}, // zero-width space
        {"Ann\xE2\x80\xAE"
         "a",
         "U+202E"}, // right-to-left override
        {"Anna\x01", "control"},
        {"Anna\tMaria", "control"},
        {"Jose\xCC\x81", "combining mark"}, // e + U+0301: not NFC
        {"O\xE2\x80\x99"
         "Brien",
         "typographic apostrophe"},
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "U+0418"}, // Cyrillic, not romanized
        {"Jean--Pierre", "hyphen"},
        {"-Anna", "hyphen"},
        {"Anna-", "hyphen"},
        {"Anna ' Maria", "apostrophe"},
        {"Mr.", "U+002E"},
        {"---", "hyphen"},
        {"Ann\xC3", "UTF-8"},      // truncated sequence
        {"\xC0\xAF", "UTF-8"},     // overlong encoding
        {"\xED\xA0\x80", "UTF-8"}, // surrogate
    };
    for (const auto& c : cases) {
        const auto problem = NameTextProblem(c.name);
        ASSERT_TRUE(problem.has_value()) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
    }
}

// Each character at the edge of what a name may hold, with the exact problem:
// the blocks of letters end where they end, and the characters that look
// like letters or marks of a name are named for what they are.
TEST(NameText, RefusesEachCharacterBesideTheLettersWithItsExactProblem) {
    struct Case {
        char32_t c;
        std::string problem;
    };
    const std::string typographic = "typographic apostrophe (use the ASCII apostrophe)";
    const std::string combining = "combining mark (not NFC: use the precomposed letter)";
    const Case cases[] = {
        {U'0', "digit"},
        {U'9', "digit"},
        {0x7F, "control character"},
        {0x80, "control character"},
        {0x9F, "control character"},
        {0xA0, "character U+00A0 not allowed"},
        {0xD7, "character U+00D7 not allowed"},  // multiplication sign
        {0xF7, "character U+00F7 not allowed"},  // division sign
        {0x1C0, "character U+01C0 not allowed"}, // the click letters
        {0x1C1, "character U+01C1 not allowed"},
        {0x1C2, "character U+01C2 not allowed"},
        {0x1C3, "character U+01C3 not allowed"},
        {0x250, "character U+0250 not allowed"}, // IPA, past Latin Extended-B
        {0x2BC, typographic},
        {0x300, combining},
        {0x36F, combining},
        {0x370, "character U+0370 not allowed"},
        {0x3B1, "character U+03B1 not allowed"}, // Greek alpha
        {0x1DFF, "character U+1DFF not allowed"},
        {0x1F00, "character U+1F00 not allowed"}, // Greek Extended
        {0x2018, typographic},
        {0x2019, typographic},
        {0xFEFF, "byte order mark"},
        {0x1F600, "character U+1F600 not allowed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameTextProblem("Ann" + EncodeUtf8(c.c) + "a"), c.problem)
            << "U+" << std::hex << static_cast<unsigned>(c.c);
    }
    for (const char32_t letter :
         {char32_t{0xC0}, char32_t{0xD6}, char32_t{0xD8}, char32_t{0xF6}, char32_t{0xF8},
          char32_t{0xFF}, char32_t{0x100}, char32_t{0x1BF}, char32_t{0x1C4}, char32_t{0x24F},
          char32_t{0x1E00}, char32_t{0x1EFF}}) {
        EXPECT_EQ(NameTextProblem("Ann" + EncodeUtf8(letter) + "a"), std::nullopt)
            << "U+" << std::hex << static_cast<unsigned>(letter);
    }
    EXPECT_EQ(NameTextProblem("'"), "apostrophe without a letter beside it");
    EXPECT_EQ(NameTextProblem("Anna-'s"), "hyphen not between two letters");
}

// Every sequence the strict decoder refuses: past U+10FFFF, a lead byte of a
// five-byte form, an overlong form of each length, a continuation byte alone,
// a lead byte followed by no continuation.
TEST(NameText, DecodesOnlyShortestFormsUpToU10FFFF) {
    for (const std::string bad : {"\xF4\x90\x80\x80", "\xF8\x90\x80\x80", "\xFF", "\xC1\xBF",
                                  "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\x80",
                                  "\xC3"
                                  "A",
                                  "\xE1\xBB", "\xF0\x9F\x98"}) {
        EXPECT_EQ(DecodeUtf8(bad), std::nullopt) << ::testing::PrintToString(bad);
    }
    const std::u32string edges = {0x7F,   0x80,   0x7FF,   0x800,   0xD7FF,
                                  0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    std::string encoded;
    for (const char32_t c : edges) {
        encoded += EncodeUtf8(c);
    }
    EXPECT_EQ(encoded, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    const auto decoded = DecodeUtf8(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::u32string(decoded->begin(), decoded->end()), edges);
}

TEST(NameText, DecodesAndEncodesEveryLengthOfSequence) {
    const std::u32string codePoints = {U'A', 0xE9, 0x1EC5, 0x1F600};
    std::string encoded;
    for (const char32_t c : codePoints) {
        encoded += EncodeUtf8(c);
    }
    EXPECT_EQ(encoded, "A\xC3\xA9\xE1\xBB\x85\xF0\x9F\x98\x80");
    const auto decoded = DecodeUtf8(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::u32string(decoded->begin(), decoded->end()), codePoints);
}

TEST(MiddleInitial, IsTheFirstLetterAsACapitalAndAFullStop) {
    struct Case {
        const char* name;
        const char* initial;
    };
    const Case cases[] = {
        {"John", "J."}, {"al-Rashid", "A."}, {"'t Hooft", "T."}, {"łucja", "Ł."}, {"Ōta", "Ō."},
        {"ðan", "Ð."},  {"þóra", "Þ."},      {"ễ", "Ễ."},        {"ơn", "Ơ."},    {"ưng", "Ư."},
        {"ňa", "Ň."},   {"ÿves", "Ÿ."},      {"ıra", "I."},      {"žana", "Ž."},  {"ǆuro", "Ǆ."},
        {"ǎna", "Ǎ."},  {"Ärla", "Ä."},      {"ș", "Ș."},        {"ḑ", "Ḑ."},     {"ř", "Ř."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InitialOf(c.name), std::optional<std::string>(c.initial)) << c.name;
    }
    // The title-case digraphs are capitals; the last letters of Latin
    // Extended Additional have their capitals.
    for (const auto& c : std::vector<Case>{{"ǅuro", "ǅ."},
                                           {"ǈubica", "ǈ."},
                                           {"ǋiko", "ǋ."},
                                           {"ǲenan", "ǲ."},
                                           {"ẕa", "Ẕ."},
                                           {"ỻa", "Ỻ."},
                                           {"ỿa", "Ỿ."}}) {
        EXPECT_EQ(InitialOf(c.name), std::optional<std::string>(c.initial)) << c.name;
    }
    EXPECT_EQ(InitialOf("ßa"), std::nullopt) << "ß has no single capital";
    EXPECT_EQ(InitialOf("'-'"), std::nullopt);
}

TEST(MiddleInitial, CapitalsAreRecognisedAndSmallLettersAreNot) {
    for (const char32_t upper :
         {U'A', U'Z', char32_t{0xC0}, char32_t{0xDE}, char32_t{0x141}, char32_t{0x158},
          char32_t{0x17D}, char32_t{0x1A0}, char32_t{0x1AF}, char32_t{0x1EC4}, char32_t{0x1E9E}}) {
        EXPECT_TRUE(IsUpperLatin(upper)) << static_cast<unsigned>(upper);
    }
    for (const char32_t lower : {U'a', U'z', char32_t{0xD7}, char32_t{0xDF}, char32_t{0xFE},
                                 char32_t{0x142}, char32_t{0x159}, char32_t{0x17E}, char32_t{0x1A1},
                                 char32_t{0x1B0}, char32_t{0x1EC5}, U'.', U'1'}) {
        EXPECT_FALSE(IsUpperLatin(lower)) << static_cast<unsigned>(lower);
    }
}

} // namespace
} // namespace quillbrook::names_data
