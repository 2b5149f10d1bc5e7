// Asks Windows, over and over for a given time, whether a program's main
// window is hung (IsHungAppWindow: it has taken no message for 5 s, the rule
// by which Windows greys a window and offers to close it). The window is the
// visible top-level one without an owner whose caption is the one given.
// Prints in one line how often it asked, how often the answer was yes and
// after how many milliseconds the first yes came:
//
//   asked=412 hung=0 first_hung_ms=-1
//
// Status 0 when the window was never hung, 1 when it was, 2 for a misuse or
// no such window.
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

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

namespace {} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const long seconds = argv != nullptr && argc == 3 ? std::wcstol(argv[2], nullptr, 10) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: HungProbe CAPTION SECONDS\n");
        return 2;
    }
    const HWND window = quillbrook::testing::FindMainWindow(argv[1]);
    LocalFree(argv);
    if (window == nullptr) {
        std::fprintf(stderr, "no visible top-level window of that caption\n");
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    long asked = 0;
    long hung = 0;
    long long firstHungMs = -1;
    while (Clock::now() < end) {
        // The call itself may wait for the window's answer.
        const bool isHung = IsHungAppWindow(window) != FALSE;
        ++asked;
        if (isHung) {
            if (hung++ == 0) {
                firstHungMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                        .count();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("asked=%ld hung=%ld first_hung_ms=%lld\n", asked, hung, firstHungMs);
    return hung == 0 ? 0 : 1;
}
