#include "Text.h"

#include <algorithm>

namespace quillbrook {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the well-formed sequence at the start of `text`, or 0.
size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0; // a continuation byte, C0, C1 or F5 to FF
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (i == 1 ? (byte < low || byte > high) : !IsContinuation(byte)) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool IsWellFormedUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t length = SequenceLength(text.substr(at));
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string RepairedUtf8(std::string_view text) {
    if (IsWellFormedUtf8(text)) {
        return std::string(text);
    }
    std::string repaired;
    repaired.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = SequenceLength(text.substr(at));
        if (length > 0) {
            repaired.append(text.substr(at, length));
            at += length;
        } else {
            // One replacement for the byte; the next starts afresh, so each
            // byte of a broken sequence gets its own.
            repaired.append(kReplacement);
            ++at;
        }
    }
    return repaired;
}

std::string EndedWithAFullStop(std::string_view message) {
    std::string ended(message);
    // The last byte of a character beyond ASCII is above the full stop too.
    if (!ended.empty() && static_cast<unsigned char>(ended.back()) > '.') {
        ended += '.';
    }
    return ended;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

} // namespace quillbrook
