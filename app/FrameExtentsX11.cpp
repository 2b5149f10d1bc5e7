#include "FrameExtentsX11.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace quillbrook::x11 {
namespace {

// A window manager answers within a few milliseconds; one that has not
// answered by then is not waited for any longer, and the window is centred
// as if it had no frame.
constexpr int kAnswerWaitMs = 200;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Atoms {
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

// The X connection while the program runs on X11, else null.
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The program has one X connection, so the atoms are looked up once.
const Atoms& FrameAtoms(xcb_connection_t* connection) {
    static const Atoms atoms{InternAtom(connection, "_NET_SUPPORTED"),
                             InternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS"),
                             InternAtom(connection, "_NET_FRAME_EXTENTS")};
    return atoms;
}

// Reads _NET_FRAME_EXTENTS (left, right, top, bottom, in device pixels) off
// `window` into `margins`, in the window's own pixels, which are device
// pixels over the device pixel ratio; false while it is not set.
bool ReadFrameExtents(xcb_connection_t* connection, const QWidget& window, QMarginsF& margins) {
    const xcb_atom_t extents = FrameAtoms(connection).extents;
    if (extents == XCB_ATOM_NONE) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * sizeof(uint32_t)) {
        return false;
    }
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const qreal ratio = window.devicePixelRatioF();
    margins = QMarginsF(value[0], value[2], value[1], value[3]) / ratio;
    return true;
}

// Whether the running window manager lists `wanted` in _NET_SUPPORTED.
bool IsSupported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t wanted) {
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, FrameAtoms(connection).supported, XCB_ATOM_ATOM, 0,
                         4096),
        nullptr));
    if (wanted == XCB_ATOM_NONE || !reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

} // namespace

std::optional<QMarginsF> FrameExtents(const QWidget& window) {
    QMarginsF extents;
    if (xcb_connection_t* connection = X11Connection();
        connection != nullptr && ReadFrameExtents(connection, window, extents)) {
        return extents;
    }
    return std::nullopt;
}

std::optional<QMarginsF> RequestFrameExtents(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t request = FrameAtoms(connection).request;
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree || !IsSupported(connection, tree->root, request)) {
        return std::nullopt;
    }

    // The window manager answers by setting _NET_FRAME_EXTENTS on the window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    QElapsedTimer waited;
    waited.start();
    QMarginsF margins;
    while (!ReadFrameExtents(connection, window, margins)) {
        if (waited.elapsed() >= kAnswerWaitMs) {
            return std::nullopt;
        }
        QThread::usleep(250);
    }
    return margins;
}

} // namespace quillbrook::x11
