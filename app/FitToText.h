#pragma once

class QWidget;

namespace quillbrook {

// Makes room for the text of the window's labels and lists where the font in
// use draws it wider than the window definition allows for, as the original
// window's labels size themselves to their captions. Where a text fits,
// nothing moves:
// - a label grows to its caption (leaving out the blanks it ends in, which
//   show nothing when cut);
// - the control a grown label names as its buddy moves right to keep at
//   least kMinimumLabelGap from it, keeping its own right edge;
// - a drop-down list grows to its widest item, to the right, as far as the
//   margin the window's controls keep on the right (the rightmost right edge
//   among them as the window definition places them), and where its widest
//   item does not fit even there, its font gets smaller, down to
//   kSmallestListFontPixels, until that item fits whole;
// - a check box or a radio button grows to its caption, to the right, as far
//   as that margin;
// - in a column of a grid of boxes (the categories) where one caption does
//   not fit, every box takes the widest caption's width, within the cell, so
//   that the column stays aligned.
void FitControlsToTheirText(QWidget& window);

// The smallest gap the window definition leaves between a label and the
// control beside it.
inline constexpr int kMinimumLabelGap = 6;

// The smallest font, in pixels, a list's items are drawn in to fit it.
inline constexpr int kSmallestListFontPixels = 10;

} // namespace quillbrook
