#pragma once

// What the POSIX tests of hostile names files share: child processes that a
// file blocking for ever cannot hang, and the probe program.

#include "HostileFiles.h"
#include "names/SQLConnection.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillbrook::testing {

// Runs `action` in a child process and reports its exit status, or -1 when it
// had not ended after `limit` (the child is then killed): a file that blocks
// the engine in the operating system must fail the test, not hang it.
inline int ExitStatusWithin(const std::function<int()>& action, std::chrono::milliseconds limit) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 1;
        try {
            status = action();
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Opens `file` and runs a statement on it, apart: 0 when the open fails at
// once with the engine's "unable to open database file" and leaves the
// connection closed, 10 when nothing fails, 11 on another failure, -1 when it
// had not ended after 5 s.
inline int OpeningFailsWithoutBlocking(const std::string& file) {
    return ExitStatusWithin(
        [&] {
            SQLConnection connection(file);
            try {
                connection.SetConnected(true);
                connection.Execute(kEitherAll);
                return 10;
            } catch (const DatabaseError& e) {
                return std::string(e.what()) == "unable to open database file" &&
                               e.primaryCode() == SQLITE_CANTOPEN && !connection.Connected()
                           ? 0
                           : 11;
            }
        },
        std::chrono::seconds(5));
}

struct ProbeRun {
    std::string output;
    int status = -1; // the exit status, or -1 when it did not exit
};

// Starts the probe (probe/NamesProbe.cpp) with `arguments` in `folder`, with
// this process's environment but LD_LIBRARY_PATH set to `libraryPath` (or
// unset when it is null), and collects what it prints. The loader reads the
// search path only when a program starts, hence a program of its own.
inline ProbeRun RunProbe(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const char* libraryPath = nullptr) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("LD_LIBRARY_PATH=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (libraryPath != nullptr) {
        environment.push_back(std::string("LD_LIBRARY_PATH=") + libraryPath);
    }
    std::vector<std::string> command{QUILLBROOK_NAMES_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (std::string& text : strings) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(environment);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (chdir(folder.c_str()) == 0) {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
    close(pipeEnds[1]);
    ProbeRun run;
    char chunk[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        run.output.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace quillbrook::testing
