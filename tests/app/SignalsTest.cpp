#include "app/Signals.h"

#include "NamesFile.h"
#include "app/Main.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using quillbrook::testing::NamesSchema;
using quillbrook::testing::WriteNamesFile;

namespace {

const QString kWalModeFile =
    QStringLiteral("PRAGMA journal_mode=WAL;") + NamesSchema() +
    QStringLiteral("INSERT INTO RNames VALUES ('Welsh', 'male', 'Rhys', 'T', 'Evans');");

} // namespace

// SIGTERM, SIGINT and SIGHUP close the window as a close does, and the names
// file with it: a WAL-mode file's -wal and -shm files go as after any close.
class SignalsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    QString namesFile() const { return dir_->filePath(QStringLiteral("DurizeDodur.sqlite")); }

    QStringList folder() const {
        return QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    // How a process of this one's dispositions ends when it gets `number`: a
    // child forked now raises it and, if it lives on, exits with status 0.
    // The child only raises and exits, as a child of a threaded process may.
    static QString endingOnSignal(int number) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::raise(number);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) {
            return QStringLiteral("no child");
        }
        if (WIFSIGNALED(status)) {
            return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
        }
        return QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
    }

    static bool handled(int number) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    }

    static void settle(TForm1& form) {
        QTRY_VERIFY(!form.Timer->isActive());
        QTest::qWait(5);
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void eachSignalClosesTheWindowAndTheNamesFileAsACloseDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void eachSignalClosesTheWindowAndTheNamesFileAsACloseDoes() {
        QFETCH(int, signal);
        WriteNamesFile(namesFile(), kWalModeFile);
        quillbrook::CloseWindowsOnTerminationSignals();
        {
            TForm1 form(nullptr, namesFile().toStdString());
            form.show();
            settle(form); // opened
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BGenerate")),
                              Qt::LeftButton);
            settle(form); // read: the engine has its side files now
            QVERIFY2(folder().contains(QStringLiteral("DurizeDodur.sqlite-wal")),
                     qPrintable(folder().join(QLatin1Char(' '))));

            std::raise(signal);
            QTRY_VERIFY(!form.isVisible());
        }
        // The window is gone, and with it the connection.
        QCOMPARE(folder(), QStringList{QStringLiteral("DurizeDodur.sqlite")});
    }

    void aSignalWhileAnErrorBoxIsOpenClosesTheBoxAndTheWindow() {
        WriteNamesFile(namesFile(), QStringLiteral("CREATE TABLE Other (x);"));
        quillbrook::CloseWindowsOnTerminationSignals();
        TForm1 form(nullptr, namesFile().toStdString());
        form.show();
        settle(form);
        // From inside the box's own loop, once it is up.
        bool raised = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&raised] {
            if (!raised && QApplication::activeModalWidget() != nullptr) {
                raised = true;
                std::raise(SIGTERM);
            }
        });
        poll.start(5);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BGenerate")),
                          Qt::LeftButton);
        QTRY_VERIFY(raised);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Only the first of the three signals is taken in: after it, any of them
    // ends the program at once, as it does by default, even while a
    // statement would hold the event loop (see the hostile-file test
    // "sigterm_twice_while_busy" for the real program).
    void aSecondSignalEndsTheProgramAsByDefault_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        const std::pair<const char*, int> kinds[] = {
            {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto& [firstName, first] : kinds) {
            for (const auto& [secondName, second] : kinds) {
                QTest::addRow("%s, then %s", firstName, secondName) << first << second;
            }
        }
    }
    void aSecondSignalEndsTheProgramAsByDefault() {
        QFETCH(int, first);
        QFETCH(int, second);
        quillbrook::CloseWindowsOnTerminationSignals();
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            QVERIFY(handled(number));
        }
        TForm1 form(nullptr, namesFile().toStdString());
        form.show();
        form.Timer->stop();
        std::raise(first);
        QCOMPARE(endingOnSignal(second), QStringLiteral("killed by signal %1").arg(second));
        QTRY_VERIFY(!form.isVisible());
    }

    void armingAgainTakesInTheNextSignalToo() {
        quillbrook::CloseWindowsOnTerminationSignals();
        std::raise(SIGTERM);
        QVERIFY(!handled(SIGTERM));
        QTest::qWait(5); // its byte read: no window to close
        quillbrook::CloseWindowsOnTerminationSignals();
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            QVERIFY(handled(number));
        }
        TForm1 form(nullptr, namesFile().toStdString());
        form.show();
        form.Timer->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        std::raise(SIGINT);
        QTRY_VERIFY(!form.isVisible());
    }

    void cleanup() { dir_.reset(); }
};

QTEST_MAIN(SignalsTest)
#include "SignalsTest.moc"
