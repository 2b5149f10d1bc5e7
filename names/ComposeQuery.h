#pragma once

#include "Selection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

// Puts a value into a statement as an SQL string literal.
std::string QuoteLiteral(std::string_view value);

// What a statement keeps of RNames, as the window and the bulk command both
// choose it: the NAME_SET values of the chosen categories, in the order
// chosen (none: every category), and the GENDER value (none: either).
struct NameFilter {
    std::vector<std::string> categoryValues;
    std::optional<std::string> genderValue;
};

// The filter for these category captions and this gender; a caption asks
// for the value ValueSentFor gives it.
NameFilter FilterFor(const std::vector<std::string>& captions, GenderChoice gender);

// Builds the statement that picks one random name matching the selection, or
// nothing when Specific Categories is chosen with no box checked. `gender`
// receives the gender clause; every composition that yields a statement
// rewrites it, so it never carries over from an earlier one.
std::optional<std::string> ComposeQuery(const Selection& selection, std::string& gender);

// The statement that reads every row a filter keeps, in the window's form
// without its random order and limit, with the category and gender values
// bound as parameters (each category value once).
struct BulkStatement {
    std::string text;
    std::vector<std::string> parameters;
};
BulkStatement ComposeBulkStatement(const NameFilter& filter);

} // namespace quillbrook
