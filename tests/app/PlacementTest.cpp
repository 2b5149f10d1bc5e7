#include "app/Placement.h"

#include "app/Main.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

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
};

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
