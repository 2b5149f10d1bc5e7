#include "RepeatedNames.h"

#include "Text.h"

#include <algorithm>
#include <array>
#include <set>

namespace quillbrook::names_data {

namespace {

// The small letter without accents of each letter of a block, from its first
// code point on; '.' where the letter has none of its own (Æ, Þ, ß, Œ, Ĳ, which
// BaseLetters spells out, and the few letters of Latin Extended-B that are no
// accented form of a Latin letter, which compare as they are).
constexpr std::string_view kLatin1 = // U+00C0..U+00FF
    "aaaaaa.ceeeeiiiidnooooo.ouuuuy..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y";
constexpr std::string_view kExtendedA = // U+0100..U+017F
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii..jjkk.lllllll"
    "lllnnnnnn...oooooo..rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
constexpr std::string_view kExtendedB = // U+0180..U+024F
    "b......................i........oo.............uu....zz........."
    ".............aaiioouuuuuuuuuu.aaaa..ggggkkoooo..j...gg..nnaa..oo"
    "aaaaeeeeiiiioooorrrruuuusstt..hh......aaeeooooooooyy......acc..."
    "......eejj..rryy";
constexpr std::string_view kExtendedAdditional = // U+1E00..U+1EFF
    "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"
    "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"
    "wwwwwwwwwwxxxxyyzzzzzzhtwy......aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"
    "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy......";

std::string BaseLetters(char32_t c) {
    if (c < 0x80) {
        const char ascii = static_cast<char>(c);
        return std::string(1, ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii + 32) : ascii);
    }
    switch (c) {
    case 0xC6: // Æ
    case 0xE6:
        return "ae";
    case 0xDE: // Þ
    case 0xFE:
        return "th";
    case 0xDF: // ß
    case 0x1E9E:
        return "ss";
    case 0x132: // Ĳ
    case 0x133:
        return "ij";
    case 0x152: // Œ
    case 0x153:
        return "oe";
    default:
        break;
    }
    const auto fromTable = [c](std::string_view table, char32_t first) -> char {
        return c >= first && c - first < table.size() ? table[c - first] : '.';
    };
    char base = '.';
    if (c >= 0xC0 && c <= 0xFF) {
        base = fromTable(kLatin1, 0xC0);
    } else if (c >= 0x100 && c <= 0x17F) {
        base = fromTable(kExtendedA, 0x100);
    } else if (c >= 0x180 && c <= 0x24F) {
        base = fromTable(kExtendedB, 0x180);
    } else if (c >= 0x1E00 && c <= 0x1EFF) {
        base = fromTable(kExtendedAdditional, 0x1E00);
    }
    return base == '.' ? EncodeUtf8(c) : std::string(1, base);
}

// The letters of `name`, small and without accents, "y" as "i"; every other
// character left out.
std::string Fold(std::string_view name) {
    std::string folded;
    const auto decoded = DecodeUtf8(name);
    if (!decoded) {
        return folded;
    }
    for (const char32_t c : *decoded) {
        if (IsLatinLetter(c)) {
            for (char letter : BaseLetters(c)) {
                folded += letter == 'y' ? 'i' : letter;
            }
        }
    }
    return folded;
}

// Each run of one letter written once: Janssen and Jansen, Hans + sen.
std::string Collapse(std::string_view folded) {
    std::string out;
    for (const char c : folded) {
        if (out.empty() || out.back() != c) {
            out += c;
        }
    }
    return out;
}

std::size_t LetterCount(std::string_view key) {
    return static_cast<std::size_t>(std::count_if(key.begin(), key.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool IsVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// The given name as the surnames formed from it begin: itself, without its
// last vowel (Jana: Jan-ová, Marko: Mark-ović), and without the vowel before
// its last consonant (Petar: Petr-ović, Pavel: Pavl-ov).
std::vector<std::string> StemsOf(const std::string& folded) {
    std::vector<std::string> stems{folded};
    const auto n = folded.size();
    if (n >= 3 && IsVowel(folded[n - 1])) {
        stems.push_back(folded.substr(0, n - 1));
    }
    if (n >= 4 && !IsVowel(folded[n - 1]) && (folded[n - 2] == 'a' || folded[n - 2] == 'e') &&
        !IsVowel(folded[n - 3])) {
        stems.push_back(folded.substr(0, n - 2) + folded[n - 1]);
    }
    return stems;
}

// The surname's last part, after the particles written before it in small
// letters (al-Hassan, van der Berg, de la Cruz).
std::string_view WithoutParticles(std::string_view surname) {
    for (;;) {
        const auto separator = surname.find_first_of(" -");
        const bool particle = separator != std::string_view::npos && !surname.empty() &&
                              static_cast<unsigned char>(surname.front()) < 0x80 &&
                              surname.front() >= 'a' && surname.front() <= 'z';
        if (!particle) {
            return surname;
        }
        surname.remove_prefix(separator + 1);
    }
}

// The surname without a patronymic prefix (MacDonald, McNeil, FitzGerald,
// O'Brien), or nothing when it has none.
std::string_view WithoutPrefix(std::string_view surname) {
    for (const std::string_view prefix : {"Mac", "Mc", "Fitz", "O'"}) {
        if (surname.size() > prefix.size() && surname.substr(0, prefix.size()) == prefix &&
            surname[prefix.size()] >= 'A' && surname[prefix.size()] <= 'Z') {
            return surname.substr(prefix.size());
        }
    }
    return {};
}

// Forms of one name in the languages of the lists, where one form is also
// another language's surname (John, Paul, Frank, Thomas); a given name and a
// surname of one group are one name twice.
const std::vector<std::set<std::string>>& OtherLanguageForms() {
    static const std::vector<std::set<std::string>> groups = [] {
        const std::vector<std::vector<std::string_view>> names{
            {"Jan", "John", "Jon", "Johan", "Johann", "Johannes", "Juan", "João", "Jean",
             "Giovanni", "Ivan", "Iain", "Ian", "Sean", "János", "Jens", "Hans"},
            {"Pavel", "Paul", "Paweł", "Pál", "Paolo", "Pablo", "Paulo", "Poul", "Pavle"},
            {"Petr", "Peter", "Piotr", "Pieter", "Pierre", "Pedro", "Pietro", "Petar", "Peder",
             "Pétur", "Pyotr", "Péter"},
            {"Štěpán", "Stefan", "Štefan", "Stephen", "Steven", "István", "Esteban", "Stefano",
             "Étienne", "Stjepan", "Szczepan", "Stepan"},
            {"František", "Franc", "Frank", "Franz", "Francis", "François", "Francesco",
             "Francisco", "Franjo", "Ferenc", "Frans"},
            {"Jakub", "Jacob", "Jakob", "Jacques", "James", "Jaime", "Giacomo", "Jakov", "Yakov"},
            {"Josef", "Joseph", "Józef", "José", "Giuseppe", "József", "Josip", "Jozef"},
            {"Michal", "Michael", "Michel", "Miguel", "Michele", "Mikhail", "Mihály", "Mikael",
             "Michał", "Mihael"},
            {"Tomáš", "Thomas", "Tom", "Tomasz", "Tamás", "Tommaso", "Tomás", "Tomas"},
            {"Mikuláš", "Nicholas", "Nicolas", "Nikolaj", "Nikola", "Nicola", "Nikolay", "Nikolaos",
             "Miklós"},
            {"Vilém", "William", "Willem", "Wilhelm", "Guillaume", "Guillermo", "Guglielmo",
             "Vilmos"},
            {"Jindřich", "Henry", "Henri", "Heinrich", "Hendrik", "Henrik", "Enrique", "Enrico",
             "Henryk"},
            {"Karel", "Karl", "Carl", "Charles", "Carlos", "Carlo", "Karol", "Károly"},
            {"Ondřej", "Andrew", "Andreas", "André", "Andrea", "Andrés", "Andrzej", "Andrey",
             "Andrei", "Anders", "András"},
            {"Jiří", "George", "Georg", "Jorge", "Giorgio", "Jürgen", "Jørgen", "György",
             "Georgios", "Juraj", "Jerzy", "Yury"},
            {"Ludvík", "Ludwig", "Louis", "Luis", "Luigi", "Lajos", "Ludovic"},
            {"Marie", "Mary", "Maria", "María", "Marija", "Mária", "Maija"},
            {"Kateřina", "Katherine", "Catherine", "Katharina", "Katarina", "Caterina", "Katalin",
             "Katarzyna", "Yekaterina"},
            {"Alžběta", "Elizabeth", "Elisabeth", "Erzsébet", "Elżbieta", "Elisabetta"},
            {"Walter", "Walther", "Valter", "Gualtiero", "Gautier", "Gauthier"},
        };
        std::vector<std::set<std::string>> keys;
        for (const auto& group : names) {
            std::set<std::string> set;
            for (const auto name : group) {
                set.insert(ComparisonKey(name));
            }
            keys.push_back(std::move(set));
        }
        return keys;
    }();
    return groups;
}

// The keys of a surname as the rule compares it: its last part after the
// particles, and that part without its patronymic prefix, each as it is and
// without its last vowel (for the other gender's form of a name).
struct SurnameKeys {
    std::vector<std::string> whole;
    std::vector<std::string> shorter;
};

SurnameKeys KeysOfSurname(std::string_view surname) {
    SurnameKeys keys;
    const auto last = WithoutParticles(surname);
    std::vector<std::string> parts{Fold(last)};
    if (const auto unprefixed = WithoutPrefix(last); !unprefixed.empty()) {
        parts.push_back(Fold(unprefixed));
    }
    for (auto& part : parts) {
        keys.whole.push_back(Collapse(part));
        if (part.size() >= 4 && IsVowel(part.back())) {
            part.pop_back();
            keys.shorter.push_back(Collapse(part));
        }
    }
    return keys;
}

} // namespace

std::string ComparisonKey(std::string_view name) {
    return Collapse(Fold(name));
}

const std::vector<std::string_view>& SurnameEndings() {
    static const std::vector<std::string_view> endings{
        // Germanic and English: Peters, Hansen, Larsson, Janssens, Jansz, Davies
        "s", "es", "is", "ies", "ens", "sen", "sens", "son", "sz", "dottir", "sdottir",
        // Slavic: Ivanov, Ivanova, Pavlov, Ilyin, Michalski, Jánský, Janovská,
        // Jakubowski, Ivanović, Petrović, Martinek, Pavlík, Janák, Janů, Petrenko
        "ov", "ova", "ev", "eva", "in", "ina", "ski", "ska", "skaia", "cki", "cka", "ovski",
        "ovska", "owski", "owska", "ewski", "ewska", "ic", "ovic", "evic", "ek", "ik", "ak", "u",
        "enko", "uk",
        // Finnish: Heikkinen, Mattila, Pekkala, Mikkola
        "nen", "inen", "la", "ila", "ala", "ola",
        // Spanish and Portuguese: Fernández, Martínez, Fernandes
        "ez",
        // Italian and Persian: Martini, Paoli, Hosseini, Rezaei, Karimian, Alizadeh, Alipour
        "i", "ei", "ian", "zadeh", "pour"};
    return endings;
}

RepeatedGivenName::RepeatedGivenName(std::string_view given, NameWriting writing)
    : writing_(writing) {
    // The whole name and, for a compound one, each of its parts.
    syllables_.insert(std::string(given));
    std::size_t start = 0;
    for (std::size_t i = 0; i <= given.size(); ++i) {
        if (i == given.size() || given[i] == ' ' || given[i] == '-') {
            if (start > 0 || i < given.size()) {
                syllables_.insert(std::string(given.substr(start, i - start)));
            }
            start = i + 1;
        }
    }
    if (writing_ == NameWriting::Syllables) {
        return;
    }
    for (const auto& part : syllables_) {
        const auto name = Fold(part);
        if (name.empty()) {
            continue;
        }
        for (const auto& stem : StemsOf(name)) {
            stems_.insert(Collapse(stem));
            for (const auto ending : SurnameEndings()) {
                auto formed = Collapse(stem + std::string(ending));
                if (LetterCount(formed) >= 4) {
                    formed_.insert(std::move(formed));
                }
            }
        }
        for (const auto& forms : OtherLanguageForms()) {
            if (forms.count(Collapse(name)) > 0) {
                formed_.insert(forms.begin(), forms.end());
            }
        }
    }
}

bool RepeatedGivenName::RepeatedBy(std::string_view surname) const {
    if (writing_ == NameWriting::Syllables) {
        return syllables_.count(std::string(surname)) > 0;
    }
    const auto keys = KeysOfSurname(surname);
    const auto any = [](const std::vector<std::string>& candidates,
                        const std::set<std::string>& keys) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const std::string& key) { return keys.count(key) > 0; });
    };
    return any(keys.whole, stems_) || any(keys.whole, formed_) || any(keys.shorter, stems_);
}

bool SurnameRepeatsGivenName(std::string_view given, std::string_view surname,
                             NameWriting writing) {
    return RepeatedGivenName(given, writing).RepeatedBy(surname);
}

} // namespace quillbrook::names_data
