// Click to name in the real window, in this process on Qt's offscreen
// platform: a mouse click on "Generate Name" until the name box has painted
// the new name, against the bare engine running the same statement on the
// same file between the clicks.
//
//   click_to_name_bench [benchmark flags] [--names-file=FILE] [--clicks=1000]
//                       [--unstyled]
//
// Reports per kind of selection the median (p50) and 99th percentile (p99) of
// the clicks, the bare statement's median, and the excess of both over it,
// and where a click's time goes. Exits with 1 when a benchmark failed. --unstyled leaves the
// application's style sheet out, to see what it costs; the window is then not in its final look.

#include "Statements.h"
#include "app/Main.h"
#include "app/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace quillbrook;
using namespace quillbrook::bench;
using Clock = std::chrono::steady_clock;

std::string namesFile = QB_NAMES_DATABASE;
int clickCount = 1000;
bool styled = true;
bool anyFailed = false;

// Counts the paints of the name box that show a name.
class NamePaints : public QObject {
public:
    explicit NamePaints(QLineEdit* box) : box_(box) { box_->installEventFilter(this); }
    ~NamePaints() override { box_->removeEventFilter(this); }
    NamePaints(const NamePaints&) = delete;
    NamePaints& operator=(const NamePaints&) = delete;

    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::Paint && !box_->text().isEmpty()) {
            ++count_;
        }
        return false;
    }

private:
    QLineEdit* box_;
    int count_ = 0;
};

// Notes when the window's timer delivers its tick, and when the tick's work
// (connected before this) has returned.
class TickTimes : public QObject {
public:
    explicit TickTimes(QTimer* timer) : timer_(timer) {
        timer_->installEventFilter(this);
        connect(timer_, &QTimer::timeout, this, [this] { ended = Clock::now(); });
    }
    ~TickTimes() override { timer_->removeEventFilter(this); }
    TickTimes(const TickTimes&) = delete;
    TickTimes& operator=(const TickTimes&) = delete;

    Clock::time_point started;
    Clock::time_point ended;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == timer_ && event->type() == QEvent::Timer) {
            started = Clock::now();
        }
        return false;
    }

private:
    QTimer* timer_;
};

template <typename T> T* Control(TForm1& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("the window has no ") + name);
    }
    return found;
}

// Puts the selection into the window's controls, as a user would leave them.
void SetControls(TForm1& form, const Selection& selection) {
    Control<QComboBox>(form, "CName")->setCurrentIndex(static_cast<int>(selection.nameShape));
    Control<QComboBox>(form, "CGender")->setCurrentIndex(static_cast<int>(selection.gender));
    const bool specific = selection.mode == CategoryMode::SpecificCategories;
    Control<QRadioButton>(form, specific ? "RadioButton2" : "RadioButton1")->setChecked(true);
    for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
        for (const CategoryBox& wanted : selection.categories) {
            if (box->text().toStdString() == wanted.caption) {
                box->setChecked(wanted.checked);
            }
        }
    }
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double MillisecondsSince(Clock::time_point start) {
    return Milliseconds(start, Clock::now());
}

void ClickToName(benchmark::State& state, const StatementKind& kind) {
    try {
        // A click (or the opening) that shows no name, an error box say, which
        // would wait for a user, ends the benchmark instead of hanging it. Armed per click,
        // it never fires while all is well, so it adds no wake-up.
        std::string stuck;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        watchdog.setInterval(5000);
        QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
            stuck = "no name within 5 s";
            if (QWidget* box = QApplication::activeModalWidget()) {
                const auto* message = qobject_cast<QMessageBox*>(box);
                stuck = "a box instead of a name: " +
                        (message != nullptr ? message->text().toStdString() : std::string());
                box->close();
            }
        });
        TForm1 form(nullptr, namesFile);
        watchdog.start();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            throw std::runtime_error("the window was not shown");
        }
        // The first tick after showing opens the names file.
        if (!QTest::qWaitFor([&] { return form.SQLConnection.Connected() || !stuck.empty(); },
                             5000) ||
            !stuck.empty()) {
            throw std::runtime_error("the names file was not opened. " + stuck);
        }
        watchdog.stop();
        SetControls(form, kind.selection);
        QPushButton* button = Control<QPushButton>(form, "BGenerate");
        QLineEdit* nameBox = Control<QLineEdit>(form, "TName");
        NamePaints paints(nameBox);
        TickTimes tick(form.Timer);
        BareConnection bare(namesFile);

        std::vector<double> clicks;
        std::vector<double> bares;
        std::vector<double> baresAfterSleep;
        // Where a click's time goes: the click itself (until the timer is
        // armed), the wait for the tick, the tick, the paint after it.
        std::vector<double> arms;
        std::vector<double> waits;
        std::vector<double> ticks;
        std::vector<double> paintsAfter;
        long long residentFirst = -1;
        for (auto _ : state) {
            // An empty box first, so that every name, a repeat too, is new text
            // to paint; the emptied box is painted before the click.
            if (!nameBox->text().isEmpty()) {
                nameBox->clear();
                QCoreApplication::processEvents();
            }
            const int paintsBefore = paints.count();
            watchdog.start();
            const auto start = Clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            const auto armed = Clock::now();
            while ((paints.count() == paintsBefore || form.Timer->isActive()) && stuck.empty()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            const auto painted = Clock::now();
            watchdog.stop();
            if (!stuck.empty()) {
                throw std::runtime_error(stuck);
            }
            const double clickMs = Milliseconds(start, painted);
            state.SetIterationTime(clickMs / 1e3);
            clicks.push_back(clickMs);
            arms.push_back(Milliseconds(start, armed));
            waits.push_back(Milliseconds(armed, tick.started));
            ticks.push_back(Milliseconds(tick.started, tick.ended));
            paintsAfter.push_back(Milliseconds(tick.ended, painted));

            const auto bareStart = Clock::now();
            bare.Run(kind.statement);
            bares.push_back(MillisecondsSince(bareStart));
            // The tick runs after the thread has slept for the timer; the same
            // statement after the same sleep shows what that alone costs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto sleptStart = Clock::now();
            bare.Run(kind.statement);
            baresAfterSleep.push_back(MillisecondsSince(sleptStart));
            if (residentFirst < 0) {
                residentFirst = ResidentBytes();
            }
        }
        const double bareP50 = Percentile(bares, 0.5);
        state.counters["p50_ms"] = Percentile(clicks, 0.5);
        state.counters["p99_ms"] = Percentile(clicks, 0.99);
        state.counters["bare_p50_ms"] = bareP50;
        state.counters["bare_slept_p50_ms"] = Percentile(baresAfterSleep, 0.5);
        state.counters["excess_p50_ms"] = Percentile(clicks, 0.5) - bareP50;
        state.counters["excess_p99_ms"] = Percentile(clicks, 0.99) - bareP50;
        state.counters["click_p50_ms"] = Percentile(arms, 0.5);
        state.counters["to_tick_p50_ms"] = Percentile(waits, 0.5);
        state.counters["tick_p50_ms"] = Percentile(ticks, 0.5);
        state.counters["to_paint_p50_ms"] = Percentile(paintsAfter, 0.5);
        state.counters["rss_growth_MB"] =
            static_cast<double>(ResidentBytes() - residentFirst) / 1e6;
        state.SetLabel(kind.what);
    } catch (const std::exception& failure) {
        anyFailed = true;
        state.SkipWithError(failure.what());
    }
}

// Takes this program's own options out of argv.
void ParseOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.rfind("--names-file=", 0) == 0) {
            namesFile = std::string(argument.substr(13));
        } else if (argument == "--unstyled") {
            styled = false;
        } else if (argument.rfind("--clicks=", 0) == 0) {
            clickCount = std::max(1, std::atoi(argv[i] + 9));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    ParseOptions(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }

    // Started as the program starts, so that the window has its final look.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    RegisterTahoma();
    if (styled) {
        ApplyStyle(kStyleName, StyleResource(kStyleName));
    }

    for (const StatementKind& kind : StatementKinds()) {
        if (kind.id != "AllMale" && kind.id != "OneMale") {
            continue;
        }
        benchmark::RegisterBenchmark(("ClickToName/" + kind.id).c_str(), ClickToName, kind)
            ->Iterations(clickCount)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyFailed ? 1 : 0;
}
