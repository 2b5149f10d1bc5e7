#pragma once

#include "Selection.h"

#include <cstddef>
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

// The one rule of joining, for the window's name and each of the bulk
// command's: the `parts` values that `partAt(0)`, `partAt(1)` … give, read
// in that order, with single blanks between them, into `name`, whose room is
// kept from one name to the next.
template <typename PartAt> void JoinNameParts(std::string& name, size_t parts, PartAt&& partAt) {
    name.clear();
    for (size_t part = 0; part < parts; ++part) {
        if (part > 0) {
            name += ' ';
        }
        name += partAt(part);
    }
}

} // namespace quillbrook
