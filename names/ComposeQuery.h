#pragma once

#include "Selection.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillbrook {

// Puts a value into a statement as an SQL string literal.
std::string QuoteLiteral(std::string_view value);

// Builds the statement that picks one random name matching the selection, or
// nothing when Specific Categories is chosen with no box checked. `gender`
// receives the gender clause; every composition that yields a statement
// rewrites it, so it never carries over from an earlier one.
std::optional<std::string> ComposeQuery(const Selection& selection, std::string& gender);

} // namespace quillbrook
