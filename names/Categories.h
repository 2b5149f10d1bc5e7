#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quillbrook {

// Captions of the category boxes in their creation order, which is the order
// their terms appear in a statement. It differs from the on-screen order.
inline constexpr std::array<std::string_view, 30> kCategoryCaptions{
    "American",     "Norwegian",  "Arabic",    "Australian", "Brazilian", "Russian",
    "Chechen",      "Scottish",   "Chinese",   "Slovenian",  "Croatian",  "Swedish",
    "Czech",        "Vietnamese", "Danish",    "Welsh",      "Dutch",     "Polish",
    "Persian",      "English",    "Eritrean",  "Finnish",    "French",    "German",
    "Greenlandish", "Hispanic",   "Hungarian", "Icelandic",  "Italian",   "Japanese",
};

// The NAME_SET value a checked box asks for: its caption, except that
// "English" (in any letter case) draws from the Welsh names.
std::string ValueSentFor(std::string_view caption);

} // namespace quillbrook
