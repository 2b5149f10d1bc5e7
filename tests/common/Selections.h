#pragma once

#include "names/Categories.h"
#include "names/Selection.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillbrook::testing {

// The window's boxes in creation order, with the boxes of `checked` ticked.
// A caption that is no box's throws, so that a misspelt case cannot pass as
// a selection without it.
inline Selection SelectionOf(CategoryMode mode, GenderChoice gender,
                             const std::vector<std::string>& checked = {}) {
    Selection selection;
    selection.mode = mode;
    selection.gender = gender;
    for (const auto caption : kCategoryCaptions) {
        selection.categories.push_back({std::string(caption), false});
    }
    for (const std::string& wanted : checked) {
        const auto box =
            std::find_if(selection.categories.begin(), selection.categories.end(),
                         [&](const CategoryBox& candidate) { return candidate.caption == wanted; });
        if (box == selection.categories.end()) {
            throw std::invalid_argument("no category box is captioned \"" + wanted + "\"");
        }
        box->checked = true;
    }
    return selection;
}

// Every box's caption, in creation order.
inline std::vector<std::string> AllCaptions() {
    return {kCategoryCaptions.begin(), kCategoryCaptions.end()};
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
        selections.push_back(SelectionOf(CategoryMode::AllCategories, gender));
    }
    const auto specific = CategoryMode::SpecificCategories;
    selections.push_back(SelectionOf(specific, GenderChoice::Either, {"Dutch"}));
    selections.push_back(SelectionOf(specific, GenderChoice::Female, {"American", "English"}));
    selections.push_back(SelectionOf(specific, GenderChoice::Male, AllCaptions()));
    if (withQuotedCaption) {
        Selection quoted = SelectionOf(specific, GenderChoice::Male, {"Welsh"});
        quoted.categories.push_back({"O'Brien's", true});
        selections.push_back(quoted);
    }
    return selections;
}

} // namespace quillbrook::testing
