#include "app/Startup.h"

#include "ModalBoxes.h"
#include "app/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>

using quillbrook::testing::ModalBoxes;

namespace {

// A message as a message handler gets it.
struct Message {
    QtMsgType type;
    QString category;
    QString text;
    bool operator==(const Message&) const = default;
};

QList<Message>* recorded = nullptr;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    recorded->append(
        {type, QString::fromLatin1(context.category != nullptr ? context.category : ""), text});
}

// The handler the program had before the watch: here one that records what
// reaches it, put back as it was when the test ends.
class Recording {
public:
    Recording() {
        recorded = &messages;
        before_ = qInstallMessageHandler(Record);
    }
    ~Recording() {
        qInstallMessageHandler(before_);
        recorded = nullptr;
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    QList<Message> messages;

private:
    QtMessageHandler before_;
};

// A platform plugin's category, as "qt.qpa.xcb" is, and two that are not.
Q_LOGGING_CATEGORY(lcPlatform, "qt.qpa.quillbrooktest", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQtOther, "qt.widgets.quillbrooktest", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProgram, "quillbrook.test", QtInfoMsg)

QString Describe(const QList<Message>& messages) {
    QStringList lines;
    for (const Message& message : messages) {
        lines << QStringLiteral("%1 %2: %3").arg(message.type).arg(message.category, message.text);
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void silverComesFromTheProgramsResources() {
        ModalBoxes boxes;
        QVERIFY(quillbrook::ApplyStyle(QString::fromLatin1(quillbrook::kStyleName),
                                       quillbrook::StyleResource(quillbrook::kStyleName)));
        QVERIFY(boxes.seen().isEmpty());
        // Message boxes need a background of their own under a sheet.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMessageBox")));
    }

    void aMissingStyleIsReportedAndTheDefaultLookStays() {
        ModalBoxes boxes;
        QVERIFY(!quillbrook::ApplyStyle(QStringLiteral("Silver"),
                                        quillbrook::StyleResource(QStringLiteral("Gone"))));
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Style 'Silver' not found"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        QCOMPARE(box.buttonCount, 1);
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void inertCategoryBoxesLookAsWhenTheyTakeInput_data() {
        QTest::addColumn<bool>("silver");
        QTest::addColumn<bool>("sameLook");
        QTest::newRow("under Silver: the same") << true << true;
        QTest::newRow("under Qt's default look: greyed") << false << false;
    }
    void inertCategoryBoxesLookAsWhenTheyTakeInput() {
        QFETCH(bool, silver);
        QFETCH(bool, sameLook);
        if (silver) {
            QVERIFY(quillbrook::ApplyStyle(QStringLiteral("Silver"),
                                           quillbrook::StyleResource(QStringLiteral("Silver"))));
        }
        TForm1 form(nullptr, "not-opened.sqlite");
        auto* panel = form.findChild<QFrame*>(QStringLiteral("Panel1"));
        auto* dutch = form.findChild<QCheckBox*>(QStringLiteral("CheckBox7"));
        auto* welsh = form.findChild<QCheckBox*>(QStringLiteral("CheckBox11"));
        QVERIFY(panel && dutch && welsh);
        dutch->setChecked(true);
        form.findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->setChecked(true);
        QVERIFY(panel->isEnabled());
        const QImage checkedEnabled = dutch->grab().toImage();
        const QImage uncheckedEnabled = welsh->grab().toImage();
        form.findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->setChecked(true);
        QVERIFY(!panel->isEnabled());
        const bool same = dutch->grab().toImage() == checkedEnabled &&
                          welsh->grab().toImage() == uncheckedEnabled;
        QCOMPARE(same, sameLook);
    }

    // The platform plugins' messages are held back while the platform
    // starts, and passed on, each with its type and category, in the order
    // they came, once the program says the platform is up.
    void platformMessagesAreHeldBackAndPassedOnOnceStarted() {
        Recording handler;
        quillbrook::PlatformStartWatch watch;
        qCWarning(lcPlatform, "XKeyboard extension not present on the X server");
        qCInfo(lcPlatform, "the screen is 1024x768");
        qCCritical(lcPlatform, "could not load the cursor theme");
        QVERIFY2(handler.messages.isEmpty(), qPrintable(Describe(handler.messages)));

        watch.Started();
        const QList<Message> expected{
            {QtWarningMsg, "qt.qpa.quillbrooktest",
             "XKeyboard extension not present on the X server"},
            {QtInfoMsg, "qt.qpa.quillbrooktest", "the screen is 1024x768"},
            {QtCriticalMsg, "qt.qpa.quillbrooktest", "could not load the cursor theme"}};
        QCOMPARE(Describe(handler.messages), Describe(expected));

        // Once started, the handler from before takes them as they come.
        qCWarning(lcPlatform, "a later one");
        QCOMPARE(handler.messages.size(), 4);
        QCOMPARE(handler.messages.last(),
                 (Message{QtWarningMsg, "qt.qpa.quillbrooktest", "a later one"}));
    }

    void otherMessagesPassStraightOnWhileThePlatformStarts() {
        Recording handler;
        quillbrook::PlatformStartWatch watch;
        qCWarning(lcQtOther, "another part of Qt");
        qCInfo(lcProgram, "the program's own");
        qWarning("without a category");
        const QList<Message> expected{
            {QtWarningMsg, "qt.widgets.quillbrooktest", "another part of Qt"},
            {QtInfoMsg, "quillbrook.test", "the program's own"},
            {QtWarningMsg, "default", "without a category"}};
        QCOMPARE(Describe(handler.messages), Describe(expected));
        watch.Started();
        QCOMPARE(handler.messages.size(), 3);
    }

    void aWatchEndedWithoutStartedStillPassesOnWhatItHeld() {
        Recording handler;
        {
            quillbrook::PlatformStartWatch watch;
            qCWarning(lcPlatform, "held");
            QVERIFY(handler.messages.isEmpty());
        }
        QCOMPARE(handler.messages,
                 (QList<Message>{{QtWarningMsg, "qt.qpa.quillbrooktest", "held"}}));
    }

    void startedTwicePassesEachMessageOnOnce() {
        Recording handler;
        quillbrook::PlatformStartWatch watch;
        qCWarning(lcPlatform, "once");
        watch.Started();
        watch.Started();
        QCOMPARE(handler.messages.size(), 1);
    }

    void iconHoldsEveryListedSize() {
        const QIcon icon = quillbrook::ApplicationIcon();
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        const QList<QSize> expected{{16, 16}, {24, 24}, {32, 32}, {48, 48},
                                    {64, 64}, {72, 72}, {96, 96}, {128, 128}};
        QCOMPARE(sizes, expected);
        for (const QSize& size : expected) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            QVERIFY(image.hasAlphaChannel());
        }
    }

    // The program carries its icon's pixels unpacked; they must stay the
    // artwork's own, as the desktop would show it.
    void iconImagesAreTheArtworkOfTheirSize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 72, 96, 128}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size))) << size;
        }
    }
    void iconImagesAreTheArtworkOfTheirSize() {
        QFETCH(int, size);
        const QImage artwork(QStringLiteral(QUILLBROOK_ICONS_DIR "/quillbrook-%1.png").arg(size));
        QCOMPARE(artwork.size(), QSize(size, size));
        const QImage expected =
            QPixmap::fromImage(artwork).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shown = quillbrook::ApplicationIcon()
                                 .pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
