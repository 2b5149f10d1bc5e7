#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook::names_data {

// Decodes UTF-8 strictly: overlong forms, surrogates, values past U+10FFFF and
// truncated sequences make the whole text invalid (nullopt).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text);

std::string EncodeUtf8(char32_t codePoint);

// Letters of the Latin script that names may use: Basic Latin, Latin-1,
// Latin Extended-A and -B (without the click letters U+01C0..U+01C3) and Latin
// Extended Additional. No other script, no symbols.
bool IsLatinLetter(char32_t c);

// Combining diacritical marks, U+0300..U+036F.
bool IsCombiningMark(char32_t c);

bool IsUpperLatin(char32_t c);

// The capital of a Latin letter, or the letter itself when it is already a
// capital; nullopt for a letter with no single capital (such as U+0149).
std::optional<char32_t> ToUpperLatin(char32_t c);

// Why `name` cannot be shown as a name, or nullopt when it can. A name is
// precomposed Latin letters, single blanks, hyphens and ASCII apostrophes:
// no other character, no blank at either end or twice in a row, a hyphen only
// between letters and at least one letter.
//
// Text made only of these letters is in NFC: every letter in those blocks is
// either without decomposition or a canonical composite that NFC keeps
// composed, so the one way such text can fail NFC is a combining mark, which
// is refused here.
std::optional<std::string> NameTextProblem(std::string_view name);

// The middle initial a name gives: its first letter as a capital, then ".".
// nullopt when it has no letter with a capital.
std::optional<std::string> InitialOf(std::string_view name);

} // namespace quillbrook::names_data
