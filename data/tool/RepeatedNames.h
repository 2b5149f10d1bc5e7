#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook::names_data {

// A person whose surname is his own given name, or is formed from it, reads as
// a joke ("Ivan Ivanov", "Hans Hansen", "Jan Jansen", "Jan John"), whatever
// the culture that writes it; the build draws such a person again.
//
// Names are compared by their key: small letters without accents, "y" as "i",
// each run of one letter written once; blanks, hyphens and apostrophes left
// out. A surname repeats a given name when its key, or the key of its last
// part after the particles and patronymic prefixes written before it (al-,
// van der, Mac, Mc, Fitz, O'), is
// - the given name's own key, or that of the given name without its last
//   vowel (Jana and Jan) or with the vowel before its last consonant dropped
//   (Petar and Petr, Pavel and Pavl), also against the surname without its own
//   last vowel (Marina and Marino, Gabriela and Gabriel);
// - one of those stems followed by one of the surname endings the cultures
//   form from given names (-ov, -ova, -sen, -son, -s, -ić, -ović, -ski,
//   -owski, -ová, -ek, -ů, -nen, -la, -ez, -i, -zadeh …), where the surname
//   has at least four letters: "Li Liu" stays, "Ivo Ivić" does not;
// - or another language's form of the given name (Jan and John, Pavel and
//   Paul), from a short table of the names that travel most.
// A name of each part of a compound given name counts as a given name too.
//
// Where the names are written syllables (Chinese pinyin, Vietnamese), a
// letter or a tone mark more makes another word (Hải and Hà, Li and Lin): there
// a surname repeats a given name only as the same syllable, letter for letter,
// the whole given name or one syllable of it (Hồng Nhung Hồng).
enum class NameWriting { Words, Syllables };

bool SurnameRepeatsGivenName(std::string_view given, std::string_view surname,
                             NameWriting writing = NameWriting::Words);

// The same rule for one given name against many surnames: what the given name
// makes of a surname is worked out once.
class RepeatedGivenName {
public:
    explicit RepeatedGivenName(std::string_view given, NameWriting writing = NameWriting::Words);
    bool RepeatedBy(std::string_view surname) const;

private:
    NameWriting writing_;
    std::set<std::string> syllables_; // the given name and each of its parts, as written
    std::set<std::string> stems_;     // the name and its stems, as keys
    std::set<std::string> formed_;    // stems with an ending, and other languages' forms
};

// The key a name is compared by (see above), without removing any particle.
std::string ComparisonKey(std::string_view name);

// The endings the rule adds to a given name's stem, as keys.
const std::vector<std::string_view>& SurnameEndings();

} // namespace quillbrook::names_data
