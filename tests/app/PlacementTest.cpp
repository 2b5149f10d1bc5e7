#include "app/Placement.h"

#include "app/Main.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <algorithm>
#include <iterator>

// Where the window goes on its screen: centred where it fits, its frame's
// top-left corner on the available area where it does not. The rule is
// tested alone, and then with the window itself on the screen this run was
// given (CMake starts it once for each of a few small and scaled screens).
class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreCentredWhereTheyFitAndKeptOnTheAreaWhereTheyDoNot_data() {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QPointF>("topLeft");

        const QRectF screen(0, 0, 1024, 768);
        QTest::newRow("fits, centred")
            << QSizeF(527, 626) << screen.center() << screen << QPointF(248.5, 71);
        QTest::newRow("too tall: top at the top")
            << QSizeF(527, 626) << QPointF(320, 240) << QRectF(0, 0, 640, 480) << QPointF(56.5, 0);
        QTest::newRow("too wide and too tall: corner at the corner")
            << QSizeF(790.5, 939) << QPointF(213.5, 160) << QRectF(0, 0, 427, 320) << QPointF(0, 0);
        QTest::newRow("a panel above the area") << QSizeF(527, 626) << QPointF(400, 300)
                                                << QRectF(0, 30, 800, 570) << QPointF(136.5, 30);
        QTest::newRow("a second screen to the right")
            << QSizeF(527, 626) << QPointF(1344, 240) << QRectF(1024, 0, 640, 480)
            << QPointF(1080.5, 0);
        // An owner near an edge: the box moves only as far as it must.
        QTest::newRow("an owner off to the right")
            << QSizeF(300, 150) << QPointF(1000, 384) << screen << QPointF(724, 309);
        QTest::newRow("an owner off the top")
            << QSizeF(300, 150) << QPointF(512, 20) << screen << QPointF(362, 0);
    }
    void framesAreCentredWhereTheyFitAndKeptOnTheAreaWhereTheyDoNot() {
        QFETCH(QSizeF, frame);
        QFETCH(QPointF, centre);
        QFETCH(QRectF, area);
        QFETCH(QPointF, topLeft);
        const QRectF placed = quillbrook::PlaceFrame(QRectF(QPointF(), frame), centre, area);
        QCOMPARE(placed.topLeft(), topLeft);
        QCOMPARE(placed.size(), frame);
    }

    void theWindowAppearsWithItsTopLeftCornerOnTheScreen() {
        TForm1 form(nullptr, "not-opened.sqlite");
        form.show();
        form.Timer->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        qInfo("screen %dx%d at scale %g, window frame %dx%d at %d,%d", area.width(), area.height(),
              form.devicePixelRatioF(), frame.width(), frame.height(), frame.x(), frame.y());
        QVERIFY(area.contains(frame.topLeft()));
        for (const auto& [length, areaLength, start, areaStart, centre, areaCentre] :
             {std::tuple{frame.width(), area.width(), frame.left(), area.left(), frame.center().x(),
                         area.center().x()},
              std::tuple{frame.height(), area.height(), frame.top(), area.top(), frame.center().y(),
                         area.center().y()}}) {
            if (length <= areaLength) {
                QVERIFY(qAbs(centre - areaCentre) <= 1);
            } else {
                QCOMPARE(start, areaStart);
            }
        }
    }

    // Where the frame lies, exactly, on each screen CMake starts this test
    // with: Qt's offscreen platform draws a frame of 2 device pixels, which
    // Qt gives as 2 of the window's pixels at scale 1.25 and 1 at 1.5 and
    // above. Centred on the 1600 x 900 screen at 1.75 the frame's left edge
    // falls on 192.5 and is rounded to the nearest pixel; where the frame is
    // larger than the screen its edge is on the screen's. (The offscreen
    // platform itself moves a window whose frame would start off the screen
    // back onto it, so a frame a pixel off is caught under openbox, by the
    // fractional-scale rows of the hostile-file test's "screens" group.)
    void theWindowsFrameLiesWhereThisScreenPutsIt() {
        struct Expected {
            const char* screen;
            qreal scale;
            QRect frame;
        };
        static constexpr Expected kPlaces[] = {
            {"640x480", 1, {55, 0, 531, 598}},      {"800x600", 1, {135, 1, 531, 598}},
            {"1024x768", 1.5, {77, 0, 529, 596}},   {"1920x1080", 3, {56, 0, 529, 596}},
            {"1366x768", 1.25, {281, 8, 531, 598}}, {"1600x900", 1.75, {193, 0, 529, 596}},
            {"800x600", 1.75, {0, 0, 529, 596}},    {"640x480", 2.5, {0, 0, 529, 596}},
        };
        TForm1 form(nullptr, "not-opened.sqlite");
        form.show();
        form.Timer->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString screen = form.screen()->name();
        const qreal scale = form.devicePixelRatioF();
        const auto expected = std::find_if(std::begin(kPlaces), std::end(kPlaces), [&](auto& e) {
            return screen == QLatin1String(e.screen) && qFuzzyCompare(scale, e.scale);
        });
        QVERIFY2(expected != std::end(kPlaces),
                 qPrintable(QStringLiteral("no place listed for the %1 screen at scale %2")
                                .arg(screen)
                                .arg(scale)));
        QCOMPARE(form.frameGeometry(), expected->frame);
    }
};

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
