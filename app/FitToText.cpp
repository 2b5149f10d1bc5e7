#include "FitToText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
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

// How much wider a check box or radio button must be to show its caption
// whole: the caption's width beyond the room the style gives it. (The size
// hint asks a few pixels more than the text needs, which a box the window
// definition sizes exactly would take for a cut caption.)
int MissingCaptionWidth(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool radio = qobject_cast<QRadioButton*>(&button) != nullptr;
    const QRect room = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, &button);
    return std::max(0, button.fontMetrics().horizontalAdvance(button.text()) - room.width());
}

// The right edge the window's controls keep, as the window definition places
// them: the rightmost of them, leaving out what spans the whole window (the
// status bar) and the labels, which end well inside it.
int RightMarginEdge(QWidget& window) {
    int edge = 0;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->x() > 0 && qobject_cast<QLabel*>(child) == nullptr) {
            edge = std::max(edge, child->geometry().right());
        }
    }
    return edge > 0 ? edge : window.width() - 1;
}

// The category boxes stand centred in the cells of their panel's grid, each
// as wide as the window definition says. A column whose boxes all fit keeps
// them as they are; in a column where one does not, every box takes the
// width of the widest caption (as far as the cell allows), so that the
// column stays aligned.
void FitBoxesOfGrid(QGridLayout& grid) {
    for (int column = 0; column < grid.columnCount(); ++column) {
        QList<QAbstractButton*> boxes;
        int needed = 0;
        int defined = 0;
        for (int row = 0; row < grid.rowCount(); ++row) {
            QLayoutItem* item = grid.itemAtPosition(row, column);
            auto* box = item != nullptr ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
            if (box != nullptr) {
                boxes.append(box);
                needed = std::max(needed, box->width() + MissingCaptionWidth(*box));
                defined = std::max(defined, box->width());
            }
        }
        if (boxes.isEmpty() || needed <= defined) {
            continue;
        }
        const QRect cell = grid.cellRect(0, column);
        const int width = cell.isValid() ? std::min(needed, cell.width()) : needed;
        for (QAbstractButton* box : boxes) {
            box->setFixedWidth(width);
        }
    }
}

// A list shows its chosen item whole, whichever it is: it grows to its
// widest item, as far as `room`. Where even that is too narrow (the shape
// list's "First Name, Middle Initial and Last Name" under GDI's Tahoma metrics
// and in DejaVu Sans, once its label has pushed it right), its font gets one
// pixel smaller at a time until the widest item fits: a smaller item stays
// readable, while a cut or elided one hides which shape is chosen. Its popup
// takes the same font, and its place and height stay as defined.
void FitListWithinTheMargin(QComboBox& list, int room) {
    const int defined = list.width();
    for (int pixels = QFontInfo(list.font()).pixelSize() - 1;
         list.sizeHint().width() > room && pixels >= kSmallestListFontPixels; --pixels) {
        list.setStyleSheet(QStringLiteral("QComboBox { font-size: %1px; }").arg(pixels));
    }
    list.resize(std::max(defined, std::min(list.sizeHint().width(), room)), list.height());
}

} // namespace

void FitControlsToTheirText(QWidget& window) {
    const int rightEdge = RightMarginEdge(window);
    // How wide a button starting at `x` may grow: to the margin.
    auto roomFrom = [&](int x) { return rightEdge + 1 - x; };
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
        FitListWithinTheMargin(*list, roomFrom(list->x()));
    }
    for (QAbstractButton* button :
         window.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QCheckBox*>(button) == nullptr &&
            qobject_cast<QRadioButton*>(button) == nullptr) {
            continue;
        }
        const int needed = button->width() + MissingCaptionWidth(*button);
        if (needed > button->width()) {
            button->resize(std::max(button->width(), std::min(needed, roomFrom(button->x()))),
                           button->height());
        }
    }
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* grid = qobject_cast<QGridLayout*>(child->layout())) {
            grid->activate(); // places the cells, which the widths are kept within
            FitBoxesOfGrid(*grid);
        }
    }
}

} // namespace quillbrook
