#include "ErrorBox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace quillbrook {

QString ErrorBoxText(const QString& message) {
    constexpr char16_t kFullStop = u'.';
    if (message.isEmpty() || message.back().unicode() <= kFullStop) {
        return message;
    }
    return message + QChar(kFullStop);
}

ErrorBox::ErrorBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButton button, QWidget* owner)
    : QMessageBox(icon, caption, text, button, owner) {
    // The owner cannot be used while the box is open.
    setWindowModality(Qt::ApplicationModal);
    // Some desktop styles put theme icons on standard buttons; the box keeps
    // to a plain caption, as message boxes do on the original platform.
    for (QAbstractButton* choice : buttons()) {
        choice->setIcon(QIcon());
    }
}

void ErrorBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(text());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void ShowError(QWidget* owner, const QString& message) {
    ErrorBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                 ErrorBoxText(message), QMessageBox::Ok, owner);
    box.exec();
}

} // namespace quillbrook
