#pragma once

#include <string>
#include <vector>

namespace quillbrook {

// The values are the item indexes of the window's drop-down lists.
enum class NameShape {
    FirstName = 0,
    LastName = 1,
    FirstAndLastName = 2,
    FirstMiddleAndLastName = 3
};
enum class GenderChoice { Male = 0, Female = 1, Either = 2 };
enum class CategoryMode { AllCategories, SpecificCategories };

struct CategoryBox {
    std::string caption;
    bool checked = false;
};

// What one generation reads from the window at the moment it runs.
struct Selection {
    NameShape nameShape = NameShape::FirstAndLastName;
    GenderChoice gender = GenderChoice::Male;
    CategoryMode mode = CategoryMode::AllCategories;
    std::vector<CategoryBox> categories; // in the boxes' creation order
};

} // namespace quillbrook
