#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace quillbrook::testing {

// What a test saw of one modal message box before it pressed its button.
struct SeenBox {
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;
    QWidget* owner = nullptr;
    bool modal = false;
    QRect frame; // where it was on screen, frame included
};

// Answers every modal message box that opens while it lives, as a user would
// by pressing its only button, after noting what it showed. It polls from the
// event loop, so a box opened with exec() is seen from inside its own loop.
class ModalBoxes {
public:
    ModalBoxes() {
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
        poll_.start();
    }

    const QList<SeenBox>& seen() const { return seen_; }
    void clear() { seen_.clear(); }

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == answered_) {
            return;
        }
        answered_ = box;
        SeenBox seen;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.buttonCount = static_cast<int>(box->buttons().size());
        seen.owner = box->parentWidget();
        seen.modal = box->isModal();
        seen.frame = box->frameGeometry();
        seen_.append(seen);
        if (!box->buttons().isEmpty()) {
            box->buttons().constFirst()->click();
        }
    }

    QTimer poll_;
    QPointer<QMessageBox> answered_;
    QList<SeenBox> seen_;
};

} // namespace quillbrook::testing
