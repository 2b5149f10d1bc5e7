#include "AssembleName.h"

#include "ResultSet.h"

#include <initializer_list>

namespace quillbrook {
namespace {

std::string JoinColumns(const ResultSet& result, std::initializer_list<const char*> columns) {
    std::string joined;
    bool first = true;
    for (const char* column : columns) {
        const std::string& value = result.FieldByName(column).AsString();
        if (!first) {
            joined += ' ';
        }
        joined += value;
        first = false;
    }
    return joined;
}

} // namespace

std::string AssembleName(const ResultSet& result, NameShape shape) {
    switch (shape) {
    case NameShape::FirstName:
        return JoinColumns(result, {"GivenName"});
    case NameShape::LastName:
        return JoinColumns(result, {"Surname"});
    case NameShape::FirstAndLastName:
        return JoinColumns(result, {"GivenName", "Surname"});
    case NameShape::FirstMiddleAndLastName:
        return JoinColumns(result, {"GivenName", "MiddleInitial", "Surname"});
    }
    return {};
}

} // namespace quillbrook
