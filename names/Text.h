#pragma once

// Text as both the window and the bulk command show it.

#include <string>
#include <string_view>

namespace quillbrook {

// The text with each byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, as Qt repairs it: the window hands Qt only text repaired here, and
// the bulk command writes the same.
std::string RepairedUtf8(std::string_view text);

// Whether the text is well-formed UTF-8 already, which nearly every name is.
bool IsWellFormedUtf8(std::string_view text);

// A message as the error box shows it: with a full stop added unless it is
// empty or ends in a character up to the full stop itself. Takes well-formed
// UTF-8.
std::string EndedWithAFullStop(std::string_view message);

// Whether two texts are the same but for the letter case of ASCII letters:
// how the engine compares identifiers, and how captions and option words are
// matched. Every other byte must be equal; no locale takes part.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace quillbrook
