// quillbrook-names: the bulk command beside the window, on the same names
// code and names file.
#include "Bulk.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::string ToUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back(); // the terminating NUL
    return utf8;
}
#endif

} // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16, so that a path with any
// characters reaches the engine intact as UTF-8.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(ToUtf8(argv[i]));
    }
    // Bytes as they are: no CR before each LF, so that the output is the
    // same as on every other platform.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console is written in UTF-16 (cli/Output.h), so its code page is
    // left as the user set it.
    return quillbrook::bulk::RunProgram(arguments, stdout, stderr, _isatty(_fileno(stdout)) != 0,
                                        _isatty(_fileno(stderr)) != 0);
}
#else
int main(int argc, char* argv[]) {
    // A reader that goes away shows up as a failed write, which ends the run
    // quietly, rather than as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quillbrook::bulk::RunProgram(arguments, stdout, stderr, isatty(STDOUT_FILENO) != 0,
                                        isatty(STDERR_FILENO) != 0);
}
#endif
