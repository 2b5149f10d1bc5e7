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

using quillbrook::testing::WriteNamesFile;

namespace {

const QString kWalModeFile = QStringLiteral(
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,"
    " Surname TEXT);"
    "INSERT INTO RNames VALUES ('Welsh', 'male', 'Rhys', 'T', 'Evans');");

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

    void cleanup() { dir_.reset(); }
};

QTEST_MAIN(SignalsTest)
#include "SignalsTest.moc"
