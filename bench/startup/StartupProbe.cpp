// Starts one program on the X server in DISPLAY and measures its start-up as
// a user sees it, without touching the program: wall time from just before
// exec to its first top-level window being mapped, and to that window being
// fully painted; the program's CPU time and peak resident memory at both
// moments.
//   startupProbe [--term] PROGRAM [ARGUMENT...]
// Prints one line: mapped_ms painted_ms cpu_mapped_ms cpu_painted_ms
// hwm_mapped_kb hwm_painted_kb. Needs a server without a window manager
// (top-level windows are then children of the root window) that has the
// DAMAGE extension, as Xvfb does.
//
// The probe watches the root window for its children being created and
// mapped; each new window gets a damage object, and the window counts as
// painted once what was drawn into it after its mapping covers all of it.
// At each moment the program is stopped while its figures are read, and the
// time it spent stopped is left out of the later wall time. Afterwards the
// program is killed, or with --term asked to end (so that a tool it runs
// under, such as callgrind, can write what it collected).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "startupProbe: %s\n", message.c_str());
    std::exit(1);
}

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of every thread the process has now, in milliseconds, from the
// scheduler's own nanosecond account (the first field of schedstat).
double ReadCpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        Fail("cannot read " + tasks);
    }
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (stat >> nanoseconds) {
            total += static_cast<double>(nanoseconds) / 1e6;
        }
    }
    closedir(dir);
    return total;
}

// Peak resident set size so far (VmHWM), in kB.
long ReadPeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    Fail("no VmHWM for the program");
}

struct Moment {
    double wallMs = -1;
    double cpuMs = -1;
    long peakKb = -1;
};

// Stops the program, reads its figures, lets it go on; returns how long it
// was held.
Clock::duration TakeMoment(pid_t pid, Clock::time_point start, Clock::duration held,
                           Moment& moment) {
    const Clock::time_point now = Clock::now();
    moment.wallMs = MillisecondsBetween(start, now - held);
    kill(pid, SIGSTOP);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    moment.cpuMs = ReadCpuMilliseconds(pid);
    moment.peakKb = ReadPeakResidentKb(pid);
    kill(pid, SIGCONT);
    return Clock::now() - now;
}

struct Watched {
    xcb_damage_damage_t damage = 0;
    int width = 0;
    int height = 0;
    // Which pixels were painted since the mapping, row by row; a new size
    // starts it again.
    std::vector<bool> covered;
    long coveredCount = 0;

    // Marks a drawn rectangle; returns whether the whole window is painted.
    bool markPainted(int x, int y, int w, int h) {
        if (covered.empty()) {
            covered.assign(static_cast<size_t>(width) * height, false);
        }
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
            for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                std::vector<bool>::reference pixel =
                    covered[static_cast<size_t>(row) * width + column];
                if (!pixel) {
                    pixel = true;
                    ++coveredCount;
                }
            }
        }
        return coveredCount == static_cast<long>(width) * height;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const bool term = argc > 1 && std::strcmp(argv[1], "--term") == 0;
    if (term) {
        ++first;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--term] PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        Fail("cannot connect to the X server in DISPLAY");
    }
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(x, &xcb_damage_id);
    if (damageExtension == nullptr || damageExtension->present == 0) {
        Fail("the X server has no DAMAGE extension");
    }
    xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
        x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr);
    std::free(version);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &rootEvents);
    if (xcb_generic_error_t* error = xcb_request_check(x, selected)) {
        std::free(error);
        Fail("cannot watch the root window");
    }

    // The child waits on a pipe until the probe is ready, so that the clock
    // starts right before its exec.
    int go[2];
    if (pipe(go) != 0) {
        Fail("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        Fail("fork failed");
    }
    if (pid == 0) {
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) != 1) {
            _exit(127);
        }
        close(go[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[first], argv + first);
        _exit(127);
    }
    close(go[0]);
    const Clock::time_point start = Clock::now();
    if (write(go[1], "g", 1) != 1) {
        Fail("cannot start the program");
    }
    close(go[1]);

    std::map<xcb_window_t, Watched> windows;
    Moment mapped, painted;
    Clock::duration held{};
    const Clock::time_point deadline = start + std::chrono::seconds(120);
    const uint8_t damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;
    xcb_window_t shown = XCB_WINDOW_NONE;
    pollfd events{xcb_get_file_descriptor(x), POLLIN, 0};

    while (painted.wallMs < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            if (xcb_connection_has_error(x) != 0) {
                Fail("lost the X server");
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                Fail("the program ended before its window was painted (" +
                     (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status))) +
                     ")");
            }
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                Fail("no window was painted within 120 s");
            }
            poll(&events, 1, 50);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root && created->override_redirect == 0) {
                Watched& watched = windows[created->window];
                watched.width = created->width;
                watched.height = created->height;
                watched.damage = xcb_generate_id(x);
                xcb_damage_create(x, watched.damage, created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(x);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (auto it = windows.find(configured->window); it != windows.end()) {
                if (it->second.width != configured->width ||
                    it->second.height != configured->height) {
                    it->second.width = configured->width;
                    it->second.height = configured->height;
                    it->second.covered.clear();
                    it->second.coveredCount = 0;
                }
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (auto it = windows.find(map->window); it != windows.end() && shown == 0) {
                shown = map->window;
                held += TakeMoment(pid, start, held, mapped);
            }
        } else if (type == damageNotify) {
            const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (damage->drawable == shown && shown != 0) {
                if (windows[shown].markPainted(damage->area.x, damage->area.y, damage->area.width,
                                               damage->area.height)) {
                    held += TakeMoment(pid, start, held, painted);
                }
            }
        }
        std::free(event);
    }

    kill(pid, term ? SIGTERM : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    xcb_disconnect(x);
    std::printf("%.3f %.3f %.3f %.3f %ld %ld\n", mapped.wallMs, painted.wallMs, mapped.cpuMs,
                painted.cpuMs, mapped.peakKb, painted.peakKb);
    return 0;
}
