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
    const std::span<const char* const> columns = ColumnsOf(shape);
    std::string joined;
    JoinNameParts(joined, columns.size(), [&](size_t part) -> const std::string& {
        return result.FieldByName(columns[part]).AsString();
    });
    return joined;
}

} // namespace quillbrook
