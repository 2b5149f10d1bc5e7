#pragma once

#include <QMargins>

class QWidget;

namespace quillbrook {

// The frame the window manager is going to draw around the top-level
// `window`, which is created but not yet mapped. Asked of the window manager
// (_NET_REQUEST_FRAME_EXTENTS) on X11, where a frame is otherwise known only
// after the window has appeared; empty where there is no window manager, it
// does not answer in time, or the platform draws no such frame.
QMarginsF AskFrameMargins(QWidget& window);

// The frame around the top-level `window` as far as it is known now, without
// asking anyone: Qt's own figure, or on X11 the extents the window manager
// has put on the window.
QMarginsF KnownFrameMargins(const QWidget& window);

// Place the top-level `window`, which is about to be shown for the first
// time, so that its frame, as it will be drawn, is centred on the available
// area of its screen or on the frame of `owner`. Done before the window is
// mapped, so that it appears there at once instead of moving once it is seen.
void CentreOnScreen(QWidget& window);
void CentreOnOwner(QWidget& window, const QWidget& owner);

} // namespace quillbrook
