// Checks that each romanized category writes its names by one scheme, for the
// rules of each scheme that can be read off the written name alone: the
// simplified BGN/PCGN of the Russian and Chechen sets, modified Hepburn
// without macrons for Japanese, the Persian scheme of the Persian set, and the
// old-style tone placement of the Vietnamese set. Each rule is first tried on
// forms it must accept and forms it must refuse, then applied to the sources.

#include "Culture.h"
#include "FamousPeople.h"
#include "Sources.h"
#include "Support.h"
#include "Text.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook::names_data {
namespace {

using testing::DropEnd;
using testing::EndsWith;

// A scheme's verdict on one name: what breaks the scheme, or "" when nothing does.
using Scheme = std::function<std::string(const std::string&)>;

std::string Lower(const std::string& name) {
    std::string lower = name;
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool OnlyAsciiLettersAnd(const std::string& name, std::string_view others) {
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               others.find(c) != std::string_view::npos;
    });
}

bool IsVowel(char c) {
    return std::string_view("aeiouy").find(c) != std::string_view::npos;
}

// Simplified BGN/PCGN from Cyrillic: ASCII letters only (ё is yo, ь and ъ leave
// no apostrophe), х is kh and дж dzh (no h, j or c of their own), е after a
// vowel is ye (Andreyev, Musayev), and a final -ий or -ый is -y (Dmitry, Yury).
std::string BgnProblem(const std::string& name) {
    if (!OnlyAsciiLettersAnd(name, "-")) {
        return "a letter or sign the scheme does not write";
    }
    const std::string w = Lower(name);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        const char before = i > 0 ? w[i - 1] : '\0';
        const char after = i + 1 < w.size() ? w[i + 1] : '\0';
        if (c == 'j' || c == 'q' || c == 'w' || c == 'x') {
            return std::string("\"") + c + "\", which the scheme never writes";
        }
        if (c == 'c' && after != 'h') {
            return "c outside ch";
        }
        if (c == 'h' && std::string_view("kzcs").find(before) == std::string_view::npos) {
            return "h outside kh, zh, ch, sh";
        }
        if (c == 'e' && before != '\0' && before != 'y' && IsVowel(before)) {
            return "e after a vowel, which the scheme writes ye";
        }
    }
    if (EndsWith(w, "iy") || EndsWith(w, "yy")) {
        return "a final -iy, which the scheme writes -y";
    }
    return "";
}

// Whether `w` from `at` on is a sequence of modified Hepburn syllables.
bool IsHepburnFrom(const std::string& w, std::size_t at) {
    if (at == w.size()) {
        return true;
    }
    static const std::vector<std::string> syllables = [] {
        std::vector<std::string> all{"a",   "i",   "u",   "e",  "o",  "shi", "chi", "tsu",
                                     "fu",  "ji",  "ja",  "ju", "jo", "sha", "shu", "sho",
                                     "cha", "chu", "cho", "ya", "yu", "yo",  "wa"};
        // Rows whose five syllables are consonant + vowel, and those with
        // consonant + y + a, u, o; Hepburn writes the other sounds of the s, z,
        // t, d and h rows as shi, ji, chi, tsu, zu, fu.
        for (const std::string consonant : {"k", "g", "n", "b", "p", "m", "r", "h"}) {
            for (const char vowel : std::string("aiueo")) {
                if (!(consonant == "h" && vowel == 'u')) {
                    all.push_back(consonant + vowel);
                }
            }
            for (const char vowel : std::string("auo")) {
                all.push_back(consonant + "y" + vowel);
            }
        }
        for (const std::string s :
             {"sa", "su", "se", "so", "za", "zu", "ze", "zo", "ta", "te", "to", "da", "de", "do"}) {
            all.push_back(s);
        }
        std::sort(all.begin(), all.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        return all;
    }();
    for (const auto& syllable : syllables) {
        if (w.compare(at, syllable.size(), syllable) == 0 &&
            IsHepburnFrom(w, at + syllable.size())) {
            return true;
        }
    }
    const char c = w[at];
    const char next = at + 1 < w.size() ? w[at + 1] : '\0';
    // The syllabic n stands before a consonant other than y, or at the end;
    // before a vowel it begins the next syllable.
    if (c == 'n' && (next == '\0' || (!IsVowel(next) && next != 'y'))) {
        return IsHepburnFrom(w, at + 1);
    }
    // A doubled consonant (Hattori, Hokkaido, Beppu), and t before ch.
    if (std::string_view("kstp").find(c) != std::string_view::npos &&
        (next == c || (c == 't' && next == 'c'))) {
        return IsHepburnFrom(w, at + 1);
    }
    return false;
}

// Modified Hepburn without macrons: ASCII letters only, every name a sequence
// of Hepburn syllables (so no Kunrei si, ti, tu, hu, zi, no oh for a long o,
// no m for the syllabic n), and a long vowel written once (Yuko, not Yuuko or
// Youko). `twoVowels` are names whose o-u or o-o belong to two syllables of two
// words (Inoue: i-no-ue, 井上).
Scheme HepburnScheme(std::set<std::string> twoVowels) {
    return [twoVowels = std::move(twoVowels)](const std::string& name) -> std::string {
        if (!OnlyAsciiLettersAnd(name, "")) {
            return "a letter or sign the scheme does not write (no macrons, no apostrophe)";
        }
        const std::string w = Lower(name);
        if (!IsHepburnFrom(w, 0)) {
            return "not a sequence of Hepburn syllables";
        }
        if (twoVowels.count(name) == 0) {
            for (const char* twice : {"ou", "oo", "uu"}) {
                if (w.find(twice) != std::string::npos) {
                    return std::string("\"") + twice + "\" for a long vowel, written once here";
                }
            }
        }
        return "";
    };
}

// The Persian set's scheme: ASCII letters only, compound names one word
// (Alireza, Hosseinzadeh), ayn and hamza never an apostrophe; gh for both
// ghain and qaf (no q), kh for khe (no x), ch only; w only in the diphthong ow
// (Khosrow, Kowsar), long u always ou (Mahmoud, Davoud), the diphthong ey
// always ei (Hossein, Keivan), no vowel doubled for length, and the silent
// final h written -eh (Fatemeh, Somayeh).
std::string PersianProblem(const std::string& name) {
    if (!OnlyAsciiLettersAnd(name, "")) {
        return "a letter or sign the scheme does not write";
    }
    const std::string w = Lower(name);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        const char before = i > 0 ? w[i - 1] : '\0';
        const char after = i + 1 < w.size() ? w[i + 1] : '\0';
        if (c == 'q' || c == 'x') {
            return std::string("\"") + c + "\", which the scheme writes gh or kh";
        }
        if (c == 'c' && after != 'h') {
            return "c outside ch";
        }
        if (c == 'w' && (before != 'o' || IsVowel(after))) {
            return "w outside the diphthong ow";
        }
        if (c == 'u' && before != 'o') {
            return "u outside ou";
        }
        if (c == 'y' && before == 'e' && !IsVowel(after)) {
            return "the diphthong ey, which the scheme writes ei";
        }
        if (IsVowel(c) && c != 'y' && after == c) {
            return "a vowel written twice";
        }
    }
    if (EndsWith(w, "e")) {
        return "a final -e, which the scheme writes -eh";
    }
    return "";
}

// The tone mark of a Vietnamese letter, and the letter without it.
struct ToneOf {
    char32_t vowel = 0; // the letter without its tone mark; 0 for no vowel
    bool marked = false;
};

ToneOf Tone(char32_t letter) {
    static const std::u32string plain = U"aăâeêioôơuưy";
    static const std::u32string toned[] = {U"àằầèềìòồờùừỳ", U"áắấéếíóốớúứý", U"ảẳẩẻểỉỏổởủửỷ",
                                           U"ãẵẫẽễĩõỗỡũữỹ", U"ạặậẹệịọộợụựỵ"};
    for (const auto& row : toned) {
        const auto at = row.find(letter);
        if (at != std::u32string::npos) {
            return {plain[at], true};
        }
    }
    return {plain.find(letter) != std::u32string::npos ? letter : 0, false};
}

// Old-style tone placement, one style for the whole set: in a syllable that
// ends in oa, oe or uy, the mark sits on the first of the two vowels (Hòa,
// Thủy, not Hoà, Thuỷ); after q the u belongs to the consonant (Quý).
std::string VietnameseToneProblem(const std::string& name) {
    const auto letters = DecodeUtf8(name);
    if (!letters) {
        return "not UTF-8";
    }
    std::vector<std::u32string> syllables(1);
    for (const char32_t c : *letters) {
        if (c == U' ') {
            syllables.emplace_back();
        } else {
            syllables.back() += c;
        }
    }
    for (const auto& syllable : syllables) {
        if (syllable.size() < 2) {
            continue;
        }
        const auto first = Tone(syllable[syllable.size() - 2]);
        const auto second = Tone(syllable[syllable.size() - 1]);
        const std::u32string pair{first.vowel, second.vowel};
        const bool afterQ = syllable.size() >= 3 && (syllable[syllable.size() - 3] == U'q' ||
                                                     syllable[syllable.size() - 3] == U'Q');
        if ((pair == U"oa" || pair == U"oe" || (pair == U"uy" && !afterQ)) && second.marked) {
            return "the tone mark on the second vowel of an open syllable (new style)";
        }
    }
    return "";
}

// The schemes of the romanized categories the file's rules hold for.
const std::map<std::string, Scheme>& Schemes() {
    static const std::map<std::string, Scheme> schemes{
        {"Russian", BgnProblem},
        {"Chechen", BgnProblem},
        {"Japanese", HepburnScheme({"Inoue"})},
        {"Persian", PersianProblem},
        {"Vietnamese", VietnameseToneProblem},
    };
    return schemes;
}

TEST(Romanisation, EachSchemeAcceptsItsOwnFormsAndRefusesOthers) {
    struct Case {
        std::string category;
        std::string name;
        std::string problem; // part of the verdict; "" for a form the scheme writes
    };
    const Case cases[] = {
        {"Russian", "Andreyev", ""},
        {"Russian", "Semyonov", ""},
        {"Russian", "Lom-Ali", ""},
        {"Russian", "Andreev", "e after a vowel"},
        {"Russian", "Dmitriy", "final -iy"},
        {"Russian", "Semënov", "letter or sign"},
        {"Russian", "Il'yin", "letter or sign"},
        {"Russian", "Chaikovskij", "\"j\""},
        {"Russian", "Mikhail", ""},
        {"Russian", "Mihail", "h outside"},
        {"Russian", "Carina", "c outside ch"},
        {"Chechen", "Dzhokhar", ""},
        {"Chechen", "Djokhar", "\"j\""},
        {"Chechen", "Musaev", "e after a vowel"},
        {"Japanese", "Shinichi", ""},
        {"Japanese", "Hattori", ""},
        {"Japanese", "Iida", ""},
        {"Japanese", "Kenichi", ""},
        {"Japanese", "Inoue", ""},
        {"Japanese", "Shun", ""},
        {"Japanese", "Sinzi", "Hepburn syllables"},
        {"Japanese", "Tutomu", "Hepburn syllables"},
        {"Japanese", "Satoh", "Hepburn syllables"},
        {"Japanese", "Ohno", "Hepburn syllables"},
        {"Japanese", "Namba", "Hepburn syllables"},
        {"Japanese", "Ken'ichi", "letter or sign"},
        {"Japanese", "Yūko", "letter or sign"},
        {"Japanese", "Yuuko", "\"uu\""},
        {"Japanese", "Yousuke", "\"ou\""},
        {"Japanese", "Oono", "\"oo\""},
        {"Persian", "Hossein", ""},
        {"Persian", "Khosrow", ""},
        {"Persian", "Mahmoud", ""},
        {"Persian", "Fatemeh", ""},
        {"Persian", "Ghasem", ""},
        {"Persian", "Qasem", "\"q\""},
        {"Persian", "Keyvan", "ey"},
        {"Persian", "Mahmud", "u outside ou"},
        {"Persian", "Saeed", "twice"},
        {"Persian", "Fateme", "-eh"},
        {"Persian", "Mohammad Reza", "letter or sign"},
        {"Persian", "Sa'id", "letter or sign"},
        {"Persian", "Wahid", "w outside"},
        {"Vietnamese", "Hòa", ""},
        {"Vietnamese", "Thủy", ""},
        {"Vietnamese", "Quý", ""},
        {"Vietnamese", "Hoàng", ""},
        {"Vietnamese", "Thu Thủy", ""},
        {"Vietnamese", "Hoà", "new style"},
        {"Vietnamese", "Thuỷ", "new style"},
        {"Vietnamese", "Thu Thuỷ", "new style"},
    };
    for (const auto& c : cases) {
        const auto verdict = Schemes().at(c.category)(c.name);
        if (c.problem.empty()) {
            EXPECT_EQ(verdict, "") << c.category << " " << c.name;
        } else {
            EXPECT_NE(verdict.find(c.problem), std::string::npos)
                << c.category << " " << c.name << ": \"" << verdict << "\"";
        }
    }
}

class RomanisedSources : public ::testing::Test {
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

std::map<std::string, CategorySource> RomanisedSources::sources_;

TEST_F(RomanisedSources, EveryNameFollowsItsCategorysOneScheme) {
    for (const auto& [category, scheme] : Schemes()) {
        ASSERT_EQ(sources_.count(category), 1u) << category;
        std::vector<std::string> problems;
        for (const auto& entry : sources_.at(category).entries) {
            const auto verdict = scheme(entry.name);
            if (!verdict.empty()) {
                problems.push_back(sources_.at(category).path + ":" + std::to_string(entry.line) +
                                   ": " + entry.name + ": " + verdict);
            }
        }
        EXPECT_TRUE(problems.empty()) << category << ":" << testing::Lines(problems);
    }
}

// A famous person is refused only as the names file would write the name, so
// the lists follow the file's scheme too.
TEST_F(RomanisedSources, EveryFamousNameFollowsItsCategorysScheme) {
    std::vector<std::string> errors;
    const auto lists = ReadFamousDirectory(
        std::filesystem::path(QB_NAMES_SOURCES) / std::string(kFamousFolder), errors);
    ASSERT_TRUE(errors.empty()) << testing::Lines(errors);
    std::set<std::string> checked;
    std::vector<std::string> problems;
    for (const auto& list : lists) {
        const auto scheme = Schemes().find(list.category);
        if (scheme == Schemes().end()) {
            continue;
        }
        checked.insert(list.category);
        for (const auto& person : list.people) {
            for (const auto& name : {person.given, person.surname}) {
                const auto verdict = scheme->second(name);
                if (!verdict.empty()) {
                    problems.push_back(list.path + ":" + std::to_string(person.line) + ": " + name +
                                       ": " + verdict);
                }
            }
        }
    }
    EXPECT_EQ(checked.size(), Schemes().size());
    EXPECT_TRUE(problems.empty()) << testing::Lines(problems);
}

// The surnames formed on a given name with ё that would write it e: Семён
// gives Семёнов, which is Semyonov beside Semyon; Semenov would romanize one
// name of a person one way and the other another. Only surnames whose stress
// leaves the ё, so that Russian writes е there, take the e: `stressMoves`.
std::vector<std::string>
YoBrokenBetweenGivenNameAndSurname(const CategorySource& source,
                                   const std::set<std::string>& stressMoves) {
    std::set<std::string> surnames;
    for (const auto& entry : source.entries) {
        if (entry.kind == Kind::Surname) {
            surnames.insert(entry.name);
        }
    }
    std::vector<std::string> problems;
    for (const auto& entry : source.entries) {
        if (entry.kind != Kind::Given || entry.name.find("yo") == std::string::npos) {
            continue;
        }
        // Built by appending: GCC 12 at -O3 warns falsely on replace() here.
        std::string stem;
        for (size_t at = 0; at < entry.name.size();) {
            if (entry.name.compare(at, 2, "yo") == 0) {
                stem += 'e';
                at += 2;
            } else {
                stem += entry.name[at++];
            }
        }
        if (EndsWith(stem, "a")) { // Alyona: Alenin
            stem = DropEnd(stem, 1);
        }
        for (const std::string ending : {"ov", "ev", "in", "ova", "eva", "ina"}) {
            const auto surname = stem + ending;
            if (surnames.count(surname) > 0 && stressMoves.count(surname) == 0) {
                problems.push_back(entry.name + " beside " + surname);
            }
        }
    }
    return problems;
}

TEST_F(RomanisedSources, RussianYoIsWrittenAlikeInGivenNameAndSurname) {
    // Петров: Пётр's ё is unstressed in the surname, so е.
    const std::set<std::string> stressMoves{"Petrov", "Petrova"};

    CategorySource mixed;
    for (const auto& [kind, name] :
         std::vector<std::pair<Kind, std::string>>{{Kind::Given, "Artyom"},
                                                   {Kind::Given, "Pyotr"},
                                                   {Kind::Given, "Alyona"},
                                                   {Kind::Surname, "Artemova"},
                                                   {Kind::Surname, "Semenov"},
                                                   {Kind::Surname, "Petrov"},
                                                   {Kind::Surname, "Alenina"}}) {
        Entry entry;
        entry.kind = kind;
        entry.name = name;
        mixed.entries.push_back(entry);
    }
    EXPECT_EQ(YoBrokenBetweenGivenNameAndSurname(mixed, stressMoves),
              (std::vector<std::string>{"Artyom beside Artemova", "Alyona beside Alenina"}));

    ASSERT_EQ(sources_.count("Russian"), 1u);
    const auto problems = YoBrokenBetweenGivenNameAndSurname(sources_.at("Russian"), stressMoves);
    EXPECT_TRUE(problems.empty()) << testing::Lines(problems);
    // The given names that carry ё are there to be checked.
    std::set<std::string> names;
    for (const auto& entry : sources_.at("Russian").entries) {
        names.insert(entry.name);
    }
    for (const char* name : {"Semyon", "Fyodor", "Artyom", "Semyonov", "Fyodorova"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

} // namespace
} // namespace quillbrook::names_data
