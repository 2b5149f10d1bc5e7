// Goes through the program's start-up one step at a time, in app/quillbrook.cpp's order,
// and prints what each step cost: wall time, CPU time of the process and the
// growth of its peak resident memory. Runs on a real X server (DISPLAY), in a
// folder that holds a names file, like the program itself.
//   startupSteps
// Prints one line per step: name, wall ms, CPU ms, peak-memory growth kB.
#include "app/Main.h"
#include "app/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Prints the cost of everything since the previous call under `step`.
class Steps {
public:
    Steps() { restart(); }
    void finish(const char* step) {
        std::printf("%s\t%.3f\t%.3f\t%ld\n", step, static_cast<double>(wall_.nsecsElapsed()) / 1e6,
                    CpuMilliseconds() - cpu_, PeakResidentKb() - peak_);
        restart();
    }

private:
    void restart() {
        cpu_ = CpuMilliseconds();
        peak_ = PeakResidentKb();
        wall_.start();
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
    long peak_ = 0;
};

// Quits the loop once the window's first paint has been put on screen: the
// backing store is flushed right after the paint events of one update.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

// Measures the window's first tick, from the timer event to the end of the
// last slot on its timeout, which the window connected before this one.
class Tick : public QObject {
public:
    explicit Tick(QTimer* timer) {
        timer->installEventFilter(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (wallMs < 0) {
                wallMs = static_cast<double>(wall_.nsecsElapsed()) / 1e6;
                cpuMs = CpuMilliseconds() - cpu_;
                peakKb = PeakResidentKb() - peak_;
            }
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && wallMs < 0) {
            cpu_ = CpuMilliseconds();
            peak_ = PeakResidentKb();
            wall_.start();
        }
        return QObject::eventFilter(watched, event);
    }
    double wallMs = -1;
    double cpuMs = -1;
    long peakKb = -1;

private:
    QElapsedTimer wall_;
    double cpu_ = 0;
    long peak_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    std::printf("before main (process so far)\t-\t%.3f\t%ld\n", CpuMilliseconds(),
                PeakResidentKb());
    Steps steps;
    QApplication application(argc, argv);
    steps.finish("application object");
    QApplication::setWindowIcon(quillbrook::ApplicationIcon());
    steps.finish("icon");
    quillbrook::RegisterTahoma();
    steps.finish("Tahoma");
    quillbrook::ApplyStyle(quillbrook::kStyleName,
                           quillbrook::StyleResource(quillbrook::kStyleName));
    steps.finish("style");
    TForm1 form;
    steps.finish("building the form");
    FirstPaint firstPaint;
    form.installEventFilter(&firstPaint);
    Tick tick(form.Timer);
    form.show();
    steps.finish("show() call");
    QApplication::exec();
    const bool tickedBeforePaint = tick.wallMs >= 0;
    steps.finish(tickedBeforePaint ? "first paint on screen (tick within)"
                                   : "first paint on screen");
    while (tick.wallMs < 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf("first tick (open)\t%.3f\t%.3f\t%ld\n", tick.wallMs, tick.cpuMs, tick.peakKb);
    return 0;
}
