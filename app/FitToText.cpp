#include "FitToText.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace quillbrook {

namespace {

// The width a plain-text label needs for its caption without the blanks at
// its end ("Specify gender:" ends in a tab).
int CaptionWidth(QLabel& label) {
    const QString caption = label.text();
    qsizetype shown = caption.size();
    while (shown > 0 && caption.at(shown - 1).isSpace()) {
        --shown;
    }
    if (shown == caption.size()) {
        return label.sizeHint().width();
    }
    label.setText(caption.left(shown));
    const int width = label.sizeHint().width();
    label.setText(caption);
    return width;
}

} // namespace

void FitControlsToTheirText(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->textFormat() == Qt::RichText) {
            continue; // the link, which sizes itself when its caption is set
        }
        const int needed = CaptionWidth(*label);
        if (needed <= label->width()) {
            continue;
        }
        label->resize(needed, std::max(label->height(), label->sizeHint().height()));
        QWidget* buddy = label->buddy();
        const int left = label->geometry().right() + 1 + kMinimumLabelGap;
        if (buddy != nullptr && buddy->parentWidget() == &window && buddy->x() < left) {
            const int right = buddy->geometry().right();
            buddy->setGeometry(left, buddy->y(), right + 1 - left, buddy->height());
        }
    }
    for (QComboBox* list : window.findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        const int needed = list->sizeHint().width();
        if (needed > list->width()) {
            list->resize(std::min(needed, window.width() - list->x()), list->height());
        }
    }
}

} // namespace quillbrook
