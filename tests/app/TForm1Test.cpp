#include "ModalBoxes.h"
#include "NamesFile.h"
#include "app/Main.h"
#include "app/Startup.h"
#include "common/EngineWatch.h"
#include "names/Categories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>

using quillbrook::testing::EngineWatch;
using quillbrook::testing::ModalBoxes;
using quillbrook::testing::NamesSchema;
using quillbrook::testing::WriteNamesFile;

namespace {

const QString kOneName =
    NamesSchema() +
    QStringLiteral("INSERT INTO RNames VALUES ('American', 'male', 'Tom', 'B', 'Lee');");

// One name per category and gender, so that every selection below has at most
// one matching row and the shown name tells which filter ran.
const QString kFourNames =
    NamesSchema() +
    QStringLiteral("INSERT INTO RNames VALUES ('American', 'female', 'Ann', 'B', 'Lee');"
                   "INSERT INTO RNames VALUES ('Dutch', 'female', 'Famke', 'J', 'Jansen');"
                   "INSERT INTO RNames VALUES ('Welsh', 'female', 'Carys', 'M', 'Evans');"
                   "INSERT INTO RNames VALUES ('Klingon', 'male', 'Worf', 'X', 'Mog');");

// A view whose rows never end, so that a statement over it runs until it is
// stopped.
const QString kEndlessView = QStringLiteral(
    "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
    " SELECT 'American' AS NAME_SET, 'male' AS GENDER, 'Tom' AS GivenName,"
    " 'B' AS MiddleInitial, 'Lee' || n AS Surname FROM r;");

enum class Fixture {
    None,
    OneName,
    FourNames,
    NoGenderColumn,
    NoMiddleInitial,
    NotADatabase,
    EndlessView
};

enum class Act {
    Show,
    Click,
    MarkName,
    CreateNamesFile,
    ChooseSpecific,
    ChooseAll,
    ChooseGender,
    ChooseShape
};

// One thing the user (or the file system) does, and how the window must look
// once the cycle has settled afterwards.
struct Step {
    Act act;
    int choice;
    bool open;
    QString errorBox; // "" when no box may appear
    QString name;
};

const QString kEarlierName = QStringLiteral("(the name shown before)");

} // namespace

Q_DECLARE_METATYPE(Fixture)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

class TForm1Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    QList<QUrl> openedUrls_;

    QString namesFile() const { return dir_->filePath(QStringLiteral("names.sqlite")); }

    void makeFixture(Fixture fixture) {
        switch (fixture) {
        case Fixture::None:
            return;
        case Fixture::OneName:
            WriteNamesFile(namesFile(), kOneName);
            return;
        case Fixture::FourNames:
            WriteNamesFile(namesFile(), kFourNames);
            return;
        case Fixture::NoGenderColumn:
            WriteNamesFile(namesFile(),
                           QStringLiteral("CREATE TABLE RNames (NAME_SET, GivenName, "
                                          "MiddleInitial, Surname);"
                                          "INSERT INTO RNames VALUES ('Dutch', 'Tom', 'B', "
                                          "'Lee');"));
            return;
        case Fixture::NoMiddleInitial:
            WriteNamesFile(namesFile(),
                           QStringLiteral("CREATE TABLE RNames (NAME_SET, GENDER, GivenName, "
                                          "Surname);"
                                          "INSERT INTO RNames VALUES ('Dutch', 'male', 'Tom', "
                                          "'Lee');"));
            return;
        case Fixture::EndlessView:
            WriteNamesFile(namesFile(), kEndlessView);
            return;
        case Fixture::NotADatabase: {
            QFile file(namesFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("GivenName,Surname\nTom,Lee\n");
            return;
        }
        }
    }

    TForm1& makeForm(Fixture fixture, const std::string& library = {}) {
        makeFixture(fixture);
        form_ = library.empty()
                    ? std::make_unique<TForm1>(nullptr, namesFile().toStdString())
                    : std::make_unique<TForm1>(nullptr, namesFile().toStdString(), library);
        return *form_;
    }

    template <typename T> T* control(const char* name) const {
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("control %s not found", name);
        }
        return found;
    }

    QCheckBox* boxCaptioned(const QString& caption) const {
        for (QCheckBox* box : form_->findChildren<QCheckBox*>()) {
            if (box->text() == caption) {
                return box;
            }
        }
        qFatal("no box captioned %s", qPrintable(caption));
    }

    void showAndSettle() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        settle();
    }

    // Waits until the armed timer has ticked and its handler has returned.
    void settle() {
        QTRY_VERIFY(!form_->Timer->isActive());
        QTest::qWait(5);
    }

    void clickGenerate() { QTest::mouseClick(control<QPushButton>("BGenerate"), Qt::LeftButton); }

    // Clicks a check box or radio button on its indicator, where the mouse
    // toggles it whatever the caption's width.
    static void clickIndicator(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
    }

    void activate() {
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

public slots:
    // Stands in for the desktop's browser, so a link that did open is seen.
    void recordOpenedUrl(const QUrl& url) { openedUrls_.append(url); }

private slots:
    void initTestCase() { quillbrook::RegisterTahoma(); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // So that only the window's own start-up can name the application.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("window test"));
    }

    void cleanup() {
        form_.reset();
        dir_.reset();
    }

    void controlsStartWithTheirDefinedCaptions_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label1") << "Label1"
                                << "Specify given names:";
        QTest::newRow("Label2 ends in a tab") << "Label2"
                                              << "Specify gender:\t";
        QTest::newRow("Label3") << "Label3"
                                << "Random Name:";
        QTest::newRow("RadioButton1") << "RadioButton1"
                                      << "All Categories";
        QTest::newRow("RadioButton2") << "RadioButton2"
                                      << "Specific Categories:";
        QTest::newRow("BGenerate") << "BGenerate"
                                   << "Generate Name";
        QTest::newRow("TName is empty") << "TName"
                                        << "";
        QTest::newRow("LinkLabel waits for the show") << "LinkLabel"
                                                      << "";
    }
    void controlsStartWithTheirDefinedCaptions() {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        makeForm(Fixture::None);
        QObject* widget = form_->findChild<QObject*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->property("text").toString(), caption);
    }

    void listsOfferTheirItemsWithTheDefaultSelected_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::newRow("CName: first and last name")
            << "CName"
            << QStringList{"First Name", "Last Name", "First Name and Last Name",
                           "First Name, Middle Initial and Last Name"}
            << 2;
        QTest::newRow("CGender: male") << "CGender" << QStringList{"Male", "Female", "Either"} << 0;
    }
    void listsOfferTheirItemsWithTheDefaultSelected() {
        QFETCH(QString, control);
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        makeForm(Fixture::None);
        auto* list = form_->findChild<QComboBox*>(control);
        QVERIFY(list != nullptr);
        QStringList offered;
        for (int i = 0; i < list->count(); ++i) {
            offered << list->itemText(i);
        }
        QCOMPARE(offered, items);
        QCOMPARE(list->currentIndex(), selected);
        QVERIFY(!list->isEditable());
    }

    void categoryChoiceStartsWithAllCategoriesAndNothingChecked() {
        makeForm(Fixture::None);
        QVERIFY(control<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(!control<QRadioButton>("RadioButton2")->isChecked());
        QVERIFY(!control<QFrame>("Panel1")->isEnabled());
        const auto boxes = form_->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 30);
        for (const QCheckBox* box : boxes) {
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        }
        QVERIFY(control<QLineEdit>("TName")->isReadOnly());
        QVERIFY(control<QStatusBar>("StatusBar1")->currentMessage().isEmpty());
        QVERIFY(control<QStatusBar>("StatusBar1")->findChildren<QLabel*>().isEmpty());
        QVERIFY(!form_->Timer->isActive());
        QCOMPARE(form_->Timer->interval(), 1);
        QVERIFY(form_->Timer->isSingleShot());
    }

    void labelsNameTheControlsTheyStandBefore_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("buddy");
        QTest::newRow("Label1") << "Label1"
                                << "CName";
        QTest::newRow("Label2") << "Label2"
                                << "CGender";
        QTest::newRow("Label3") << "Label3"
                                << "TName";
    }
    void labelsNameTheControlsTheyStandBefore() {
        QFETCH(QString, label);
        QFETCH(QString, buddy);
        makeForm(Fixture::None);
        auto* caption = form_->findChild<QLabel*>(label);
        QVERIFY(caption != nullptr && caption->buddy() != nullptr);
        QCOMPARE(caption->buddy()->objectName(), buddy);
    }

    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Label1") << "Label1" << QRect(24, 24, 150, 19);
        QTest::newRow("CName") << "CName" << QRect(180, 21, 321, 27);
        QTest::newRow("Label2") << "Label2" << QRect(24, 64, 112, 19);
        QTest::newRow("CGender") << "CGender" << QRect(180, 61, 97, 27);
        QTest::newRow("RadioButton1") << "RadioButton1" << QRect(24, 104, 150, 19);
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(24, 140, 174, 19);
        QTest::newRow("Panel1") << "Panel1" << QRect(24, 169, 477, 280);
        QTest::newRow("BGenerate") << "BGenerate" << QRect(24, 464, 477, 35);
        QTest::newRow("Label3") << "Label3" << QRect(24, 517, 111, 19);
        QTest::newRow("TName") << "TName" << QRect(152, 514, 349, 27);
        QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 560, 527, 34);
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        makeForm(Fixture::OneName);
        showAndSettle();
        auto* widget = form_->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), geometry);
    }

    void categoryBoxesAreCreatedInOrderAndCentredInTheirCells_data() {
        struct Place {
            const char* objectName;
            int column;
            int row;
        };
        // Creation order; the grid cell is where the box is seen.
        static constexpr Place kPlaces[30] = {
            {"CheckBox1", 0, 0},  {"CheckBox29", 2, 1}, {"CheckBox2", 0, 1},  {"CheckBox3", 0, 2},
            {"CheckBox4", 0, 3},  {"CheckBox24", 2, 4}, {"CheckBox6", 0, 4},  {"CheckBox26", 2, 5},
            {"CheckBox5", 0, 5},  {"CheckBox25", 2, 6}, {"CheckBox8", 0, 6},  {"CheckBox27", 2, 7},
            {"CheckBox9", 0, 7},  {"CheckBox28", 2, 8}, {"CheckBox10", 0, 8}, {"CheckBox11", 2, 9},
            {"CheckBox7", 0, 9},  {"CheckBox30", 2, 3}, {"CheckBox22", 2, 2}, {"CheckBox23", 1, 0},
            {"CheckBox12", 2, 0}, {"CheckBox13", 1, 1}, {"CheckBox14", 1, 2}, {"CheckBox16", 1, 3},
            {"CheckBox15", 1, 4}, {"CheckBox18", 1, 5}, {"CheckBox19", 1, 6}, {"CheckBox20", 1, 7},
            {"CheckBox17", 1, 8}, {"CheckBox21", 1, 9},
        };
        QTest::addColumn<int>("created");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        for (int i = 0; i < 30; ++i) {
            const QString caption = QString::fromUtf8(quillbrook::kCategoryCaptions[i].data(),
                                                      quillbrook::kCategoryCaptions[i].size());
            QTest::newRow(qPrintable(caption)) << i << QString::fromLatin1(kPlaces[i].objectName)
                                               << caption << kPlaces[i].column << kPlaces[i].row;
        }
    }
    void categoryBoxesAreCreatedInOrderAndCentredInTheirCells() {
        QFETCH(int, created);
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(int, column);
        QFETCH(int, row);
        makeForm(Fixture::OneName);
        showAndSettle();
        auto* panel = control<QFrame>("Panel1");
        const auto boxes = panel->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(boxes.size(), 30);
        QCheckBox* box = boxes.at(created);
        QCOMPARE(box->objectName(), objectName);
        QCOMPARE(box->text(), caption);

        auto* grid = qobject_cast<QGridLayout*>(panel->layout());
        QVERIFY(grid != nullptr);
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->rowCount(), 10);
        int at = -1, r = -1, c = -1, rowSpan = 0, columnSpan = 0;
        at = grid->indexOf(box);
        grid->getItemPosition(at, &r, &c, &rowSpan, &columnSpan);
        QCOMPARE(c, column);
        QCOMPARE(r, row);
        QCOMPARE(box->size(), QSize(115, 25));
        const QRect cell = grid->cellRect(row, column);
        QVERIFY2(qAbs(box->geometry().center().x() - cell.center().x()) <= 1,
                 qPrintable(QStringLiteral("box %1 in cell %2")
                                .arg(box->geometry().center().x())
                                .arg(cell.center().x())));
        QVERIFY(qAbs(box->geometry().center().y() - cell.center().y()) <= 1);
        // The cells share the panel evenly: a third of its width, a tenth of its height.
        QVERIFY(qAbs(cell.width() - panel->contentsRect().width() / 3) <= 1);
        QVERIFY(qAbs(cell.height() - panel->contentsRect().height() / 10) <= 1);
    }

    void windowIsFixedSizeWithoutMaximise() {
        makeForm(Fixture::OneName);
        showAndSettle();
        QCOMPARE(form_->size(), QSize(527, 594));
        QCOMPARE(form_->minimumSize(), QSize(527, 594));
        QCOMPARE(form_->maximumSize(), QSize(527, 594));
        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        form_->resize(700, 700);
        QCOMPARE(form_->size(), QSize(527, 594));
    }

    void windowIsCentredOnItsScreenWhenFirstShown() {
        makeForm(Fixture::OneName);
        form_->move(0, 0);
        showAndSettle();
        const QPoint screenCentre = form_->screen()->availableGeometry().center();
        QVERIFY2((form_->frameGeometry().center() - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("window centre %1,%2, screen centre %3,%4")
                                .arg(form_->frameGeometry().center().x())
                                .arg(form_->frameGeometry().center().y())
                                .arg(screenCentre.x())
                                .arg(screenCentre.y())));
    }

    void anEnginesMessageBeyondAsciiReadsAsTheEngineWroteIt_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("Polish letters") << QStringLiteral("Łódź");
        QTest::newRow("Greek and a combining mark") << QStringLiteral("Αθήνα\u0301");
        QTest::newRow("beyond the BMP") << QString::fromUcs4(U"\U0001F5FA\u5730\u56FE");
    }
    void anEnginesMessageBeyondAsciiReadsAsTheEngineWroteIt() {
        QFETCH(QString, table);
        // The engine's message names a table the file's view reads and that
        // is gone; the engine writes it in UTF-8.
        WriteNamesFile(namesFile(), QStringLiteral("CREATE TABLE \"%1\" (x);"
                                                   "CREATE VIEW RNames AS SELECT * FROM \"%1\";"
                                                   "DROP TABLE \"%1\";")
                                        .arg(table));
        form_ = std::make_unique<TForm1>(nullptr, namesFile().toStdString());
        showAndSettle();
        ModalBoxes boxes;
        clickGenerate();
        settle();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().front().text, QStringLiteral("no such table: main.%1.").arg(table));
    }

    void anErrorBoxIsCentredOnTheWindowWhereverTheUserMovedIt_data() {
        QTest::addColumn<QPoint>("movedTo");
        QTest::newRow("left and up") << QPoint(10, 5);
        QTest::newRow("right") << QPoint(300, 60);
        QTest::newRow("down") << QPoint(80, 150);
    }
    void anErrorBoxIsCentredOnTheWindowWhereverTheUserMovedIt() {
        QFETCH(QPoint, movedTo);
        makeForm(Fixture::NotADatabase);
        showAndSettle();
        ModalBoxes boxes;
        form_->move(movedTo);
        QTRY_COMPARE(form_->frameGeometry().topLeft(), movedTo);
        for (int click = 0; click < 2; ++click) {
            clickGenerate();
            settle();
        }
        QCOMPARE(boxes.seen().size(), 2);
        for (const auto& seen : boxes.seen()) {
            const QPoint off = seen.frame.center() - form_->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2,
                     qPrintable(QStringLiteral("box centre %1 px off").arg(off.manhattanLength())));
        }
    }

    void fontsAreTahomaAtTheirPixelSizes_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("pixels");
        QTest::newRow("Label1") << "Label1" << 16;
        QTest::newRow("CName") << "CName" << 16;
        QTest::newRow("a category box") << "CheckBox1" << 16;
        QTest::newRow("TName") << "TName" << 16;
        QTest::newRow("LinkLabel") << "LinkLabel" << 16;
        QTest::newRow("BGenerate, larger") << "BGenerate" << 19;
    }
    void fontsAreTahomaAtTheirPixelSizes() {
        QFETCH(QString, control);
        QFETCH(int, pixels);
        makeForm(Fixture::OneName);
        showAndSettle();
        auto* widget = form_->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        const QFontInfo used(widget->font());
        QCOMPARE(used.pixelSize(), pixels);
        if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
            QSKIP("no Tahoma on this machine; the system font stands in");
        }
        QCOMPARE(used.family(), QStringLiteral("Tahoma"));
    }

    void showingSetsTheTitlesAndAnchorsTheLink() {
        makeForm(Fixture::OneName);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
        showAndSettle();
        QCOMPARE(form_->windowTitle(), QStringLiteral("Quillbrook"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quillbrook"));

        auto* link = control<QLabel>("LinkLabel");
        const QUrl maker(QStringLiteral("https://quillbrook.example.org/"));
        QCOMPARE(link->text(),
                 QStringLiteral("<a href=\"%1\">%2</a>").arg(maker.toString(), maker.host()));
        QCOMPARE(link->width(), link->sizeHint().width());
        QCOMPARE(link->x(), (form_->width() - link->width()) / 2);
        QCOMPARE(link->y(), 567);
        // The label lies over the status strip, so it must be drawn above it.
        const QObjectList siblings = form_->children();
        QVERIFY(siblings.indexOf(link) > siblings.indexOf(control<QStatusBar>("StatusBar1")));
    }

    void linkDoesNothingWhenClickedOrEntered() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordOpenedUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "recordOpenedUrl");
        openedUrls_.clear();
        makeForm(Fixture::OneName);
        activate();
        settle();
        auto* link = control<QLabel>("LinkLabel");
        QCOMPARE(link->focusPolicy(), Qt::NoFocus);
        QVERIFY(!link->openExternalLinks());
        QWidget* focusBefore = QApplication::focusWidget();

        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QTest::keyClick(link, Qt::Key_Return);
        QTest::qWait(20);

        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QVERIFY2(openedUrls_.isEmpty(), qPrintable(openedUrls_.value(0).toString()));
        QCOMPARE(QApplication::focusWidget(), focusBefore);
        QVERIFY(!form_->Timer->isActive());
        QVERIFY(control<QLineEdit>("TName")->text().isEmpty());
    }

    void keysOnTheFocusedControlPressGenerateNameOnlyWhereTheyShould_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("presses");
        QTest::newRow("Space on the button") << "BGenerate" << int(Qt::Key_Space) << true;
        QTest::newRow("Return on the button") << "BGenerate" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on the button") << "BGenerate" << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape on the button") << "BGenerate" << int(Qt::Key_Escape) << false;
        QTest::newRow("a letter on the button") << "BGenerate" << int(Qt::Key_G) << false;
        // The window has no default button: Return elsewhere presses nothing.
        QTest::newRow("Return on the gender list") << "CGender" << int(Qt::Key_Return) << false;
        QTest::newRow("Return on the name box") << "TName" << int(Qt::Key_Return) << false;
    }
    void keysOnTheFocusedControlPressGenerateNameOnlyWhereTheyShould() {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(bool, presses);
        makeForm(Fixture::OneName);
        activate();
        settle(); // the first tick opens the file
        QWidget* target = form_->findChild<QWidget*>(focused);
        QVERIFY(target != nullptr);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QSignalSpy pressed(control<QPushButton>("BGenerate"), &QPushButton::clicked);

        QTest::keyClick(target, static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
        QCOMPARE(pressed.count(), presses ? 1 : 0);
        QCOMPARE(control<QLineEdit>("TName")->text(),
                 presses ? QStringLiteral("Tom Lee") : QString());
    }

    void tabOrderFollowsTheLayout_data() {
        QTest::addColumn<bool>("specific");
        QTest::addColumn<QStringList>("order");
        const QStringList boxesByColumn{
            "CheckBox1",  "CheckBox2",  "CheckBox3",  "CheckBox4",  "CheckBox6",  "CheckBox5",
            "CheckBox8",  "CheckBox9",  "CheckBox10", "CheckBox7",  "CheckBox23", "CheckBox13",
            "CheckBox14", "CheckBox16", "CheckBox15", "CheckBox18", "CheckBox19", "CheckBox20",
            "CheckBox17", "CheckBox21", "CheckBox12", "CheckBox29", "CheckBox22", "CheckBox30",
            "CheckBox24", "CheckBox26", "CheckBox25", "CheckBox27", "CheckBox28", "CheckBox11"};
        QTest::newRow("All Categories: the panel and its boxes are skipped")
            << false << QStringList{"CName", "CGender", "RadioButton1", "BGenerate", "TName"};
        QTest::newRow("Specific Categories: the panel, then its boxes column by column")
            << true
            << (QStringList{"CName", "CGender", "RadioButton2", "Panel1"} + boxesByColumn +
                QStringList{"BGenerate", "TName"});
    }
    void tabOrderFollowsTheLayout() {
        QFETCH(bool, specific);
        QFETCH(QStringList, order);
        makeForm(Fixture::OneName);
        activate();
        settle();
        if (specific) {
            clickIndicator(control<QRadioButton>("RadioButton2"));
        }
        control<QComboBox>("CName")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i <= order.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            reached << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // Once round, and back to the first stop.
        QCOMPARE(reached, order + QStringList{order.constFirst()});
    }

    void panelFollowsTheChosenRadioButton_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("by mouse") << false;
        QTest::newRow("by arrow keys") << true;
    }
    void panelFollowsTheChosenRadioButton() {
        QFETCH(bool, byKeyboard);
        makeForm(Fixture::OneName);
        activate();
        settle();
        auto* all = control<QRadioButton>("RadioButton1");
        auto* specific = control<QRadioButton>("RadioButton2");
        auto* panel = control<QFrame>("Panel1");
        QCheckBox* dutch = boxCaptioned(QStringLiteral("Dutch"));

        if (byKeyboard) {
            all->setFocus(Qt::TabFocusReason);
            QTest::keyClick(all, Qt::Key_Down);
        } else {
            clickIndicator(specific);
        }
        QVERIFY(specific->isChecked());
        QVERIFY(!all->isChecked());
        QVERIFY(panel->isEnabled());

        clickIndicator(dutch);
        QVERIFY(dutch->isChecked());

        if (byKeyboard) {
            specific->setFocus(Qt::TabFocusReason);
            QTest::keyClick(specific, Qt::Key_Up);
        } else {
            clickIndicator(all);
        }
        QVERIFY(all->isChecked());
        QVERIFY(!panel->isEnabled());
        QVERIFY2(dutch->isChecked(), "choosing All Categories must not clear the boxes");
    }

    void disabledPanelIgnoresTheMouse() {
        makeForm(Fixture::OneName);
        activate();
        settle();
        QCheckBox* american = boxCaptioned(QStringLiteral("American"));
        clickIndicator(american);
        QVERIFY(!american->isChecked());
        american->setFocus(Qt::MouseFocusReason);
        QVERIFY(!american->hasFocus());
        clickIndicator(control<QRadioButton>("RadioButton2"));
        clickIndicator(american);
        QVERIFY(american->isChecked());
    }

    void noNameAtStartAndTheFirstTickOnlyOpens() {
        TForm1& form = makeForm(Fixture::OneName);
        QVERIFY(!form.Timer->isActive());
        QVERIFY(!form.SQLConnection.Connected());
        form.show();
        // Showing arms the timer and touches no file yet.
        QVERIFY(form.Timer->isActive());
        QVERIFY(!form.SQLConnection.Connected());
        settle();
        QVERIFY(form.SQLConnection.Connected());
        QVERIFY(control<QLineEdit>("TName")->text().isEmpty());
    }

    void onlyTheFirstShowArmsTheTimer() {
        TForm1& form = makeForm(Fixture::OneName);
        showAndSettle();
        QVERIFY(form.SQLConnection.Connected());
        form.hide();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.Timer->isActive());
        QVERIFY(control<QLineEdit>("TName")->text().isEmpty());
    }

    void namesFileIsLookedUpInTheWorkingDirectoryOfTheFirstOpen_data() {
        QTest::addColumn<bool>("fileInWorkingDirectory");
        QTest::newRow("file in the working directory: opens") << true;
        QTest::newRow("file elsewhere: fails and creates none") << false;
    }
    void namesFileIsLookedUpInTheWorkingDirectoryOfTheFirstOpen() {
        QFETCH(bool, fileInWorkingDirectory);
        QTemporaryDir workingDirectory;
        QVERIFY(workingDirectory.isValid());
        const QString names = QString::fromLatin1(quillbrook::kNamesFileName);
        WriteNamesFile((fileInWorkingDirectory ? workingDirectory.path() : dir_->path()) + '/' +
                           names,
                       kOneName);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        form_ = std::make_unique<TForm1>(); // the shipped name, not yet looked up
        QVERIFY(QDir::setCurrent(workingDirectory.path()));
        ModalBoxes boxes;
        form_->show();
        settle();
        QVERIFY(QDir::setCurrent(before));

        QCOMPARE(form_->SQLConnection.Connected(), fileInWorkingDirectory);
        QCOMPARE(boxes.seen().size(), fileInWorkingDirectory ? 0 : 1);
        QCOMPARE(QFile::exists(workingDirectory.filePath(names)), fileInWorkingDirectory);
    }

    void generationReadsTheControls_data() {
        QTest::addColumn<bool>("specific");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("name");
        QTest::newRow("all categories ignore checked boxes")
            << false << QStringList{"Dutch"} << 0 << 2 << "Worf Mog";
        QTest::newRow("all categories, first name only")
            << false << QStringList{"American"} << 0 << 0 << "Worf";
        QTest::newRow("a specific category, full name with initial")
            << true << QStringList{"Dutch"} << 1 << 3 << "Famke J Jansen";
        QTest::newRow("English draws from the Welsh names")
            << true << QStringList{"English"} << 2 << 0 << "Carys";
        QTest::newRow("last name only") << true << QStringList{"American"} << 1 << 1 << "Lee";
        QTest::newRow("nothing matches: the joined empty parts")
            << true << QStringList{"Dutch"} << 0 << 2 << " ";
    }
    void generationReadsTheControls() {
        QFETCH(bool, specific);
        QFETCH(QStringList, checked);
        QFETCH(int, gender);
        QFETCH(int, shape);
        QFETCH(QString, name);
        makeForm(Fixture::FourNames);
        showAndSettle();
        clickIndicator(control<QRadioButton>("RadioButton2"));
        for (const QString& caption : checked) {
            clickIndicator(boxCaptioned(caption));
        }
        if (!specific) {
            clickIndicator(control<QRadioButton>("RadioButton1"));
        }
        control<QComboBox>("CGender")->setCurrentIndex(gender);
        control<QComboBox>("CName")->setCurrentIndex(shape);
        ModalBoxes boxes;
        clickGenerate();
        settle();
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(control<QLineEdit>("TName")->text(), name);
    }

    void generationReadsTheControlsWhenTheTickComes() {
        makeForm(Fixture::FourNames);
        showAndSettle();
        clickGenerate(); // asks for a male name ...
        control<QComboBox>("CGender")->setCurrentIndex(1);
        clickIndicator(control<QRadioButton>("RadioButton2"));
        clickIndicator(boxCaptioned(QStringLiteral("American")));
        settle(); // ... but the tick finds a female American one asked for
        QCOMPARE(control<QLineEdit>("TName")->text(), QStringLiteral("Ann Lee"));
        QCOMPARE(form_->gender, std::string(" AND (GENDER='female')"));
    }

    void twoClicksBeforeATickGiveOneGeneration() {
        makeForm(Fixture::OneName);
        showAndSettle();
        QSignalSpy ticks(form_->Timer, &QTimer::timeout);
        QSignalSpy shown(control<QLineEdit>("TName"), &QLineEdit::textChanged);
        clickGenerate();
        clickGenerate();
        settle();
        QTest::qWait(20);
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(control<QLineEdit>("TName")->text(), QStringLiteral("Tom Lee"));
    }

    void theWindowTakesItsEventsWhileAStatementRunsButStartsNoSecondOne() {
        makeForm(Fixture::EndlessView);
        showAndSettle();
        ModalBoxes boxes;
        QSignalSpy ticks(form_->Timer, &QTimer::timeout);
        // Ticks on the window's thread; a statement that held the thread
        // would let none through before its 10 s bound.
        QTimer beside;
        beside.setInterval(50);
        int ticksBeside = 0;
        bool armedByPress = false;
        bool stoppedBeforeTheBound = false;
        QElapsedTimer clock;
        connect(&beside, &QTimer::timeout, this, [&] {
            if (++ticksBeside != 4) {
                return;
            }
            // A press that still reaches the window, as one through the
            // accessibility interface does.
            control<QPushButton>("BGenerate")->click();
            armedByPress = form_->Timer->isActive();
            stoppedBeforeTheBound = clock.elapsed() < 5000;
            quillbrook::SetEveryStatementStopped(true);
        });
        clock.start();
        beside.start();
        clickGenerate();
        settle();
        QTRY_VERIFY(ticksBeside >= 4);
        quillbrook::SetEveryStatementStopped(false);
        beside.stop();
        QVERIFY2(stoppedBeforeTheBound, "the window took no event while the statement ran");
        QVERIFY(!armedByPress);
        QTest::qWait(50);
        QCOMPARE(ticks.size(), 1);
        // Stopped as a signal to end the program stops it: no box.
        QCOMPARE(boxes.seen().size(), 0);
        QVERIFY(control<QLineEdit>("TName")->text().isEmpty());
    }

    void errorBoxIsModalOwnedByTheWindowAndCaptionedWithTheTitle() {
        makeForm(Fixture::None);
        ModalBoxes boxes;
        showAndSettle();
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Quillbrook"));
        QCOMPARE(box.text, QStringLiteral("unable to open database file."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.owner, form_.get());
        QVERIFY(box.modal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void aSecondClickDoesNotRestartTheCountdown() {
        makeForm(Fixture::OneName);
        showAndSettle();
        // Long enough to tell a countdown that ran on from one begun anew.
        form_->Timer->setInterval(1000);
        QSignalSpy ticks(form_->Timer, &QTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        clickGenerate();
        QTest::qWait(300);
        clickGenerate();
        QVERIFY(ticks.wait(3000));
        const qint64 tickedAt = clock.elapsed();
        QVERIFY2(tickedAt < 1200, qPrintable(QStringLiteral("ticked after %1 ms").arg(tickedAt)));
        QTest::qWait(50);
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(control<QLineEdit>("TName")->text(), QStringLiteral("Tom Lee"));
    }

    void theWindowSendsTheTermsInTheBoxesCreationOrder_data() {
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<QString>("statement");
        QTest::newRow("Arabic, then Norwegian: Norwegian comes first")
            << QStringList{"Arabic", "Norwegian"}
            << "SELECT * FROM RNames WHERE (NAME_SET='Norwegian' OR NAME_SET='Arabic' )  AND "
               "(GENDER='female') ORDER BY RANDOM() LIMIT 1";
        // Clicked in the order the panel shows them, column by column.
        QTest::newRow("all thirty, Welsh twice")
            << QStringList{"American", "Arabic",    "Australian", "Brazilian",  "Chechen",
                           "Chinese",  "Croatian",  "Czech",      "Danish",     "Dutch",
                           "English",  "Finnish",   "French",     "German",     "Greenlandish",
                           "Hispanic", "Hungarian", "Icelandic",  "Italian",    "Japanese",
                           "Eritrean", "Norwegian", "Persian",    "Polish",     "Russian",
                           "Scottish", "Slovenian", "Swedish",    "Vietnamese", "Welsh"}
            << "SELECT * FROM RNames WHERE (NAME_SET='American' OR NAME_SET='Norwegian' OR "
               "NAME_SET='Arabic' OR NAME_SET='Australian' OR NAME_SET='Brazilian' OR "
               "NAME_SET='Russian' OR NAME_SET='Chechen' OR NAME_SET='Scottish' OR "
               "NAME_SET='Chinese' OR NAME_SET='Slovenian' OR NAME_SET='Croatian' OR "
               "NAME_SET='Swedish' OR NAME_SET='Czech' OR NAME_SET='Vietnamese' OR "
               "NAME_SET='Danish' OR NAME_SET='Welsh' OR NAME_SET='Dutch' OR NAME_SET='Polish' OR "
               "NAME_SET='Persian' OR NAME_SET='Welsh' OR NAME_SET='Eritrean' OR "
               "NAME_SET='Finnish' OR NAME_SET='French' OR NAME_SET='German' OR "
               "NAME_SET='Greenlandish' OR NAME_SET='Hispanic' OR NAME_SET='Hungarian' OR "
               "NAME_SET='Icelandic' OR NAME_SET='Italian' OR NAME_SET='Japanese' )  AND "
               "(GENDER='female') ORDER BY RANDOM() LIMIT 1";
    }
    void theWindowSendsTheTermsInTheBoxesCreationOrder() {
        QFETCH(QStringList, clicked);
        QFETCH(QString, statement);
        makeForm(Fixture::FourNames);
        EngineWatch watch; // after the fixture was written: sees the window's connection
        showAndSettle();
        QVERIFY(watch.connection() != nullptr);
        clickIndicator(control<QRadioButton>("RadioButton2"));
        for (const QString& caption : clicked) {
            clickIndicator(boxCaptioned(caption));
        }
        control<QComboBox>("CGender")->setCurrentIndex(1);
        clickGenerate();
        settle();
        QCOMPARE(watch.statements().size(), size_t(1));
        QCOMPARE(QString::fromStdString(watch.statements().front()), statement);
    }

    void linkIsCentredRoundingTowardsZero() {
        // A pixel of padding more or less makes the link's width odd or even,
        // and so its difference to the window's width.
        bool sawOdd = false;
        bool sawEven = false;
        for (int padding = 0; padding < 2; ++padding) {
            makeForm(padding == 0 ? Fixture::OneName : Fixture::None);
            auto* link = control<QLabel>("LinkLabel");
            link->setStyleSheet(QStringLiteral("QLabel { padding-right: %1px; }").arg(padding));
            showAndSettle();
            const int difference = form_->width() - link->width();
            QVERIFY(difference > 0);
            (difference % 2 != 0 ? sawOdd : sawEven) = true;
            QCOMPARE(link->x(), (difference - difference % 2) / 2);
            form_.reset();
        }
        QVERIFY2(sawOdd && sawEven, "the link's width never changed parity");
    }

    void destroyingTheWindowClosesTheNamesFile() {
        const auto openDescriptors = [this] {
            const QString target = QFileInfo(namesFile()).canonicalFilePath();
            int count = 0;
            for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList()) {
                count += fd.symLinkTarget() == target ? 1 : 0;
            }
            return count;
        };
        if (!QFile::exists(QStringLiteral("/proc/self/fd"))) {
            QSKIP("no /proc to see open files in");
        }
        makeForm(Fixture::OneName);
        showAndSettle();
        QVERIFY(form_->SQLConnection.Connected());
        QVERIFY(openDescriptors() > 0);
        form_.reset();
        QCOMPARE(openDescriptors(), 0);
    }

    void nameBoxShowsValuesUpToTheLengthBoundUncut() {
        // The statement sorts whole rows, so the bound holds for a row's
        // values together: these three just fit, far beyond Qt's 32767.
        const int given = quillbrook::kValueLengthLimit / 2 - 100;
        const int middle = 1000;
        const int surname = quillbrook::kValueLengthLimit / 2 - 2000;
        makeForm(Fixture::None);
        WriteNamesFile(namesFile(),
                       QStringLiteral("CREATE TABLE RNames (NAME_SET, GENDER, GivenName, "
                                      "MiddleInitial, Surname);"
                                      "INSERT INTO RNames VALUES ('Welsh', 'male', "
                                      "printf('%.*c', %1, 'a'), printf('%.*c', %2, 'b'), "
                                      "printf('%.*c', %3, 'c'));")
                           .arg(given)
                           .arg(middle)
                           .arg(surname));
        showAndSettle();
        control<QComboBox>("CName")->setCurrentIndex(3);
        ModalBoxes boxes;
        clickGenerate();
        settle();
        QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).text));
        const QString shown = control<QLineEdit>("TName")->text();
        QCOMPARE(shown.size(), given + middle + surname + 2);
        QCOMPARE(shown,
                 QString(given, u'a') + ' ' + QString(middle, u'b') + ' ' + QString(surname, u'c'));
    }

    void markUpInAnEngineMessageIsShownAsPlainText() {
        makeForm(Fixture::None);
        WriteNamesFile(namesFile(), QStringLiteral("CREATE TABLE \"<img src='/dev/zero'>\" (x);"
                                                   "CREATE VIEW RNames AS SELECT * FROM "
                                                   "\"<img src='/dev/zero'>\";"
                                                   "DROP TABLE \"<img src='/dev/zero'>\";"));
        showAndSettle();
        ModalBoxes boxes;
        clickGenerate();
        settle();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().constFirst().text,
                 QStringLiteral("no such table: main.<img src='/dev/zero'>."));
        QCOMPARE(boxes.seen().constFirst().textFormat, Qt::PlainText);
    }

    void cycleFollowsTheStateTable_data() {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QList<Step>>("steps");
        const QString openFailed = QStringLiteral("unable to open database file.");
        const QString tom = QStringLiteral("Tom Lee");

        QTest::newRow("file present: the show opens, each click names")
            << Fixture::OneName << QString()
            << QList<Step>{{Act::Show, 0, true, {}, {}},
                           {Act::Click, 0, true, {}, tom},
                           {Act::MarkName, 0, true, {}, kEarlierName},
                           {Act::Click, 0, true, {}, tom}};
        QTest::newRow("file missing and still missing: every click tries to open")
            << Fixture::None << QString()
            << QList<Step>{{Act::Show, 0, false, openFailed, {}},
                           {Act::Click, 0, false, openFailed, {}},
                           {Act::Click, 0, false, openFailed, {}}};
        QTest::newRow("file appears after a failed open: one click opens, the next names")
            << Fixture::None << QString()
            << QList<Step>{{Act::Show, 0, false, openFailed, {}},
                           {Act::CreateNamesFile, 0, false, {}, {}},
                           {Act::Click, 0, true, {}, {}},
                           {Act::Click, 0, true, {}, tom}};
        QTest::newRow("no box checked under Specific Categories: nothing happens")
            << Fixture::OneName << QString()
            << QList<Step>{{Act::Show, 0, true, {}, {}},
                           {Act::MarkName, 0, true, {}, kEarlierName},
                           {Act::ChooseSpecific, 0, true, {}, kEarlierName},
                           {Act::Click, 0, true, {}, kEarlierName},
                           {Act::ChooseAll, 0, true, {}, kEarlierName},
                           {Act::Click, 0, true, {}, tom}};
        QTest::newRow("failed statement: the name stays, the next click names")
            << Fixture::NoGenderColumn << QString()
            << QList<Step>{{Act::Show, 0, true, {}, {}},
                           {Act::MarkName, 0, true, {}, kEarlierName},
                           {Act::Click, 0, true, "no such column: GENDER.", kEarlierName},
                           {Act::ChooseGender, 2, true, {}, kEarlierName},
                           {Act::Click, 0, true, {}, tom}};
        QTest::newRow("missing column: the name stays, the next click names")
            << Fixture::NoMiddleInitial << QString()
            << QList<Step>{{Act::Show, 0, true, {}, {}},
                           {Act::MarkName, 0, true, {}, kEarlierName},
                           {Act::ChooseShape, 3, true, {}, kEarlierName},
                           {Act::Click, 0, true, "Field 'MiddleInitial' not found.", kEarlierName},
                           {Act::ChooseShape, 2, true, {}, kEarlierName},
                           {Act::Click, 0, true, {}, tom}};
        QTest::newRow("not a database: opens, then every statement fails")
            << Fixture::NotADatabase << QString()
            << QList<Step>{{Act::Show, 0, true, {}, {}},
                           {Act::Click, 0, true, "file is not a database.", {}},
                           {Act::Click, 0, true, "file is not a database.", {}}};
        QTest::newRow("engine library missing: every click tries to open")
            << Fixture::OneName << QStringLiteral("libquillbrook-no-such-sqlite.so.0")
            << QList<Step>{
                   {Act::Show, 0, false, "libquillbrook-no-such-sqlite.so.0 not found.", {}},
                   {Act::Click, 0, false, "libquillbrook-no-such-sqlite.so.0 not found.", {}}};
    }
    void cycleFollowsTheStateTable() {
        QFETCH(Fixture, fixture);
        QFETCH(QString, library);
        QFETCH(QList<Step>, steps);
        TForm1& form = makeForm(fixture, library.toStdString());
        ModalBoxes boxes;
        for (int i = 0; i < steps.size(); ++i) {
            const Step& step = steps.at(i);
            boxes.clear();
            switch (step.act) {
            case Act::Show:
                form.show();
                QVERIFY(QTest::qWaitForWindowExposed(&form));
                break;
            case Act::Click:
                clickGenerate();
                break;
            case Act::MarkName:
                control<QLineEdit>("TName")->setText(kEarlierName);
                break;
            case Act::CreateNamesFile:
                WriteNamesFile(namesFile(), kOneName);
                break;
            case Act::ChooseSpecific:
                clickIndicator(control<QRadioButton>("RadioButton2"));
                break;
            case Act::ChooseAll:
                clickIndicator(control<QRadioButton>("RadioButton1"));
                break;
            case Act::ChooseGender:
                control<QComboBox>("CGender")->setCurrentIndex(step.choice);
                break;
            case Act::ChooseShape:
                control<QComboBox>("CName")->setCurrentIndex(step.choice);
                break;
            }
            settle();
            const QString where = QStringLiteral("after step %1").arg(i + 1);
            QVERIFY2(form.SQLConnection.Connected() == step.open, qPrintable(where));
            QVERIFY2(boxes.seen().size() == (step.errorBox.isEmpty() ? 0 : 1), qPrintable(where));
            if (!step.errorBox.isEmpty()) {
                QCOMPARE(boxes.seen().constFirst().text, step.errorBox);
            }
            QCOMPARE(control<QLineEdit>("TName")->text(), step.name);
        }
    }
};

QTEST_MAIN(TForm1Test)
#include "TForm1Test.moc"
