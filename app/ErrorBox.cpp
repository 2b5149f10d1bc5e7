#include "ErrorBox.h"

#include "Placement.h"
#include "names/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShowEvent>

namespace quillbrook {

namespace {

// Swallows every click, key and wheel turn while it is installed.
class DropUserInput : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return dynamic_cast<QInputEvent*>(event) != nullptr;
    }
};

} // namespace

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(EndedWithAFullStop(message.toStdString()));
}

QString DrawnErrorText(const QString& text) {
    constexpr qsizetype kLongestRun = 40;
    QString drawn;
    qsizetype at = 0;
    qsizetype codePoints = 0;
    qsizetype run = 0;
    while (at < text.size() && codePoints < kErrorBoxDrawnLength) {
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                          text.at(at + 1).isLowSurrogate();
        if (text.at(at).isSpace()) {
            run = 0;
        } else if (run == kLongestRun) {
            drawn += QChar(u'\u200b');
            run = 1;
        } else {
            ++run;
        }
        drawn += text.mid(at, pair ? 2 : 1);
        at += pair ? 2 : 1;
        ++codePoints;
    }
    if (at < text.size()) {
        drawn += QChar(u'\u2026');
    }
    return drawn;
}

ErrorBox::ErrorBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButton button, QWidget* owner)
    : QMessageBox(icon, caption, QString(), button, owner), fullText_(text) {
    // Plain text before any text is set, so that the text is never parsed as
    // mark-up, not even once: rich text would follow links and load images
    // from any path the text names.
    setTextFormat(Qt::PlainText);
    setText(DrawnErrorText(text));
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
        QGuiApplication::clipboard()->setText(fullText_);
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
    // A close asked for while the failed work ran (by the window manager, or
    // by a signal) is still queued. Once the box is up it would find the
    // window blocked, and Qt drops such a close; so what is queued is taken
    // in first, and a window it closed gets no box. Clicks and keys made
    // meanwhile are dropped, as the box would drop them.
    {
        DropUserInput dropped;
        qApp->installEventFilter(&dropped);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&dropped);
    }
    if (owner != nullptr && !owner->isVisible()) {
        return;
    }
    ErrorBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                 ErrorBoxText(message), QMessageBox::Ok, owner);
    box.exec();
}

} // namespace quillbrook
