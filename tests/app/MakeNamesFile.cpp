// Writes a names file for the tests that start the real program:
//   makeNamesFile FILE SQL              runs SQL on FILE (made if missing), closes it
//   makeNamesFile --abandon FILE SQL    runs SQL and ends without closing, as a
//                                       crash would: what SQL left open (a WAL
//                                       file, a hot journal) stays beside FILE
//   makeNamesFile --hold=SECONDS FILE SQL
//                                       runs SQL (BEGIN EXCLUSIVE, say), prints
//                                       "held", keeps the file that long, then
//                                       rolls back and closes
//   makeNamesFile --hold-unshared=SECONDS FILE
//                                       opens FILE sharing it with nobody
//                                       (Windows; elsewhere simply opens it),
//                                       prints "held", keeps it that long
// SQL "-" reads the statements from standard input, for texts longer than a
// command line may be.
#include "NamesFile.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// CommandLineToArgvW, which needs the types above.
#include <shellapi.h>
#else
#include <fcntl.h>
#endif

namespace {

#ifdef _WIN32
std::vector<std::string> Utf8Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(QString::fromWCharArray(wide[i]).toStdString());
    }
    LocalFree(wide);
    return arguments;
}
#endif

std::string SqlFrom(const char* argument) {
    if (std::string(argument) != "-") {
        return argument;
    }
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int RunOpen(const char* file, const char* sql, bool abandon, int holdSeconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error != nullptr ? error : "failed");
        return 1;
    }
    if (abandon) {
        _exit(0); // no rollback, no checkpoint, no clean-up of side files
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int HoldUnshared(const char* file, int holdSeconds) {
#ifdef _WIN32
    const HANDLE held =
        CreateFileW(QString::fromLocal8Bit(file).toStdWString().c_str(), GENERIC_READ, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", file, GetLastError());
        return 1;
    }
#else
    const int held = ::open(file, O_RDONLY);
    if (held < 0) {
        std::perror(file);
        return 1;
    }
#endif
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
#ifdef _WIN32
    CloseHandle(held);
#else
    ::close(held);
#endif
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // The narrow arguments are in the ANSI code page, which cannot hold every
    // letter a fixture's SQL has; the statements are UTF-8, as on Linux.
    const std::vector<std::string> utf8 = Utf8Arguments();
    std::vector<char*> pointers;
    for (const std::string& argument : utf8) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    argc = static_cast<int>(utf8.size());
    argv = pointers.data();
#endif
    if (argc == 4) {
        const std::string mode = argv[1];
        if (mode == "--abandon") {
            return RunOpen(argv[2], SqlFrom(argv[3]).c_str(), true, 0);
        }
        if (mode.rfind("--hold=", 0) == 0) {
            return RunOpen(argv[2], SqlFrom(argv[3]).c_str(), false, std::atoi(mode.c_str() + 7));
        }
    }
    if (argc == 3 && std::string(argv[1]).rfind("--hold-unshared=", 0) == 0) {
        return HoldUnshared(argv[2], std::atoi(argv[1] + 16));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--abandon | --hold=SECONDS] FILE SQL\n", argv[0]);
        return 2;
    }
    try {
        quillbrook::testing::WriteNamesFile(QString::fromStdString(argv[1]),
                                            QString::fromStdString(SqlFrom(argv[2])));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
