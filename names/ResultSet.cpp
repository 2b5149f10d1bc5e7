#include "ResultSet.h"

#include "Errors.h"
#include "Text.h"

#include <algorithm>

namespace quillbrook {

std::size_t FindColumn(const std::vector<std::string>& names, std::string_view name) {
    // Column names are compared the way the engine compares identifiers: ASCII
    // letters without regard to case, every other byte as it is.
    const auto found = std::find_if(names.begin(), names.end(), [name](const std::string& n) {
        return EqualIgnoringAsciiCase(n, name);
    });
    if (found == names.end()) {
        throw FieldNotFound(name);
    }
    return static_cast<std::size_t>(found - names.begin());
}

const Field& ResultSet::FieldByName(std::string_view name) const {
    std::vector<std::string> names;
    names.reserve(fields_.size());
    for (const Field& field : fields_) {
        names.push_back(field.Name());
    }
    return fields_[FindColumn(names, name)];
}

} // namespace quillbrook
