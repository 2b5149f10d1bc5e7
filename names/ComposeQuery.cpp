#include "ComposeQuery.h"

#include "Categories.h"

namespace quillbrook {

std::string QuoteLiteral(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '\'';
    for (char c : value) {
        if (c == '\'') {
            quoted += '\'';
        }
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::optional<std::string> ComposeQuery(const Selection& selection, std::string& gender) {
    const std::string filterStart = "WHERE (NAME_SET=";
    const std::string separator = " OR NAME_SET=";

    // Every checked box contributes a term, whatever the mode; the mode decides
    // below whether the terms are used.
    std::string filter = filterStart;
    for (const CategoryBox& box : selection.categories) {
        if (box.checked) {
            filter += QuoteLiteral(ValueSentFor(box.caption));
            filter += separator;
        }
    }
    const bool anyChecked = filter != filterStart;
    const bool allCategories = selection.mode == CategoryMode::AllCategories;

    if (anyChecked && !allCategories) {
        filter.erase(filter.size() - separator.size());
        filter += " ) ";
    }
    if (!anyChecked && !allCategories) {
        return std::nullopt;
    }

    if (allCategories) {
        filter.clear();
        switch (selection.gender) {
        case GenderChoice::Male:
            gender = "WHERE GENDER=" + QuoteLiteral("male");
            break;
        case GenderChoice::Female:
            gender = "WHERE GENDER=" + QuoteLiteral("female");
            break;
        case GenderChoice::Either:
            gender.clear();
            break;
        }
    } else {
        switch (selection.gender) {
        case GenderChoice::Male:
            gender = " AND (GENDER=" + QuoteLiteral("male") + ")";
            break;
        case GenderChoice::Female:
            gender = " AND (GENDER=" + QuoteLiteral("female") + ")";
            break;
        case GenderChoice::Either:
            gender.clear();
            break;
        }
    }

    return "SELECT * FROM RNames " + filter + gender + " ORDER BY RANDOM() LIMIT 1";
}

} // namespace quillbrook
