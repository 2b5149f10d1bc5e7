#pragma once

// How the probes find a program's main window: the visible top-level window
// without an owner whose caption is the one given. Include after windows.h.

#include <string>

namespace quillbrook::testing {

inline std::wstring CaptionOf(HWND window) {
    std::wstring caption(GetWindowTextLengthW(window) + 1, L'\0');
    caption.resize(GetWindowTextW(window, caption.data(), static_cast<int>(caption.size())));
    return caption;
}

// The window, or nullptr when there is none.
inline HWND FindMainWindow(const std::wstring& caption) {
    struct Search {
        std::wstring caption;
        HWND found = nullptr;
    } search{caption};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr &&
                CaptionOf(window) == search->caption) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace quillbrook::testing
