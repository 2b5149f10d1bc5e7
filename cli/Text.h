#pragma once

#include "names/Text.h"

#include <string>
#include <string_view>

namespace quillbrook::bulk {

// For a terminal: C0 and C1 control characters and DEL become "?", so that a
// names file cannot send the terminal commands. Takes well-formed UTF-8.
std::string WithoutControls(std::string_view text);

// A message as the window's error box shows it: repaired, then ended with a
// full stop by the error box's rule.
std::string ShownErrorText(std::string_view message);

} // namespace quillbrook::bulk
