#include "Placement.h"

#ifdef QUILLBROOK_X11
#include "FrameExtentsX11.h"
#endif

#include <QGuiApplication>
#include <QMarginsF>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace quillbrook {
namespace {

// The frame the window manager is going to draw around the top-level
// `window`, which is created but not yet mapped. Asked of the window manager
// on X11, where a frame is otherwise known only after the window has
// appeared; empty where there is no window manager, it does not answer in
// time, or the platform draws no such frame.
QMarginsF AskFrameMargins([[maybe_unused]] QWidget& window) {
#ifdef QUILLBROOK_X11
    return x11::RequestFrameExtents(window).value_or(QMarginsF());
#else
    return {};
#endif
}

// The frame around the top-level `window` as far as it is known now, without
// asking anyone: Qt's own figure, or on X11 the extents the window manager
// has put on the window.
QMarginsF KnownFrameMargins(const QWidget& window) {
    const QRect client = window.geometry();
    const QRect outer = window.frameGeometry();
    const QMarginsF margins(client.left() - outer.left(), client.top() - outer.top(),
                            outer.right() - client.right(), outer.bottom() - client.bottom());
#ifdef QUILLBROOK_X11
    // Qt takes in the extents only when it handles the window manager's
    // notice of them, which may still be queued.
    if (margins.isNull()) {
        return x11::FrameExtents(window).value_or(margins);
    }
#endif
    return margins;
}

// Where `start`, the near edge of a span `length` long, goes on an area from
// `areaStart` that is `areaLength` long.
qreal KeptOn(qreal start, qreal length, qreal areaStart, qreal areaLength) {
    if (length >= areaLength) {
        return areaStart;
    }
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

// Moves `window` so that its frame lies where PlaceFrame puts it for
// `centre` on the available area of the window's screen, in whole pixels.
// Frames are reckoned in fractions of a pixel, as a frame of whole device
// pixels is at a device pixel ratio above 1.
void PlaceFrameOn(QWidget& window, const QPointF& centre) {
    // Where the platform knows the frame before the window is mapped (Windows
    // does), Qt's frame geometry has it; X11 learns it only once the window
    // manager has framed the window, so it is asked for beforehand.
    QMarginsF frame = KnownFrameMargins(window);
    if (frame.isNull()) {
        frame = AskFrameMargins(window);
    }
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRectF area = screen->availableGeometry();
    const QRect client = window.geometry();
    const QRectF outer = PlaceFrame(QRectF(client).marginsAdded(frame), centre, area);
    // Rounded to the nearest pixel, but never so that the frame's top or left
    // edge leaves the area by a fraction.
    QPointF topLeft = outer.topLeft() + QPointF(frame.left(), frame.top());
    QPoint at = topLeft.toPoint();
    at.setX(std::max(at.x(), static_cast<int>(std::ceil(area.left() + frame.left()))));
    at.setY(std::max(at.y(), static_cast<int>(std::ceil(area.top() + frame.top()))));
    window.setGeometry(QRect(at, client.size()));
}

} // namespace

QRectF PlaceFrame(const QRectF& frame, const QPointF& centre, const QRectF& area) {
    QRectF placed = frame;
    placed.moveCenter(centre);
    placed.moveTopLeft(QPointF(KeptOn(placed.left(), placed.width(), area.left(), area.width()),
                               KeptOn(placed.top(), placed.height(), area.top(), area.height())));
    return placed;
}

void CentreOnScreen(QWidget& window) {
    if (QScreen* where =
            window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen()) {
        PlaceFrameOn(window, QRectF(where->availableGeometry()).center());
    }
}

void CentreOnOwner(QWidget& window, const QWidget& owner) {
    const QWidget& top = *owner.window();
    PlaceFrameOn(window, QRectF(top.geometry()).marginsAdded(KnownFrameMargins(top)).center());
}

} // namespace quillbrook
