#include "Categories.h"

#include "Text.h"

namespace quillbrook {

std::string ValueSentFor(std::string_view caption) {
    return EqualIgnoringAsciiCase(caption, "English") ? std::string("Welsh") : std::string(caption);
}

} // namespace quillbrook
