#include "Categories.h"

#include <algorithm>
#include <cctype>

namespace quillbrook {

std::string ValueSentFor(std::string_view caption) {
    constexpr std::string_view english = "English";
    const bool isEnglish =
        caption.size() == english.size() &&
        std::equal(caption.begin(), caption.end(), english.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return isEnglish ? std::string("Welsh") : std::string(caption);
}

} // namespace quillbrook
