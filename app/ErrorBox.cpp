#include "ErrorBox.h"

#include "Placement.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShowEvent>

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

void ErrorBox::showEvent(QShowEvent* event) {
    // The box has its final size only now; it is placed before it is mapped,
    // from the frames the window manager draws, which Qt's own placement of
    // dialogs can only guess at before the box appears.
    QMessageBox::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    if (parentWidget() != nullptr) {
        CentreOnOwner(*this, *parentWidget());
    } else {
        CentreOnScreen(*this);
    }
}

void ShowError(QWidget* owner, const QString& message) {
    ErrorBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                 ErrorBoxText(message), QMessageBox::Ok, owner);
    box.exec();
}

} // namespace quillbrook
