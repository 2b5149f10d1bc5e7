#include "AssembleName.h"

#include "ResultSet.h"

namespace quillbrook {
namespace {

constexpr const char* kGiven[] = {"GivenName"};
constexpr const char* kSurname[] = {"Surname"};
constexpr const char* kGivenAndSurname[] = {"GivenName", "Surname"};
constexpr const char* kAllThree[] = {"GivenName", "MiddleInitial", "Surname"};

} // namespace

std::span<const char* const> ColumnsOf(NameShape shape) {
    switch (shape) {
    case NameShape::FirstName:
        return kGiven;
    case NameShape::LastName:
        return kSurname;
    case NameShape::FirstAndLastName:
        return kGivenAndSurname;
    case NameShape::FirstMiddleAndLastName:
        return kAllThree;
    }
    return {};
}

std::string AssembleName(const ResultSet& result, NameShape shape) {
    std::string joined;
    bool first = true;
    for (const char* column : ColumnsOf(shape)) {
        const std::string& value = result.FieldByName(column).AsString();
        if (!first) {
            joined += ' ';
        }
        joined += value;
        first = false;
    }
    return joined;
}

} // namespace quillbrook
