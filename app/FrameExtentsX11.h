#pragma once

#include <QMarginsF>
#include <optional>

class QWidget;

// The frame an X11 window manager draws around a top-level window, as the
// EWMH has it say: _NET_FRAME_EXTENTS on the window, set once the window is
// framed or when asked beforehand with _NET_REQUEST_FRAME_EXTENTS. Margins
// are in the window's own pixels (device pixels over its device pixel ratio).
namespace quillbrook::x11 {

// The extents set on `window` now; none while the program is not on X11 or
// nothing has set them.
std::optional<QMarginsF> FrameExtents(const QWidget& window);

// Asks the window manager for the extents of `window`, created but not yet
// mapped, and waits briefly for the answer; none where no window manager
// takes such requests or it does not answer in time.
std::optional<QMarginsF> RequestFrameExtents(QWidget& window);

} // namespace quillbrook::x11
