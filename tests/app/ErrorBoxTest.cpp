#include "app/ErrorBox.h"

#include "ModalBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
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
