#pragma once

#include "names/SQLConnection.h"
#include "names/Selection.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QTimer;

namespace Ui {
class TForm1;
}

// Quillbrook's only window. Its controls, lists, captions and defaults come
// from Main.ui; it owns the names database connection and the one-shot timer
// through which every piece of database work runs after the event that asked
// for it has returned.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The database and library names are where the connection looks when it
    // is first opened; the database name is taken relative to the working
    // directory of that moment.
    explicit TForm1(QWidget* parent = nullptr,
                    std::string databaseName = quillbrook::kNamesFileName,
                    std::string libraryName = quillbrook::DefaultSqliteLibraryName());
    ~TForm1() override;

    // Event handlers, named after the control and the event.
    void FormShow();
    void BGenerateClick();
    void RadioButton1Click();
    void TimerTimer();

    // One generation from the controls as they are now; runs only on a tick.
    void GenerateName();

    // The gender clause of the latest composed statement.
    std::string gender;

    QTimer* Timer;
    quillbrook::SQLConnection SQLConnection;

protected:
    void showEvent(QShowEvent* event) override;

private:
    quillbrook::Selection ReadSelection() const;

    // Runs one handler and hands any failure to the error display, so that
    // no exception unwinds into Qt.
    template <typename Handler> void Guarded(Handler&& handler);

    std::unique_ptr<Ui::TForm1> ui;
    std::vector<QCheckBox*> categoryBoxes_; // in creation order
    bool shownBefore_ = false;
};
