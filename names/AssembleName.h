#pragma once

#include "Selection.h"

#include <span>
#include <string>

namespace quillbrook {

class ResultSet;

// Reads the columns the shape needs from the result's row and joins them with
// single blanks. Throws FieldNotFound for the first missing column, in the
// order GivenName, MiddleInitial, Surname.
std::string AssembleName(const ResultSet& result, NameShape shape);

// The columns the shape shows, in the order they are read and joined.
std::span<const char* const> ColumnsOf(NameShape shape);

} // namespace quillbrook
