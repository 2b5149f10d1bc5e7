#include "app/ErrorBox.h"

#include "ModalBoxes.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

using quillbrook::ErrorBox;
using quillbrook::ErrorBoxText;
using quillbrook::ShowError;
using quillbrook::testing::ModalBoxes;

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void textGetsAFullStopUnlessItEndsAtOrBelowOne_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a letter") << "unable to open database file"
                                          << "unable to open database file.";
        QTest::newRow("ends in a digit") << "error code 14"
                                         << "error code 14.";
        QTest::newRow("ends in a quote") << "near 'RNamez'"
                                         << "near 'RNamez'";
        QTest::newRow("ends in a full stop") << "already a sentence."
                                             << "already a sentence.";
        QTest::newRow("ends in a closing parenthesis") << "near \"x\" (code 1)"
                                                       << "near \"x\" (code 1)";
        QTest::newRow("ends in a slash, just above the full stop") << "a/b/"
                                                                   << "a/b/.";
        QTest::newRow("ends in a comma, below it") << "one,"
                                                   << "one,";
        QTest::newRow("ends in a blank") << "trailing "
                                         << "trailing ";
        QTest::newRow("ends beyond ASCII")
            << QString::fromUtf8("Jürgen ist müde") << QString::fromUtf8("Jürgen ist müde.");
        QTest::newRow("ends beyond Latin-1") << QString::fromUtf8("no such table: main.Łódź")
                                             << QString::fromUtf8("no such table: main.Łódź.");
        QTest::newRow("ends beyond the BMP, in two UTF-16 units")
            << QString::fromUtf8("no such table: main.𝔸𝔹")
            << QString::fromUtf8("no such table: main.𝔸𝔹.");
        QTest::newRow("ends in a full stop after a character beyond the BMP")
            << QString::fromUtf8("𝔸.") << QString::fromUtf8("𝔸.");
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void textGetsAFullStopUnlessItEndsAtOrBelowOne() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    void showErrorOpensOneModalOkBoxCaptionedWithTheTitle() {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillbrook"));
        QWidget owner;
        owner.show();
        ModalBoxes boxes;
        ShowError(&owner, QStringLiteral("disk I/O error"));
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Quillbrook"));
        QCOMPARE(box.text, QStringLiteral("disk I/O error."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.owner, &owner);
        QVERIFY(box.modal);
    }

    void ctrlCCopiesTheText() {
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"),
                     QStringLiteral("file is not a database."), QMessageBox::Ok);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keySequence(&box, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file is not a database."));
        QVERIFY(box.isVisible());
    }

    void textIsDrawnExactlyAsGivenNeverAsMarkUp_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("bold") << "no such table: main.<b>RNames</b>";
        QTest::newRow("a link") << "no such table: main.<a href=\"file:///etc/passwd\">here</a>";
        QTest::newRow("an image from a device") << "no such table: main.<img src=\"/dev/zero\">";
        QTest::newRow("an entity") << "no such column: &lt;x&gt;&amp;";
        QTest::newRow("a whole document") << "<html><body><h1>forged</h1></body></html>";
    }
    void textIsDrawnExactlyAsGivenNeverAsMarkUp() {
        QFETCH(QString, message);
        QWidget owner;
        owner.show();
        ModalBoxes boxes;
        ShowError(&owner, message);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().constFirst().textFormat, Qt::PlainText);
        // Long runs carry invisible break opportunities, nothing else.
        const auto visible = [](QString drawn) { return drawn.remove(QChar(u'\u200b')); };
        QCOMPARE(visible(boxes.seen().constFirst().text), ErrorBoxText(message));

        // The label that draws it is plain text too, and shows every character.
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"), message, QMessageBox::Ok);
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(visible(label->text()), message);
    }

    void aLongTextIsDrawnCutWithAnEllipsisAndCopiedWhole_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("unitsPerCharacter");
        QTest::newRow("ASCII") << "x" << 1;
        QTest::newRow("beyond the BMP: never cut between two halves")
            << QString::fromUtf8("𝔸") << 2;
    }
    void aLongTextIsDrawnCutWithAnEllipsisAndCopiedWhole() {
        QFETCH(QString, unit);
        QFETCH(int, unitsPerCharacter);
        // As long as the longest message the engine builds on a names file.
        const QString message = QStringLiteral("no such table: main.") + unit.repeated(1'000'000);
        const QString whole = ErrorBoxText(message);

        QElapsedTimer clock;
        clock.start();
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"), whole, QMessageBox::Ok);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        // The drawn part: the first characters, with invisible break
        // opportunities in long runs, and an ellipsis.
        QString drawn = box.text();
        QCOMPARE(drawn.back(), QChar(u'\u2026'));
        drawn.chop(1);
        QVERIFY(drawn.count(QChar(u'\u200b')) > 0);
        drawn.remove(QChar(u'\u200b'));
        QCOMPARE(drawn.size(), quillbrook::kErrorBoxDrawnLength * unitsPerCharacter -
                                   (unitsPerCharacter - 1) * 20);
        QVERIFY(whole.startsWith(drawn));
        // The box still fits on the screen, so all of it and its button show.
        const QSize room = box.screen()->availableGeometry().size();
        QVERIFY2(box.frameGeometry().width() <= room.width() &&
                     box.frameGeometry().height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(box.frameGeometry().width())
                                .arg(box.frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));

        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&box, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
        QCOMPARE(box.fullText(), whole);
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    void aTextIsDrawnWholeUpToExactlyTheBoundAndCutOneCharacterBeyond_data() {
        QTest::addColumn<QString>("unit"); // one character, of one or two UTF-16 units
        QTest::addColumn<int>("length");   // in characters
        QTest::addColumn<bool>("whole");
        const QString ascii = QStringLiteral("a");
        const QString beyondTheBmp = QString::fromUcs4(U"\U0001D49C"); // mathematical script A
        QTest::newRow("999 characters") << ascii << 999 << true;
        QTest::newRow("exactly 1,000") << ascii << 1000 << true;
        QTest::newRow("1,001") << ascii << 1001 << false;
        QTest::newRow("exactly 1,000 beyond the BMP") << beyondTheBmp << 1000 << true;
        QTest::newRow("1,001 beyond the BMP") << beyondTheBmp << 1001 << false;
    }
    void aTextIsDrawnWholeUpToExactlyTheBoundAndCutOneCharacterBeyond() {
        QFETCH(QString, unit);
        QFETCH(int, length);
        QFETCH(bool, whole);
        // Blanks between short words, so that nothing else is added to it.
        QString text;
        for (int i = 0; i < length; ++i) {
            text += i % 3 == 2 ? QStringLiteral(" ") : unit;
        }
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"), text, QMessageBox::Ok);
        if (whole) {
            QCOMPARE(box.text(), text);
        } else {
            QCOMPARE(box.text(), text.chopped(unit.size()) + QChar(u'\u2026'));
        }
        QCOMPARE(box.fullText(), text);
    }

    void aTextUpToTheBoundIsDrawnWhole() {
        const QString message =
            QStringLiteral("ab ").repeated(quillbrook::kErrorBoxDrawnLength / 3);
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"), message, QMessageBox::Ok);
        QCOMPARE(box.text(), message);
        QCOMPARE(quillbrook::DrawnErrorText(message + QStringLiteral("z ")),
                 message + QChar(u'z') + QChar(u'\u2026'));
        // A run of 40 characters is drawn as it is; the 41st may break.
        const QString forty = QStringLiteral("n").repeated(40);
        QCOMPARE(quillbrook::DrawnErrorText(forty), forty);
        QCOMPARE(quillbrook::DrawnErrorText(forty + 'n'), forty + QChar(u'\u200b') + 'n');
    }

    void otherKeysStillWork() {
        ErrorBox box(QMessageBox::Critical, QStringLiteral("Quillbrook"), QStringLiteral("x."),
                     QMessageBox::Ok);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
