#include "Main.h"

#include "ErrorBox.h"
#include "FitToText.h"
#include "NameBox.h"
#include "OffTheWindowThread.h"
#include "Placement.h"
#include "names/AssembleName.h"
#include "names/ComposeQuery.h"
#include "names/Text.h"
#include "ui_Main.h"

#include <QApplication>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <exception>

#ifndef QUILLBROOK_MAKER_URL
#error "QUILLBROOK_MAKER_URL names the maker's web address; the build sets it"
#endif

namespace {

const QString kTitle = QStringLiteral("Quillbrook");

} // namespace

// A fixed-size dialog-like window: system menu and minimise, never maximise,
// and on Windows a fixed border rather than a sizing one. The flags are given
// at construction: setting them later re-parents the window, which polishes
// every control it already holds once more.
constexpr Qt::WindowFlags kWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

TForm1::TForm1(QWidget* parent, std::string databaseName, std::string libraryName)
    : QWidget(parent, kWindowFlags), Timer(new QTimer(this)),
      SQLConnection(std::move(databaseName), std::move(libraryName)), ui(new Ui::TForm1) {
    ui->setupUi(this);

    // The box shows whatever the names file stores: room for the three longest
    // values the engine hands back (one UTF-16 unit at most per UTF-8 byte)
    // and the two blanks between them, far beyond Qt's default of 32767.
    ui->TName->setMaxLength(3 * quillbrook::kValueLengthLimit + 2);
    quillbrook::KeepTextInsideTheBox(*ui->TName);

    // Main.ui lists the boxes in their creation order, which is the order
    // their categories enter a statement.
    const auto boxes = ui->Panel1->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
    categoryBoxes_.assign(boxes.begin(), boxes.end());

    Timer->setInterval(1);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTimer(); }); });
    connect(ui->BGenerate, &QPushButton::clicked, this,
            [this] { Guarded([this] { BGenerateClick(); }); });
    for (QRadioButton* radio : {ui->RadioButton1, ui->RadioButton2}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                Guarded([this] { RadioButton1Click(); });
            }
        });
    }
}

TForm1::~TForm1() = default;

template <typename Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        // A statement stopped for a signal to end the program: the close
        // follows, and a box would only hold it up.
        if (quillbrook::EveryStatementStopped()) {
            return;
        }
        quillbrook::ShowError(this,
                              QString::fromStdString(quillbrook::RepairedUtf8(failure.what())));
    } catch (...) {
        quillbrook::ShowError(this, QStringLiteral("Unknown failure"));
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || shownBefore_) {
        return;
    }
    shownBefore_ = true;
    // Polished by now, so its texts are measured in the fonts they are drawn in.
    quillbrook::FitControlsToTheirText(*this);
    Guarded([this] { FormShow(); });

    // No window manager can be relied on to place the window, so it centres
    // itself on its screen before it first appears.
    quillbrook::CentreOnScreen(*this);
}

void TForm1::FormShow() {
    // Qt suffixes a window title with the application's display name unless
    // the title already ends with it, so the application title comes first.
    QGuiApplication::setApplicationDisplayName(kTitle);
    setWindowTitle(kTitle);

    const QUrl maker(QStringLiteral(QUILLBROOK_MAKER_URL));
    ui->LinkLabel->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(maker.toString(QUrl::FullyEncoded).toHtmlEscaped(), maker.host().toHtmlEscaped()));
    ui->LinkLabel->adjustSize();
    ui->LinkLabel->move((width() - ui->LinkLabel->width()) / 2, ui->LinkLabel->y());

    if (!Timer->isActive()) {
        Timer->start();
    }
}

void TForm1::BGenerateClick() {
    // A press while a statement runs can only come through the accessibility
    // interface (the window holds user input back meanwhile): it is dropped,
    // so that no statement starts inside another.
    if (quillbrook::OffTheWindowThreadBusy()) {
        return;
    }
    // start() on a running timer would restart its countdown.
    if (!Timer->isActive()) {
        Timer->start();
    }
}

void TForm1::RadioButton1Click() {
    ui->Panel1->setEnabled(ui->RadioButton2->isChecked());
}

void TForm1::TimerTimer() {
    Timer->stop();
    if (SQLConnection.Connected()) {
        GenerateName();
        return;
    }
    // The first tick only opens; a name waits for the next click.
    SQLConnection.SetConnected(true);
}

void TForm1::GenerateName() {
    const quillbrook::Selection selection = ReadSelection();
    const std::optional<std::string> statement = quillbrook::ComposeQuery(selection, gender);
    if (!statement) {
        return;
    }
    // The statement may run up to its time bound: off the window's thread,
    // so that the window keeps answering the platform meanwhile.
    quillbrook::ResultSet result;
    quillbrook::RunOffTheWindowThread([&] { result = SQLConnection.Execute(*statement); });
    const std::string name = quillbrook::AssembleName(result, selection.nameShape);
    ui->TName->setText(QString::fromStdString(quillbrook::RepairedUtf8(name)));
}

quillbrook::Selection TForm1::ReadSelection() const {
    quillbrook::Selection selection;
    selection.nameShape = static_cast<quillbrook::NameShape>(ui->CName->currentIndex());
    selection.gender = static_cast<quillbrook::GenderChoice>(ui->CGender->currentIndex());
    selection.mode = ui->RadioButton2->isChecked() ? quillbrook::CategoryMode::SpecificCategories
                                                   : quillbrook::CategoryMode::AllCategories;
    selection.categories.reserve(categoryBoxes_.size());
    for (const QCheckBox* box : categoryBoxes_) {
        selection.categories.push_back({box->text().toStdString(), box->isChecked()});
    }
    return selection;
}
