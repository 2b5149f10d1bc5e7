#pragma once

// The naming rules of particular cultures, shared by the checks on the
// sources and on the built database.

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillbrook::names_data::testing {

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline std::string DropEnd(const std::string& text, std::size_t bytes) {
    return text.substr(0, text.size() - bytes);
}

// Categories whose surnames differ by gender, so whose files list them as male
// and female rather than "any".
inline const std::set<std::string>& GenderedSurnameCategories() {
    static const std::set<std::string> categories{"Chechen", "Czech", "Icelandic", "Polish",
                                                  "Russian"};
    return categories;
}

// A surname rule: the female forms a male surname may take (one of them must
// be listed). An empty answer means the name does not change with gender, and
// then it must stand in both lists unchanged. Every female surname must be the
// female form of a listed male one, or such an unchanging name.
struct SurnameRule {
    std::vector<std::string> (*femaleFor)(const std::string& male);
    // Endings that only the other gender's forms may have.
    std::vector<std::string> notMale;
    std::vector<std::string> notFemale;
};

// Russian and Chechen, romanized: -ov/-ova, -ev/-eva, -in/-ina, -yn/-yna,
// -sky (or -skiy)/-skaya, -oy/-aya.
inline SurnameRule EastSlavicRule() {
    return {[](const std::string& m) -> std::vector<std::string> {
                if (EndsWith(m, "sky")) {
                    return {DropEnd(m, 1) + "aya"};
                }
                if (EndsWith(m, "skiy")) {
                    return {DropEnd(m, 2) + "aya"};
                }
                if (EndsWith(m, "ov") || EndsWith(m, "ev") || EndsWith(m, "in") ||
                    EndsWith(m, "yn")) {
                    return {m + "a"};
                }
                if (EndsWith(m, "oy") || EndsWith(m, "iy")) {
                    return {DropEnd(m, 2) + "aya"};
                }
                return {};
            },
            {"ova", "eva", "skaya"},
            {"ov", "ev", "sky", "skiy"}};
}

// Polish: -ski/-ska, -cki/-cka, -dzki/-dzka, adjectival -y/-a; the rest are the
// same for both.
inline SurnameRule PolishRule() {
    return {[](const std::string& m) -> std::vector<std::string> {
                if (EndsWith(m, "ski") || EndsWith(m, "cki") || EndsWith(m, "dzki")) {
                    return {DropEnd(m, 1) + "a"};
                }
                // Other adjectival names (Konieczny/Konieczna) may change too.
                if (EndsWith(m, "y")) {
                    return {DropEnd(m, 1) + "a", m};
                }
                return {};
            },
            {"ska", "cka", "dzka"},
            {"ski", "cki", "dzki"}};
}

// Czech: -ý/-á; -ová for the others (Novák/Nováková, Svoboda/Svobodová,
// Marek/Marková, Němec/Němcová).
inline SurnameRule CzechRule() {
    return {
        [](const std::string& m) -> std::vector<std::string> {
            if (EndsWith(m, "ý")) {
                return {DropEnd(m, 2) + "á"};
            }
            // Old genitive plurals (Janků) never change; adjectival -í
            // names may stay (Krejčí) or take -ová (Krejčová).
            if (EndsWith(m, "ů")) {
                return {};
            }
            if (EndsWith(m, "í")) {
                return {m, DropEnd(m, 2) + "ová"};
            }
            std::vector<std::string> forms{m + "ová"};
            // A mobile ě after n, t, d drops out and softens it (Daněk/Daňková,
            // but Bezděk/Bezděková keeps it).
            for (const auto& [hard, soft] :
                 {std::pair<std::string, std::string>{"něk", "ň"}, {"těk", "ť"}, {"děk", "ď"}}) {
                if (EndsWith(m, hard)) {
                    forms.push_back(DropEnd(m, hard.size()) + soft + "ková");
                }
            }
            if (EndsWith(m, "a") || EndsWith(m, "e") || EndsWith(m, "o")) {
                forms.push_back(DropEnd(m, 1) + "ová");
            }
            // A mobile e before the last consonant drops out.
            if (m.size() >= 3 && m[m.size() - 2] == 'e') {
                forms.push_back(m.substr(0, m.size() - 2) + m.back() + "ová");
            }
            return forms;
        },
        {"ová", "á"},
        {"ý"}};
}

// The genitive forms an Icelandic father's name can take: -s or -ar after the
// stem (Jóns, Magnúsar, Ólafs, Guðmundar), -a for names in -i (Helga), a
// doubled final l or n simplified (Páls, Steins), -r dropped after a vowel
// (Más, Sverris), and ö turned back into a before -ar (Harðar, Arnar, Bjarnar).
// A son and a daughter of one father may carry different forms (Sigurðsson,
// Sigurðardóttir), so the two lists are not paired; each form is checked
// against the fathers' names instead.
inline std::set<std::string> IcelandicGenitives(const std::string& father) {
    std::set<std::string> forms{father + "s", father + "ar"};
    auto stems = std::vector<std::string>{father};
    if (EndsWith(father, "ur")) {
        stems.push_back(DropEnd(father, 2));
    }
    for (const auto& stem : stems) {
        forms.insert(stem + "s");
        forms.insert(stem + "ar");
        for (const std::string o : {"ö", "Ö"}) {
            const auto at = stem.rfind(o);
            if (at != std::string::npos) {
                // Built by concatenation: an in-place replace() that shortens the
                // string draws a false -Wrestrict from GCC 12 at -O3.
                forms.insert(stem.substr(0, at) + (o == "ö" ? "a" : "A") +
                             stem.substr(at + o.size()) + "ar");
            }
        }
    }
    if (EndsWith(father, "i")) {
        forms.insert(DropEnd(father, 1) + "a");
    }
    if (EndsWith(father, "ll") || EndsWith(father, "nn") || EndsWith(father, "r")) {
        forms.insert(DropEnd(father, 1) + "s");
    }
    // The genitive -s merges into a name that ends in s (Magnússon, Tómasson).
    if (EndsWith(father, "s")) {
        forms.insert(father);
    }
    return forms;
}

} // namespace quillbrook::names_data::testing
