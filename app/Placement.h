#pragma once

#include <QRectF>

class QWidget;

namespace quillbrook {

// Where a frame of the size of `frame` goes when centred on `centre` and kept
// on `area`, the available area of a screen: centred where it fits; where it
// does not, moved only as far as keeps its top-left corner on the area, so
// that the title bar and the first controls stay in reach.
QRectF PlaceFrame(const QRectF& frame, const QPointF& centre, const QRectF& area);

// Place the top-level `window`, which is about to be shown for the first
// time, so that its frame, as it will be drawn, is centred on the available
// area of its screen or on the frame of `owner`, and kept on that area (see
// PlaceFrame). Done before the window is mapped, so that it appears there at
// once instead of moving once it is seen.
void CentreOnScreen(QWidget& window);
void CentreOnOwner(QWidget& window, const QWidget& owner);

} // namespace quillbrook
