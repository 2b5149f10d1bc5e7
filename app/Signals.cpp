#include "Signals.h"

#include "names/SQLConnection.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillbrook {

#ifdef Q_OS_UNIX
namespace {

// A signal handler may do next to nothing, so it only writes the signal's
// number down this pair of sockets; the event loop reads it and closes.
int signalSockets[2] = {-1, -1};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void NoteSignal(int number) {
    // Once one is taken in, each has its default effect again.
    for (int other : kSignals) {
        std::signal(other, SIG_DFL);
    }
    // A statement under way would hold the event loop, and with it the
    // close, for up to its whole time limit.
    SetEveryStatementStopped(true);
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
}

QSocketNotifier* notifier = nullptr;

} // namespace

void CloseWindowsOnTerminationSignals() {
    if (notifier == nullptr) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
            return;
        }
        // A full socket must never block the handler.
        ::fcntl(signalSockets[1], F_SETFL, ::fcntl(signalSockets[1], F_GETFL) | O_NONBLOCK);
        notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(signalSockets[0], &byte, 1);
            QApplication::closeAllWindows();
        });
    }

    // Statements run again until the signal now taken in comes.
    SetEveryStatementStopped(false);
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
}
#else
void CloseWindowsOnTerminationSignals() {}
#endif

} // namespace quillbrook
