#pragma once

#include <string>
#include <string_view>

namespace quillbrook::bulk {

// The text with each byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, as the window shows it.
std::string RepairedUtf8(std::string_view text);

// Whether the text is well-formed UTF-8 already, which nearly every name is.
bool IsWellFormedUtf8(std::string_view text);

// For a terminal: C0 and C1 control characters and DEL become "?", so that a
// names file cannot send the terminal commands. Takes well-formed UTF-8.
std::string WithoutControls(std::string_view text);

// A message as the window's error box shows it: with a full stop added unless
// it is empty or ends in a character up to the full stop itself.
std::string ShownErrorText(std::string_view message);

} // namespace quillbrook::bulk
