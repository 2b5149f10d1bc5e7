#pragma once

#include "names/Categories.h"
#include "names/Selection.h"

#include <string>
#include <vector>

namespace quillbrook::testing {

inline Selection AllCategoriesSelection(GenderChoice gender) {
    Selection selection;
    selection.gender = gender;
    selection.mode = CategoryMode::AllCategories;
    for (const auto caption : kCategoryCaptions) {
        selection.categories.push_back({std::string(caption), false});
    }
    return selection;
}

inline Selection SpecificCategoriesSelection(GenderChoice gender,
                                             const std::vector<std::string>& checked) {
    Selection selection = AllCategoriesSelection(gender);
    selection.mode = CategoryMode::SpecificCategories;
    for (CategoryBox& box : selection.categories) {
        for (const std::string& wanted : checked) {
            if (box.caption == wanted) {
                box.checked = true;
            }
        }
    }
    return selection;
}

// One selection of every kind of statement the window composes: each gender
// under All Categories; under Specific Categories one box, "English" (sent as
// Welsh) with another, and every box. With `withQuotedCaption`, also a box
// whose caption carries a quote, which the composition has to escape (no
// shipped caption does).
inline std::vector<Selection> EveryKindOfSelection(bool withQuotedCaption) {
    std::vector<Selection> selections;
    for (const GenderChoice gender :
         {GenderChoice::Male, GenderChoice::Female, GenderChoice::Either}) {
        selections.push_back(AllCategoriesSelection(gender));
    }
    selections.push_back(SpecificCategoriesSelection(GenderChoice::Either, {"Dutch"}));
    selections.push_back(
        SpecificCategoriesSelection(GenderChoice::Female, {"American", "English"}));
    const std::vector<std::string> everyBox(kCategoryCaptions.begin(), kCategoryCaptions.end());
    selections.push_back(SpecificCategoriesSelection(GenderChoice::Male, everyBox));
    if (withQuotedCaption) {
        Selection quoted = SpecificCategoriesSelection(GenderChoice::Male, {"Welsh"});
        quoted.categories.push_back({"O'Brien's", true});
        selections.push_back(quoted);
    }
    return selections;
}

} // namespace quillbrook::testing
