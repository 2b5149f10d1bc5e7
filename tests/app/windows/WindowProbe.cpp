// Reads back, through the Windows API, what Windows itself knows of a
// program's main window: the visible top-level window without an owner whose
// caption is the one given. Prints it in UTF-8:
//
//   caption=Quillbrook
//   client=527x594
//   frame=243,50,533,620           (left, top, width, height on the screen)
//   title_bar=1 system_menu=1 minimise=1 maximise=0 sizing_border=0
//
// Status 1 when no such window is there.
#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// The Windows headers need windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "MainWindow.h"

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage: WindowProbe CAPTION\n");
        return 2;
    }
    const HWND window = quillbrook::testing::FindMainWindow(argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "no visible top-level window \"%s\"\n", Utf8(argv[1]).c_str());
        return 1;
    }
    RECT client{};
    GetClientRect(window, &client);
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    std::printf("caption=%s\n", Utf8(quillbrook::testing::CaptionOf(window)).c_str());
    std::printf("client=%ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("frame=%ld,%ld,%ld,%ld\n", frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top);
    std::printf("title_bar=%d system_menu=%d minimise=%d maximise=%d sizing_border=%d\n",
                (style & WS_CAPTION) == WS_CAPTION, (style & WS_SYSMENU) != 0,
                (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0,
                (style & WS_THICKFRAME) != 0);
    LocalFree(argv);
    return 0;
}
