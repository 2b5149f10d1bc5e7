#pragma once

class QLineEdit;

namespace quillbrook {

// Keeps the ink of the box's text inside the box, with a clear row of pixels
// above and below it, whichever font draws it. A line edit centres the line
// of its own font and leaves the rest to the font: Tahoma's accented capitals
// rise above that line to the box's top row, and a fallback font with a taller
// line (for a letter none of the box's fonts has) makes the line edit centre
// the taller line and then lift the text by its extra ascent. From now on,
// whenever the text or the font changes, the box's top and bottom text
// margins are set so that the line edit's own centring lands the baseline
// where the text's ink, together with the tallest capital and deepest
// descender of the box's font, is centred between the frame's rows. The box's
// geometry, its font and the text's horizontal place stay as they are.
void KeepTextInsideTheBox(QLineEdit& box);

} // namespace quillbrook
