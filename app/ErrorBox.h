#pragma once

#include <QMessageBox>
#include <QString>

namespace quillbrook {

// The text an error box shows for a failure's message: a full stop is added
// unless the message is empty or already ends in a character whose code point
// is at most 46 ('.'), such as ')' or a blank.
QString ErrorBoxText(const QString& message);

// How many characters (code points) of its text an error box draws at most;
// a longer text is cut there and ends in an ellipsis. Engine messages quote
// names out of the names file, which can be of any length; this many still
// fit on an 800 x 600 screen, and no real message comes near it.
inline constexpr qsizetype kErrorBoxDrawnLength = 1000;

// The part of `text` an error box draws: all of it, or its first
// kErrorBoxDrawnLength code points followed by "…". A run of more than 40
// characters without a blank gets an invisible break opportunity (U+200B)
// after every 40th, so that a long name wraps instead of running off the box.
QString DrawnErrorText(const QString& text);

// A message box that draws its text exactly as given, never as mark-up (the
// text may quote a names file that came from anywhere), draws at most
// kErrorBoxDrawnLength characters of it, and puts the whole text on the
// clipboard on Ctrl+C on every platform (Qt's own box copies only on Windows).
class ErrorBox : public QMessageBox {
    Q_OBJECT
public:
    ErrorBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             QMessageBox::StandardButton button, QWidget* owner = nullptr);

    // The whole text, of which text() is the drawn part.
    const QString& fullText() const noexcept { return fullText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString fullText_;
};

// The one display every failure in an event handler ends in: a modal box
// owned by `owner`, captioned with the application title, with an error icon
// and a single OK button. Returns when the user has closed it, or at once
// when a close of `owner` asked for meanwhile has closed it.
void ShowError(QWidget* owner, const QString& message);

} // namespace quillbrook
