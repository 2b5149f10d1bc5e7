#include "ComposeQuery.h"

#include "Categories.h"

#include <algorithm>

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

NameFilter FilterFor(const std::vector<std::string>& captions, GenderChoice gender) {
    NameFilter filter;
    for (const std::string& caption : captions) {
        filter.categoryValues.push_back(ValueSentFor(caption));
    }
    switch (gender) {
    case GenderChoice::Male:
        filter.genderValue = "male";
        break;
    case GenderChoice::Female:
        filter.genderValue = "female";
        break;
    case GenderChoice::Either:
        break;
    }
    return filter;
}

std::optional<std::string> ComposeQuery(const Selection& selection, std::string& gender) {
    // Every checked box contributes a term, whatever the mode; the mode decides
    // below whether the terms are used.
    std::vector<std::string> checked;
    for (const CategoryBox& box : selection.categories) {
        if (box.checked) {
            checked.push_back(box.caption);
        }
    }
    const bool allCategories = selection.mode == CategoryMode::AllCategories;
    if (checked.empty() && !allCategories) {
        return std::nullopt;
    }
    if (allCategories) {
        checked.clear();
    }
    const NameFilter chosen = FilterFor(checked, selection.gender);

    // The window's own spelling, blanks included: a value as often as its
    // box is checked (English and Welsh both send 'Welsh').
    std::string filter;
    for (const std::string& value : chosen.categoryValues) {
        filter += filter.empty() ? "WHERE (NAME_SET=" : " OR NAME_SET=";
        filter += QuoteLiteral(value);
    }
    if (!filter.empty()) {
        filter += " ) ";
    }
    if (!chosen.genderValue) {
        gender.clear();
    } else if (allCategories) {
        gender = "WHERE GENDER=" + QuoteLiteral(*chosen.genderValue);
    } else {
        gender = " AND (GENDER=" + QuoteLiteral(*chosen.genderValue) + ")";
    }

    return "SELECT * FROM RNames " + filter + gender + " ORDER BY RANDOM() LIMIT 1";
}

BulkStatement ComposeBulkStatement(const NameFilter& filter) {
    BulkStatement statement{"SELECT * FROM RNames", {}};
    std::string categoryTerms;
    for (const std::string& value : filter.categoryValues) {
        if (std::find(statement.parameters.begin(), statement.parameters.end(), value) !=
            statement.parameters.end()) {
            continue;
        }
        statement.parameters.push_back(value);
        categoryTerms += categoryTerms.empty() ? "(" : " OR ";
        categoryTerms += "NAME_SET=?" + std::to_string(statement.parameters.size());
    }
    if (!categoryTerms.empty()) {
        statement.text += " WHERE " + categoryTerms + ")";
    }
    if (filter.genderValue) {
        statement.parameters.push_back(*filter.genderValue);
        statement.text += categoryTerms.empty() ? " WHERE " : " AND ";
        statement.text += "(GENDER=?" + std::to_string(statement.parameters.size()) + ")";
    }
    return statement;
}

} // namespace quillbrook
