#include "Text.h"

namespace quillbrook::bulk {

std::string WithoutControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            shown += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            shown += '?'; // U+0080 to U+009F
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

std::string ShownErrorText(std::string_view message) {
    return EndedWithAFullStop(RepairedUtf8(message));
}

} // namespace quillbrook::bulk
