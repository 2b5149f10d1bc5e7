#include "OffTheWindowThread.h"

#include <QEventLoop>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quillbrook {
namespace {

// Read and written on the window's thread only.
bool busy = false;

class BusyWhileAlive {
public:
    BusyWhileAlive() { busy = true; }
    ~BusyWhileAlive() { busy = false; }
    BusyWhileAlive(const BusyWhileAlive&) = delete;
    BusyWhileAlive& operator=(const BusyWhileAlive&) = delete;
};

} // namespace

// Why a thread and a local loop, rather than taking the platform's messages
// from inside the engine's progress callback: on Windows, any call that
// takes messages also delivers those sent from elsewhere straight to the
// window procedure, so Qt would run inside a callback in the middle of a
// statement; on X11 the connection is Qt's, and answering _NET_WM_PING
// alone would mean reading its events behind its back. Here Qt runs its own
// loop as for a modal dialog, and the statement never shares the thread.
//
// What that loop still hands out: painting and the platform's other window
// messages; timers (the window's own one-shot timer is stopped while its
// statement runs, and only a press starts it again: see
// OffTheWindowThreadBusy); the socket notifier of a signal to end the
// program, which closes the windows while the statement stops at once for
// the same signal; posted events, such as the accessibility interface's.
// User input and closes (Qt counts WM_DELETE_WINDOW and WM_CLOSE as input)
// wait in Qt's queue until the work has ended.
//
// The engine's connection is then used on two threads, one at a time: the
// thread's start and its end order every access of one before every access
// of the other, which even the engine's single-thread mode allows; the
// time bound reads a steady clock and a flag, both the same on any thread.
void RunOffTheWindowThread(const std::function<void()>& work) {
    if (busy) {
        throw std::logic_error("a work runs off the window's thread already");
    }
    const BusyWhileAlive whileRunning;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so safe from this thread; a quit posted before the loop
        // runs is taken when it does.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends, early, when the application is told to quit (every
    // loop is); the work must still end before what it uses goes. A signal to
    // end the program, the one way here, has stopped its statement already.
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool OffTheWindowThreadBusy() noexcept {
    return busy;
}

} // namespace quillbrook
