#pragma once

#include <QMessageBox>
#include <QString>

namespace quillbrook {

// The text an error box shows for a failure's message: a full stop is added
// unless the message is empty or already ends in a character whose code is
// at most 46 ('.'), such as ')' or a blank.
QString ErrorBoxText(const QString& message);

// A message box whose text Ctrl+C puts on the clipboard on every platform
// (Qt's own box does that only on Windows).
class ErrorBox : public QMessageBox {
    Q_OBJECT
public:
    ErrorBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             QMessageBox::StandardButton button, QWidget* owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The one display every failure in an event handler ends in: a modal box
// owned by `owner`, captioned with the application title, with an error icon
// and a single OK button. Returns when the user has closed it.
void ShowError(QWidget* owner, const QString& message);

} // namespace quillbrook
