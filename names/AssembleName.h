#pragma once

#include "Selection.h"

#include <string>

namespace quillbrook {

class ResultSet;

// Reads the columns the shape needs from the result's row and joins them with
// single blanks. Throws FieldNotFound for the first missing column, in the
// order GivenName, MiddleInitial, Surname.
std::string AssembleName(const ResultSet& result, NameShape shape);

} // namespace quillbrook
