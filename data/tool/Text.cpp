#include "Text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quillbrook::names_data {

std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(length) > text.size()) {
            return std::nullopt;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsLatinLetter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
           (c >= 0x100 && c <= 0x24F && !(c >= 0x1C0 && c <= 0x1C3)) ||
           (c >= 0x1E00 && c <= 0x1EFF);
}

bool IsCombiningMark(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

namespace {

struct Pair {
    char32_t upper;
    char32_t lower;
};

// Capitals and small letters of Latin Extended-B that do not follow the
// block's alternating pattern (the Vietnamese horned O and U among them).
constexpr std::array<Pair, 14> kIrregularPairs{{
    {0x243, 0x180},
    {0x191, 0x192},
    {0x198, 0x199},
    {0x1A0, 0x1A1},
    {0x1A2, 0x1A3},
    {0x1A4, 0x1A5},
    {0x1A7, 0x1A8},
    {0x1AC, 0x1AD},
    {0x1AF, 0x1B0},
    {0x1B3, 0x1B4},
    {0x1B5, 0x1B6},
    {0x1B8, 0x1B9},
    {0x1BC, 0x1BD},
    {0x1F4, 0x1F5},
}};

// Capitals whose small letter lies outside the blocks above, and the title-case
// digraphs, which count as capitals at the start of a name.
constexpr std::array<char32_t, 27> kLoneCapitals{
    0x181, 0x186, 0x189, 0x18A, 0x18E, 0x18F, 0x190, 0x193, 0x194,
    0x196, 0x197, 0x19C, 0x19D, 0x19F, 0x1A9, 0x1AE, 0x1B1, 0x1B2,
    0x1B7, 0x1C5, 0x1C8, 0x1CB, 0x1F2, 0x23A, 0x23D, 0x23E, 0x1E9E,
};

// Ranges in which capital and small letter alternate, the capital on an even
// (evenUpper) or odd code point.
struct AlternatingRange {
    char32_t first;
    char32_t last;
    bool evenUpper;
};
constexpr std::array<AlternatingRange, 13> kAlternating{{
    {0x100, 0x12F, true},
    {0x132, 0x137, true},
    {0x139, 0x148, false},
    {0x14A, 0x177, true},
    {0x179, 0x17E, false},
    {0x1CD, 0x1DC, false},
    {0x1DE, 0x1EF, true},
    {0x1F8, 0x21F, true},
    {0x222, 0x233, true},
    {0x23B, 0x23C, false},
    {0x241, 0x242, false},
    {0x246, 0x24F, true},
    {0x1E00, 0x1E95, true},
}};

const AlternatingRange* FindAlternating(char32_t c) {
    for (const auto& range : kAlternating) {
        if (c >= range.first && c <= range.last) {
            return &range;
        }
    }
    if (c >= 0x1EA0 && c <= 0x1EFF) {
        static constexpr AlternatingRange vietnamese{0x1EA0, 0x1EFF, true};
        return &vietnamese;
    }
    return nullptr;
}

} // namespace

bool IsUpperLatin(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x130 ||
        c == 0x178 || c == 0x1C4 || c == 0x1C7 || c == 0x1CA || c == 0x1F1) {
        return true;
    }
    if (std::find(kLoneCapitals.begin(), kLoneCapitals.end(), c) != kLoneCapitals.end()) {
        return true;
    }
    for (const auto& pair : kIrregularPairs) {
        if (c == pair.upper) {
            return true;
        }
    }
    if (const auto* range = FindAlternating(c)) {
        return ((c % 2) == 0) == range->evenUpper;
    }
    return false;
}

std::optional<char32_t> ToUpperLatin(char32_t c) {
    if (!IsLatinLetter(c)) {
        return std::nullopt;
    }
    if (IsUpperLatin(c)) {
        return c;
    }
    if (c >= U'a' && c <= U'z') {
        return c - 0x20;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    switch (c) {
    case 0xFF:
        return 0x178;
    case 0x131:
        return U'I';
    case 0x17F:
        return U'S';
    case 0x1C6:
        return 0x1C4;
    case 0x1C9:
        return 0x1C7;
    case 0x1CC:
        return 0x1CA;
    case 0x1F3:
        return 0x1F1;
    default:
        break;
    }
    for (const auto& pair : kIrregularPairs) {
        if (c == pair.lower) {
            return pair.upper;
        }
    }
    if (FindAlternating(c) != nullptr) {
        return c - 1; // in every such range the small letter follows its capital
    }
    return std::nullopt;
}

std::optional<std::string> NameTextProblem(std::string_view name) {
    const auto decoded = DecodeUtf8(name);
    if (!decoded) {
        return "not valid UTF-8";
    }
    const auto& text = *decoded;
    if (text.empty()) {
        return "empty name";
    }
    bool anyLetter = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool first = i == 0;
        const bool last = i + 1 == text.size();
        if (IsLatinLetter(c)) {
            anyLetter = true;
        } else if (c == U' ') {
            if (first || last) {
                return "blank at the start or end";
            }
            if (text[i + 1] == U' ') {
                return "two blanks in a row";
            }
        } else if (c == U'-') {
            if (first || last || !IsLatinLetter(text[i - 1]) || !IsLatinLetter(text[i + 1])) {
                return "hyphen not between two letters";
            }
        } else if (c == U'\'') {
            const bool letterBefore = !first && IsLatinLetter(text[i - 1]);
            const bool letterAfter = !last && IsLatinLetter(text[i + 1]);
            if (!letterBefore && !letterAfter) {
                return "apostrophe without a letter beside it";
            }
        } else if (IsCombiningMark(c)) {
            return "combining mark (not NFC: use the precomposed letter)";
        } else if (c == 0xFEFF) {
            return "byte order mark";
        } else if (c == 0x2019 || c == 0x2018 || c == 0x02BC) {
            return "typographic apostrophe (use the ASCII apostrophe)";
        } else if (c >= U'0' && c <= U'9') {
            return "digit";
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            return "control character";
        } else {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "character U+%04X not allowed",
                          static_cast<unsigned>(c));
            return std::string(buffer);
        }
    }
    if (!anyLetter) {
        return "no letter";
    }
    return std::nullopt;
}

std::optional<std::string> InitialOf(std::string_view name) {
    const auto decoded = DecodeUtf8(name);
    if (!decoded) {
        return std::nullopt;
    }
    for (const char32_t c : *decoded) {
        if (IsLatinLetter(c)) {
            const auto upper = ToUpperLatin(c);
            if (!upper) {
                return std::nullopt;
            }
            return EncodeUtf8(*upper) + ".";
        }
    }
    return std::nullopt;
}

} // namespace quillbrook::names_data
