#include "Text.h"

#include <gtest/gtest.h>
#include <string>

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
    EXPECT_EQ(InitialOf("ßa"), std::nullopt) << "ß has no single capital";
    EXPECT_EQ(InitialOf("'-'"), std::nullopt);
}

TEST(MiddleInitial, CapitalsAreRecognisedAndSmallLettersAreNot) {
    for (const char32_t upper :
         {U'A', U'Z', char32_t{0xC0}, char32_t{0xDE}, char32_t{0x141}, char32_t{0x158},
          char32_t{0x17D}, char32_t{0x1A0}, char32_t{0x1AF}, char32_t{0x1EC4}, char32_t{0x1E9E}}) {
        EXPECT_TRUE(IsUpperLatin(upper)) << static_cast<unsigned>(upper);
    }
    for (const char32_t lower :
         {U'a', U'z', char32_t{0xDF}, char32_t{0xFE}, char32_t{0x142}, char32_t{0x159},
          char32_t{0x17E}, char32_t{0x1A1}, char32_t{0x1B0}, char32_t{0x1EC5}, U'.', U'1'}) {
        EXPECT_FALSE(IsUpperLatin(lower)) << static_cast<unsigned>(lower);
    }
}

} // namespace
} // namespace quillbrook::names_data
