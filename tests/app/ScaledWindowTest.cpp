#include "app/Main.h"
#include "app/Startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <algorithm>
#include <memory>

// The window as the program builds it (Tahoma, the Silver style), run once at
// the screen's own scale and once with QT_SCALE_FACTOR=2: the layout is in
// pixels at 96 dpi and is scaled as a whole, while text is drawn at the larger
// size, so a caption that fits at one scale may still be cut at another.
class ScaledWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    // The controls whose caption or items must be shown whole: labels,
    // buttons, radio buttons, check boxes and the two lists.
    QList<QWidget*> captionedControls() const {
        QList<QWidget*> controls;
        for (QWidget* widget : form_->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                qobject_cast<QComboBox*>(widget)) {
                controls.append(widget);
            }
        }
        return controls;
    }

    // The size hint, but of a label without the blanks its caption ends in
    // ("Specify gender:" ends in a tab), which show nothing when cut.
    static QSize neededSize(QWidget* control) {
        auto* label = qobject_cast<QLabel*>(control);
        if (label == nullptr || label->textFormat() == Qt::RichText) {
            return control->sizeHint();
        }
        const QString caption = label->text();
        qsizetype shown = caption.size();
        while (shown > 0 && caption.at(shown - 1).isSpace()) {
            --shown;
        }
        label->setText(caption.left(shown));
        const QSize needed = label->sizeHint();
        label->setText(caption);
        return needed;
    }

private slots:
    void initTestCase() {
        quillbrook::RegisterTahoma();
        QVERIFY(quillbrook::ApplyStyle(QString::fromLatin1(quillbrook::kStyleName),
                                       quillbrook::StyleResource(quillbrook::kStyleName)));
        form_ = std::make_unique<TForm1>(nullptr, "not-opened.sqlite");
        // Showing sets the link's caption; the tick that would open the names
        // file is not wanted here.
        form_->show();
        form_->Timer->stop();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Four labels, two lists, two radio buttons, 30 boxes and the button.
        QCOMPARE(captionedControls().size(), 39);
    }

    void cleanupTestCase() {
        form_.reset();
        qApp->setStyleSheet(QString());
    }

    void clientAreaIsTheLayoutScaledToDevicePixels() {
        const qreal ratio = form_->devicePixelRatioF();
        qInfo("device pixel ratio %g", ratio);
        QCOMPARE(ratio, qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? 2.0 : 1.0);
        QCOMPARE(form_->size(), QSize(527, 594));
        // What is painted: 1054 x 1188 device pixels at a ratio of 2.
        QCOMPARE(form_->grab().size(), QSize(527, 594) * ratio);
    }

    void captionsAreDrawnInTheTahomaOfWinesFonts() {
        // The package depends on fonts-wine for this file; the captions below
        // are measured in it. In the default sans font some are cut.
        QVERIFY(QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")));
        for (QWidget* control : captionedControls()) {
            const QFontInfo font(control->font());
            QVERIFY2(font.family() == QStringLiteral("Tahoma"),
                     qPrintable(control->objectName() + QStringLiteral(" is drawn in ") +
                                font.family()));
        }
    }

    void everyCaptionAndListItemFitsItsControl() {
        QStringList cut;
        for (QWidget* control : captionedControls()) {
            // A list's size hint is that of its widest item, a label's and a
            // button's that of its caption with the style's padding.
            const QSize needed = neededSize(control);
            if (needed.width() > control->width() || needed.height() > control->height()) {
                cut.append(QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                               .arg(control->objectName())
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(control->width())
                               .arg(control->height()));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void noControlPassesTheRightMarginTheOthersKeep() {
        // The window definition's controls end at x = 500 of the window's 527
        // pixels; whatever grows for its text stops there too.
        QStringList past;
        for (QWidget* control : captionedControls()) {
            const int right = control->mapTo(form_.get(), QPoint(control->width() - 1, 0)).x();
            if (right > 500) {
                past.append(QStringLiteral("%1 ends at %2").arg(control->objectName()).arg(right));
            }
        }
        QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral("; "))));
    }

    void everyListItemIsDrawnWholeInItsListsField() {
        // The field the chosen item is drawn in, beside the drop-down arrow:
        // each item fits it, whichever is chosen.
        QStringList cut;
        for (QComboBox* list : form_->findChildren<QComboBox*>()) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, list);
            int widest = 0;
            for (int item = 0; item < list->count(); ++item) {
                const int width = list->fontMetrics().horizontalAdvance(list->itemText(item));
                widest = std::max(widest, width);
                if (width > field.width()) {
                    cut.append(QStringLiteral("%1 needs %2, has %3")
                                   .arg(list->itemText(item))
                                   .arg(width)
                                   .arg(field.width()));
                }
            }
            qInfo("%s: %d px items, the widest %d of a %d px field, in a list of %d at x = %d",
                  qPrintable(list->objectName()), QFontInfo(list->font()).pixelSize(), widest,
                  field.width(), list->width(), list->x());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void aNameIsDrawnWithAClearRowAboveAndBelowItsInk_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain Tahoma letters") << QStringLiteral("Abbie Jones");
        // Tahoma's accented capitals rise above its line.
        QTest::newRow("accented capitals") << QStringLiteral("\u00C1gnes \u0106ori\u0107 \u00C5");
        // Vietnamese capitals with two marks, which Tahoma lacks: a fallback
        // font with a taller line draws them.
        QTest::newRow("letters of a fallback font")
            << QStringLiteral("\u1EAAn \u1ED6ng \u1EC4n \u1EB6m");
    }
    void aNameIsDrawnWithAClearRowAboveAndBelowItsInk() {
        QFETCH(QString, name);
        auto* box = form_->findChild<QLineEdit*>(QStringLiteral("TName"));
        QVERIFY(box != nullptr);
        box->setText(name);
        const QImage drawn = box->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        // The box's white inside, along a column at its right end that no
        // name reaches, framed by a darker row above and below.
        const int column = drawn.width() - qRound(5 * ratio);
        int top = drawn.height() / 2;
        while (top > 0 && drawn.pixel(column, top - 1) == qRgb(255, 255, 255)) {
            --top;
        }
        int bottom = drawn.height() / 2;
        while (bottom + 1 < drawn.height() &&
               drawn.pixel(column, bottom + 1) == qRgb(255, 255, 255)) {
            ++bottom;
        }
        // The inside's left end, along the frame above it, which no name
        // reaches; its rounded corner reaches two pixels in, short of the
        // text, which starts after the 3 px padding.
        const QRgb frame = drawn.pixel(column, top - 1);
        int left = column;
        while (left > 0 && drawn.pixel(left - 1, top - 1) == frame) {
            --left;
        }
        int inkTop = -1;
        int inkBottom = -1;
        for (int row = top; row <= bottom; ++row) {
            for (int x = left + qRound(2 * ratio); x < column; ++x) {
                if (qGray(drawn.pixel(x, row)) < 160) {
                    inkTop = inkTop < 0 ? row : inkTop;
                    inkBottom = row;
                    break;
                }
            }
        }
        qInfo("inside rows %d..%d, ink %d..%d", top, bottom, inkTop, inkBottom);
        QVERIFY2(inkTop >= 0, "no ink");
        // A capital's height at least, and a clear row of a pixel above and below.
        QVERIFY(inkBottom - inkTop + 1 >= qRound(10 * ratio));
        QVERIFY2(inkTop >= top + qRound(ratio), qPrintable(QString::number(inkTop - top)));
        QVERIFY2(inkBottom <= bottom - qRound(ratio),
                 qPrintable(QString::number(bottom - inkBottom)));
        box->clear();
    }

    void noLabelRunsUnderTheControlItNames() {
        // A label grown for its caption ends before the control beside it,
        // which would otherwise cover the caption's end.
        QStringList covered;
        for (QLabel* label : form_->findChildren<QLabel*>()) {
            const QWidget* buddy = label->buddy();
            if (buddy != nullptr && label->geometry().right() >= buddy->geometry().left()) {
                covered.append(QStringLiteral("%1 ends at %2, %3 begins at %4")
                                   .arg(label->objectName())
                                   .arg(label->geometry().right())
                                   .arg(buddy->objectName())
                                   .arg(buddy->x()));
            }
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));
    }

    void everyControlKeepsItsDefinedPlaceWhereItsTextFits() {
        // The window definition's geometry, in a window that is never shown.
        const TForm1 defined(nullptr, "not-opened.sqlite");
        QStringList moved;
        // The window's own controls, which the definition places; the boxes
        // are placed by their panel's grid once it is shown.
        for (QWidget* shown : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString name = shown->objectName();
            // The link is placed when the window is shown, after its caption.
            if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) ||
                name == QStringLiteral("LinkLabel")) {
                continue;
            }
            const auto* original = defined.findChild<QWidget*>(name);
            if (original == nullptr || original->geometry() == shown->geometry()) {
                continue;
            }
            // Only a text too wide for its defined place moves anything: its
            // own control, and the control that a grown label names.
            const auto* label = qobject_cast<QLabel*>(shown);
            const bool outgrown = neededSize(shown).width() > original->width();
            bool besideAGrownLabel = false;
            for (QLabel* other : form_->findChildren<QLabel*>()) {
                const auto* before = defined.findChild<QWidget*>(other->objectName());
                besideAGrownLabel |= other->buddy() == shown && before != nullptr &&
                                     neededSize(other).width() > before->width();
            }
            if (!((label != nullptr || qobject_cast<QComboBox*>(shown)) && outgrown) &&
                !besideAGrownLabel) {
                moved.append(name);
            }
        }
        QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("moved though their text fits: ") +
                                             moved.join(QStringLiteral(", "))));
    }

    void everyControlLiesInsideTheWindow() {
        QStringList outside;
        const QRect client = form_->rect();
        for (QWidget* control : captionedControls()) {
            const QRect where(control->mapTo(form_.get(), QPoint(0, 0)), control->size());
            if (!client.contains(where)) {
                outside.append(control->objectName());
            }
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(ScaledWindowTest)
#include "ScaledWindowTest.moc"
