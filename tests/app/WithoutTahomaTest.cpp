#include "app/FitToText.h"
#include "app/Main.h"
#include "app/Startup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <memory>

// The window on a machine without Tahoma, where "Tahoma" falls back to
// DejaVu Sans, which draws the captions wider than the window definition
// allows for: each label grows to its caption, the control it names keeps
// kMinimumLabelGap from it, and a list grows to its widest item and a check box
// or a radio button to its caption only as far as the margin the other
// controls keep on the right (x = 500 of the window's 527 pixels, as the
// window definition places them), a list drawing its items smaller where the
// widest does not fit there. CMake runs this with
// a font configuration of DejaVu alone (fonts/without-tahoma.conf); the test never registers the
// Tahoma that Wine's fonts put outside fontconfig's folders, as the program
// does at start.
//
// Controls are found as an assistive tool finds them: a label by its
// accessible name, the control it names through its "labelled" relation, and
// places relative to the window's client area as the accessibility tree gives
// them.
class WithoutTahomaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    QAccessibleInterface* window() const {
        return QAccessible::queryAccessibleInterface(form_.get());
    }

    // Where `control` lies in the window's client area, in its pixels.
    QRect placeOf(QAccessibleInterface* control) const {
        return control->rect().translated(-window()->rect().topLeft());
    }

    QAccessibleInterface* labelNamed(const QString& name) const {
        QAccessibleInterface* top = window();
        for (int i = 0; i < top->childCount(); ++i) {
            QAccessibleInterface* child = top->child(i);
            if (child->role() == QAccessible::StaticText &&
                child->text(QAccessible::Name) == name) {
                return child;
            }
        }
        qFatal("no label named %s", qPrintable(name));
    }

    static QAccessibleInterface* controlLabelledBy(QAccessibleInterface* label) {
        const auto relations = label->relations(QAccessible::Labelled);
        if (relations.size() != 1) {
            qFatal("the label %s names %d controls", qPrintable(label->text(QAccessible::Name)),
                   int(relations.size()));
        }
        return relations.constFirst().first;
    }

    QList<QAccessibleInterface*> lists() const {
        QList<QAccessibleInterface*> found;
        QAccessibleInterface* top = window();
        for (int i = 0; i < top->childCount(); ++i) {
            if (top->child(i)->role() == QAccessible::ComboBox) {
                found.append(top->child(i));
            }
        }
        return found;
    }

private slots:
    void initTestCase() {
        // The program's own look, whose padding the lists' widths include.
        QVERIFY(quillbrook::ApplyStyle(QString::fromLatin1(quillbrook::kStyleName),
                                       quillbrook::StyleResource(quillbrook::kStyleName)));
        QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("Tahoma")),
                 "Tahoma is installed: this test needs a machine, or a font set-up, without it");
        form_ = std::make_unique<TForm1>(nullptr, "not-opened.sqlite");
        // Showing fits the controls to their text; the tick that would open
        // the names file is not wanted here.
        form_->show();
        form_->Timer->stop();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // The window's text is drawn in DejaVu Sans at the defined 16 px; a
        // list whose widest item does not fit within the margin at that size
        // may take a smaller one (aListKeepsWithinTheMarginAndShowsEveryItemWhole).
        for (QAccessibleInterface* list : lists()) {
            const QFontInfo used(qobject_cast<QWidget*>(list->object())->font());
            QCOMPARE(used.family(), QStringLiteral("DejaVu Sans"));
        }
        for (QLabel* label : form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(QFontInfo(label->font()).pixelSize(), 16);
        }
        QCOMPARE(placeOf(window()), QRect(0, 0, 527, 594));
    }

    void cleanupTestCase() {
        form_.reset();
        qApp->setStyleSheet(QString());
    }

    void aGrownLabelKeepsItsGapToTheControlItNames_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRect>("labelPlace");
        QTest::addColumn<QRect>("controlPlace");
        QTest::addColumn<int>("gap");
        // Defined at 24,24 150x19; its list at 180,21 321x27. The list moves
        // right to keep the gap, and then grows to the margin at x = 500.
        QTest::newRow("Specify given names: its list moves right")
            << "Specify given names:" << QRect(24, 24, 172, 19) << QRect(202, 21, 299, 27) << 6;
        // Defined at 24,64 112x19, its caption ending in a tab that is left
        // out of its width; its list, defined at 180,61 97x27, is far enough
        // already and its items fit, so it stays.
        QTest::newRow("Specify gender: its list stays")
            << "Specify gender:" << QRect(24, 64, 126, 19) << QRect(180, 61, 97, 27) << 30;
        // Defined at 24,517 111x19; the name box, defined at 152,514 349x27,
        // moves right and keeps its right edge.
        QTest::newRow("Random Name: the name box moves right, its right edge kept")
            << "Random Name:" << QRect(24, 517, 124, 19) << QRect(154, 514, 347, 27) << 6;
    }
    void aGrownLabelKeepsItsGapToTheControlItNames() {
        QFETCH(QString, label);
        QFETCH(QRect, labelPlace);
        QFETCH(QRect, controlPlace);
        QFETCH(int, gap);
        QAccessibleInterface* caption = labelNamed(label);
        QAccessibleInterface* control = controlLabelledBy(caption);
        QCOMPARE(placeOf(caption), labelPlace);
        QCOMPARE(placeOf(control), controlPlace);
        QCOMPARE(placeOf(control).left() - placeOf(caption).right() - 1, gap);
        QVERIFY(gap >= quillbrook::kMinimumLabelGap);
    }

    void aGrownLabelKeepsItsCaption_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Specify given names:") << "Specify given names:"
                                              << "Specify given names:";
        QTest::newRow("Specify gender: still ends in its tab") << "Specify gender:"
                                                               << "Specify gender:\t";
        QTest::newRow("Random Name:") << "Random Name:"
                                      << "Random Name:";
    }
    void aGrownLabelKeepsItsCaption() {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        auto* shown = qobject_cast<QLabel*>(labelNamed(label)->object());
        QVERIFY(shown != nullptr);
        QCOMPARE(shown->text(), caption);
    }

    void aListKeepsWithinTheMarginAndShowsEveryItemWhole_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("smallerFont");
        // "First Name, Middle Initial and Last Name" needs more than the 299
        // pixels from where the list moved to the margin at 16 px.
        QTest::newRow("Specify given names: its items drawn smaller")
            << "Specify given names:" << true;
        QTest::newRow("Specify gender: its items at 16 px") << "Specify gender:" << false;
    }
    void aListKeepsWithinTheMarginAndShowsEveryItemWhole() {
        QFETCH(QString, label);
        QFETCH(bool, smallerFont);
        QCOMPARE(lists().size(), 2);
        QAccessibleInterface* found = controlLabelledBy(labelNamed(label));
        auto* list = qobject_cast<QComboBox*>(found->object());
        QVERIFY(list != nullptr);
        // The margin the window's other controls keep on the right.
        QVERIFY2(placeOf(found).right() <= 500,
                 qPrintable(QString::number(placeOf(found).right())));
        QVERIFY(list->sizeHint().width() <= list->width());
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        for (int item = 0; item < list->count(); ++item) {
            const int width = list->fontMetrics().horizontalAdvance(list->itemText(item));
            QVERIFY2(width <= field.width(), qPrintable(QStringLiteral("%1 needs %2, has %3")
                                                            .arg(list->itemText(item))
                                                            .arg(width)
                                                            .arg(field.width())));
        }
        const int pixels = QFontInfo(list->font()).pixelSize();
        QVERIFY2(smallerFont ? pixels < 16 && pixels >= 10 : pixels == 16,
                 qPrintable(QString::number(pixels)));
    }

    // Every check box and radio button in the window, as the tree has them.
    QList<QAccessibleInterface*> buttons() const {
        QList<QAccessibleInterface*> found;
        QList<QAccessibleInterface*> pending{window()};
        while (!pending.isEmpty()) {
            QAccessibleInterface* at = pending.takeFirst();
            for (int i = 0; i < at->childCount(); ++i) {
                QAccessibleInterface* child = at->child(i);
                if (child->role() == QAccessible::CheckBox ||
                    child->role() == QAccessible::RadioButton) {
                    found.append(child);
                } else {
                    pending.append(child);
                }
            }
        }
        return found;
    }

    void everyCheckBoxAndRadioButtonShowsItsCaptionWholeWithinTheMargin() {
        const QList<QAccessibleInterface*> found = buttons();
        QCOMPARE(found.size(), 32); // two radio buttons, thirty categories
        QMap<int, int> columnLefts; // each third of the panel's boxes: their left edge
        for (QAccessibleInterface* each : found) {
            const QString caption = each->text(QAccessible::Name);
            auto* button = qobject_cast<QAbstractButton*>(each->object());
            QVERIFY(button != nullptr);
            // The caption fits the room the style draws it in.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room = button->style()->subElementRect(
                each->role() == QAccessible::RadioButton ? QStyle::SE_RadioButtonContents
                                                         : QStyle::SE_CheckBoxContents,
                &option, button);
            QVERIFY2(button->fontMetrics().horizontalAdvance(caption) <= room.width(),
                     qPrintable(caption));
            QVERIFY2(placeOf(each).right() <= 500, qPrintable(caption));
            if (each->role() == QAccessible::CheckBox) {
                // A column stays aligned, whatever grew in it.
                const QRect panel = placeOf(each->parent());
                const int column = (placeOf(each).center().x() - panel.left()) * 3 / panel.width();
                if (!columnLefts.contains(column)) {
                    columnLefts.insert(column, placeOf(each).left());
                }
                QVERIFY2(placeOf(each).left() == columnLefts.value(column),
                         qPrintable(caption + " " + QString::number(placeOf(each).left())));
            }
        }
        QCOMPARE(columnLefts.size(), 3);
        // "Greenlandish" and "Specific Categories:" are the two that DejaVu
        // Sans draws wider than their boxes.
        QAccessibleInterface* specific = nullptr;
        for (QAccessibleInterface* each : found) {
            if (each->text(QAccessible::Name) == "Specific Categories:") {
                specific = each;
            }
        }
        QVERIFY(specific != nullptr);
        QVERIFY(placeOf(specific).width() > 174);
    }
};

QTEST_MAIN(WithoutTahomaTest)
#include "WithoutTahomaTest.moc"
