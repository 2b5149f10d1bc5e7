#include "ResultSet.h"

#include "Errors.h"

#include <algorithm>

namespace quillbrook {
namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Column names are compared the way the engine compares identifiers: ASCII
// letters without regard to case, every other byte as it is.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

} // namespace

const Field& ResultSet::FieldByName(std::string_view name) const {
    auto found = std::find_if(fields_.begin(), fields_.end(),
                              [name](const Field& f) { return EqualIgnoringCase(f.Name(), name); });
    if (found == fields_.end()) {
        throw FieldNotFound(name);
    }
    return *found;
}

} // namespace quillbrook
