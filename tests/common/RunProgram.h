#pragma once

// Starts a program with an argument vector, never through a shell, so that
// every argument reaches it byte for byte, blanks, quotes and letters beyond
// ASCII included. POSIX only: the tests that start programs from C++ are
// built for Linux alone (the Windows suite starts its programs from Python).
#ifdef _WIN32
#error "RunProgram is written for POSIX systems"
#endif

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillbrook::testing {

struct ProgramRun {
    // The exit status, or -1 when a signal ended the program.
    int status = -1;
    std::string out; // everything it wrote to its standard output
    std::string err; // and to its standard error
};

namespace detail {

// A pipe whose ends close with it; both ends close on exec.
class Pipe {
public:
    Pipe() {
        if (pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return ends_[0]; }
    int Write() const { return ends_[1]; }
    void CloseRead() { Close(ends_[0]); }
    void CloseWrite() { Close(ends_[1]); }

private:
    static void Close(int& end) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
    int ends_[2] = {-1, -1};
};

} // namespace detail

// Runs `program` with `arguments` (argv[1] on) in `workingDirectory` (or the
// current one when empty), its standard input from /dev/null, and waits for it.
inline ProgramRun RunProgram(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             const std::filesystem::path& workingDirectory = {}) {
    // Everything the child needs is made before fork: after it, only calls
    // that are safe there (dup2, chdir, open, execv, _exit).
    const std::string path = program.string();
    const std::string folder = workingDirectory.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    detail::Pipe out;
    detail::Pipe err;
    // Tells the parent why exec failed: it closes unwritten when exec succeeds.
    detail::Pipe failure;
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        const int input = open("/dev/null", O_RDONLY);
        int problem = 0;
        if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(out.Write(), STDOUT_FILENO) < 0 ||
            dup2(err.Write(), STDERR_FILENO) < 0 ||
            (!folder.empty() && chdir(folder.c_str()) != 0)) {
            problem = errno;
        } else {
            execv(path.c_str(), argv.data());
            problem = errno;
        }
        [[maybe_unused]] const ssize_t written = write(failure.Write(), &problem, sizeof problem);
        _exit(127);
    }
    out.CloseWrite();
    err.CloseWrite();
    failure.CloseWrite();

    // Both streams at once: a program that fills one pipe while the other
    // is read would otherwise wait for ever.
    ProgramRun run;
    pollfd streams[] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
    std::string* texts[] = {&run.out, &run.err};
    int reading = 2;
    while (reading > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                streams[i].fd = -1; // poll skips a negative descriptor
                --reading;
            }
        }
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int problem = 0;
    if (read(failure.Read(), &problem, sizeof problem) == sizeof problem) {
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(problem));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace quillbrook::testing
