"""The few Xlib and XTest calls the harness needs, through ctypes.

One `Display` is one client connection. It listens on the root window for
structure events, so that the replies to _NET_WM_PING (which a client sends
to the root window) reach it.
"""

import ctypes
import select
import time

_xlib = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_xfixes = ctypes.CDLL("libXfixes.so.3")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

CURRENT_TIME = 0
NONE = 0
CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
REVERT_TO_PARENT = 2
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0
XFIXES_SELECTION_NOTIFY = 0
XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK = 1 << 0


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("message_type", Atom),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class SelectionNotifyEvent(ctypes.Structure):
    # XFixes' report of a new owner of a selection.
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("subtype", ctypes.c_int),
        ("owner", Window),
        ("selection", Atom),
        ("timestamp", ctypes.c_ulong),
        ("selection_timestamp", ctypes.c_ulong),
    ]


class Event(ctypes.Union):
    # XEvent is padded to 24 longs.
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessageEvent),
                ("xselection", SelectionNotifyEvent), ("pad", ctypes.c_long * 24)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _declare(function, result, *arguments):
    function.restype = result
    function.argtypes = list(arguments)


_p = ctypes.c_void_p
_declare(_xlib.XOpenDisplay, _p, ctypes.c_char_p)
_declare(_xlib.XCloseDisplay, ctypes.c_int, _p)
_declare(_xlib.XDefaultRootWindow, Window, _p)
_declare(_xlib.XConnectionNumber, ctypes.c_int, _p)
_declare(_xlib.XInternAtom, Atom, _p, ctypes.c_char_p, ctypes.c_int)
_declare(_xlib.XGetAtomName, ctypes.c_void_p, _p, Atom)
_declare(_xlib.XFree, ctypes.c_int, _p)
_declare(_xlib.XSync, ctypes.c_int, _p, ctypes.c_int)
_declare(_xlib.XFlush, ctypes.c_int, _p)
_declare(_xlib.XPending, ctypes.c_int, _p)
_declare(_xlib.XNextEvent, ctypes.c_int, _p, ctypes.POINTER(Event))
_declare(_xlib.XSendEvent, ctypes.c_int, _p, Window, ctypes.c_int, ctypes.c_long,
         ctypes.POINTER(Event))
_declare(_xlib.XSelectInput, ctypes.c_int, _p, Window, ctypes.c_long)
_declare(_xlib.XQueryTree, ctypes.c_int, _p, Window, ctypes.POINTER(Window),
         ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
         ctypes.POINTER(ctypes.c_uint))
_declare(_xlib.XGetWindowAttributes, ctypes.c_int, _p, Window,
         ctypes.POINTER(WindowAttributes))
_declare(_xlib.XTranslateCoordinates, ctypes.c_int, _p, Window, Window, ctypes.c_int,
         ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
         ctypes.POINTER(Window))
_declare(_xlib.XGetWindowProperty, ctypes.c_int, _p, Window, Atom, ctypes.c_long,
         ctypes.c_long, ctypes.c_int, Atom, ctypes.POINTER(Atom),
         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p))
_declare(_xlib.XSetInputFocus, ctypes.c_int, _p, Window, ctypes.c_int, ctypes.c_ulong)
_declare(_xlib.XGetInputFocus, ctypes.c_int, _p, ctypes.POINTER(Window),
         ctypes.POINTER(ctypes.c_int))
_declare(_xlib.XResizeWindow, ctypes.c_int, _p, Window, ctypes.c_uint, ctypes.c_uint)
_declare(_xlib.XStringToKeysym, ctypes.c_ulong, ctypes.c_char_p)
_declare(_xlib.XKeysymToKeycode, ctypes.c_ubyte, _p, ctypes.c_ulong)
_declare(_xlib.XSetErrorHandler, _p, _ERROR_HANDLER)
_declare(_xfixes.XFixesQueryExtension, ctypes.c_int, _p, ctypes.POINTER(ctypes.c_int),
         ctypes.POINTER(ctypes.c_int))
_declare(_xfixes.XFixesSelectSelectionInput, None, _p, Window, Atom, ctypes.c_ulong)
_declare(_xtst.XTestFakeMotionEvent, ctypes.c_int, _p, ctypes.c_int, ctypes.c_int,
         ctypes.c_int, ctypes.c_ulong)
_declare(_xtst.XTestFakeButtonEvent, ctypes.c_int, _p, ctypes.c_uint, ctypes.c_int,
         ctypes.c_ulong)
_declare(_xtst.XTestFakeKeyEvent, ctypes.c_int, _p, ctypes.c_uint, ctypes.c_int,
         ctypes.c_ulong)


# A window can vanish between the moment it is listed and the moment it is
# asked about. Xlib's default handler ends the process on such an error; this
# one counts it, and the call that caused it reports nothing.
_errors = [0]


@_ERROR_HANDLER
def _count_error(_display, _event):
    _errors[0] += 1
    return 0


_xlib.XSetErrorHandler(_count_error)


class XError(RuntimeError):
    pass


class Display:
    def __init__(self, name):
        self._display = _xlib.XOpenDisplay(name.encode())
        if not self._display:
            raise XError(f"cannot open the display {name}")
        self.root = _xlib.XDefaultRootWindow(self._display)
        self._atoms = {}
        self._pings = 0
        _xlib.XSelectInput(self._display, self.root,
                           STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        # Every time a client takes the clipboard, XFixes says so: a copy is
        # seen even when the same program copies again.
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not _xfixes.XFixesQueryExtension(self._display, ctypes.byref(event_base),
                                            ctypes.byref(error_base)):
            raise XError("the X server has no XFixes extension")
        self._selection_notify = event_base.value + XFIXES_SELECTION_NOTIFY
        _xfixes.XFixesSelectSelectionInput(self._display, self.root, self.atom("CLIPBOARD"),
                                           XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK)
        self.clipboard_copies = 0
        _xlib.XSync(self._display, 0)

    def close(self):
        if self._display:
            _xlib.XCloseDisplay(self._display)
            self._display = None

    def sync(self):
        _xlib.XSync(self._display, 0)

    def _checked(self, call, *arguments):
        """Runs an Xlib call that asks the server something, and syncs so that
        an error it caused is counted before its answer is used."""
        before = _errors[0]
        status = call(self._display, *arguments)
        _xlib.XSync(self._display, 0)
        return status if _errors[0] == before else None

    # ---- atoms and properties --------------------------------------------

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _xlib.XInternAtom(self._display, name.encode(), 0)
        return self._atoms[name]

    def atom_name(self, atom):
        pointer = _xlib.XGetAtomName(self._display, atom)
        if not pointer:
            return None
        name = ctypes.string_at(pointer).decode()
        _xlib.XFree(pointer)
        return name

    def property(self, window, name):
        """The property NAME of WINDOW as (type name, list of numbers) for
        32-bit data, or (type name, bytes) for 8-bit data; None if unset."""
        actual_type, actual_format = Atom(), ctypes.c_int()
        count, remaining, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self._checked(_xlib.XGetWindowProperty, window, self.atom(name), 0, 1 << 24, 0,
                               ANY_PROPERTY_TYPE, ctypes.byref(actual_type),
                               ctypes.byref(actual_format), ctypes.byref(count),
                               ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or not actual_type.value:
            if data:
                _xlib.XFree(data)
            return None
        try:
            if actual_format.value == 32:
                # Format 32 data is handed back as an array of C longs.
                values = list((ctypes.c_ulong * count.value).from_address(data.value))
            elif actual_format.value == 16:
                values = list((ctypes.c_ushort * count.value).from_address(data.value))
            else:
                values = ctypes.string_at(data.value, count.value)
        finally:
            _xlib.XFree(data)
        return self.atom_name(actual_type.value), values

    def text_property(self, window, name):
        found = self.property(window, name)
        if found is None or not isinstance(found[1], bytes):
            return None
        return found[1].decode("utf-8", errors="backslashreplace")

    def numbers_property(self, window, name):
        found = self.property(window, name)
        return None if found is None or isinstance(found[1], bytes) else found[1]

    def atoms_property(self, window, name):
        return [self.atom_name(a) for a in self.numbers_property(window, name) or []]

    # ---- the window tree ---------------------------------------------------

    def children(self, window):
        root, parent = Window(), Window()
        children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not self._checked(_xlib.XQueryTree, window, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            _xlib.XFree(children)
        return found

    def all_windows(self):
        """Every window below the root, parents before their children."""
        found, pending = [], [self.root]
        while pending:
            window = pending.pop(0)
            below = self.children(window)
            found.extend(below)
            pending.extend(below)
        return found

    def attributes(self, window):
        attributes = WindowAttributes()
        if not self._checked(_xlib.XGetWindowAttributes, window, ctypes.byref(attributes)):
            return None
        return attributes

    def is_viewable(self, window):
        attributes = self.attributes(window)
        return attributes is not None and attributes.map_state == IS_VIEWABLE

    def origin(self, window):
        """Root coordinates of WINDOW's top-left pixel, inside any frame."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        if not self._checked(_xlib.XTranslateCoordinates, window, self.root, 0, 0,
                             ctypes.byref(x), ctypes.byref(y), ctypes.byref(child)):
            return None
        return x.value, y.value

    def geometry(self, window):
        """(x, y, width, height) of WINDOW's client area in root coordinates."""
        attributes, origin = self.attributes(window), self.origin(window)
        if attributes is None or origin is None:
            return None
        return origin[0], origin[1], attributes.width, attributes.height

    def screen_size(self):
        attributes = self.attributes(self.root)
        return attributes.width, attributes.height

    # ---- messages ----------------------------------------------------------

    def send_client_message(self, window, message_type, data, destination=None, mask=0):
        event = Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atom(message_type)
        event.xclient.format = 32
        for index, value in enumerate(data):
            event.xclient.data[index] = value
        sent = self._checked(_xlib.XSendEvent, destination or window, 0, mask,
                             ctypes.byref(event))
        if not sent:
            raise XError(f"the X server refused a {message_type} message to {window:#x}")

    def ask_window_manager(self, window, message_type, data):
        """A request about WINDOW to the window manager, sent to the root
        window as the EWMH says (what pagers and taskbars send)."""
        self.send_client_message(window, message_type, data, destination=self.root,
                                 mask=SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)

    def resize(self, window, width, height):
        """Asks for WINDOW to take another size, as any client may (under a
        window manager, that asks the window manager)."""
        self._checked(_xlib.XResizeWindow, window, width, height)

    def ask_to_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        self.send_client_message(window, "WM_PROTOCOLS",
                                 [self.atom("WM_DELETE_WINDOW"), CURRENT_TIME])

    def ping(self, window, timeout):
        """Sends WINDOW the _NET_WM_PING a window manager sends, and waits up to
        TIMEOUT seconds for the client's answer. A client answers from its
        event loop, after everything sent to it before; True when it did."""
        self._pings += 1
        cookie = self._pings
        self.send_client_message(window, "WM_PROTOCOLS",
                                 [self.atom("_NET_WM_PING"), cookie, window])
        deadline = time.monotonic() + timeout
        event = Event()
        fd = _xlib.XConnectionNumber(self._display)
        while True:
            while _xlib.XPending(self._display):
                _xlib.XNextEvent(self._display, ctypes.byref(event))
                self._note(event)
                message = event.xclient
                if (event.type == CLIENT_MESSAGE and message.window == self.root
                        and message.data[0] == self.atom("_NET_WM_PING")
                        and message.data[1] == cookie):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], min(left, 0.05))

    def drain(self):
        """Reads the events queued since the last ping: it notes the copies
        among them and drops the rest."""
        event = Event()
        while _xlib.XPending(self._display):
            _xlib.XNextEvent(self._display, ctypes.byref(event))
            self._note(event)

    def _note(self, event):
        if (event.type == self._selection_notify and event.xselection.owner != NONE
                and event.xselection.selection == self.atom("CLIPBOARD")):
            self.clipboard_copies += 1

    # ---- the clipboard and the focus ---------------------------------------

    def copies_so_far(self):
        """How many times a client has taken the clipboard since this
        connection opened."""
        self.sync()
        self.drain()
        return self.clipboard_copies

    def focus(self, window):
        self._checked(_xlib.XSetInputFocus, window, REVERT_TO_PARENT, CURRENT_TIME)

    def window_manager_runs(self):
        """Whether an EWMH window manager manages the screen."""
        return self.numbers_property(self.root, "_NET_SUPPORTING_WM_CHECK") is not None

    def focused_window(self):
        window, revert = Window(), ctypes.c_int()
        _xlib.XGetInputFocus(self._display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    # ---- real input through XTest ------------------------------------------

    def move_pointer(self, x, y):
        _xtst.XTestFakeMotionEvent(self._display, -1, int(x), int(y), CURRENT_TIME)
        self.sync()

    def button(self, number, pressed):
        _xtst.XTestFakeButtonEvent(self._display, number, 1 if pressed else 0, CURRENT_TIME)
        self.sync()

    def keycode(self, keysym_name):
        keysym = _xlib.XStringToKeysym(keysym_name.encode())
        code = _xlib.XKeysymToKeycode(self._display, keysym) if keysym else 0
        if not code:
            raise XError(f"no key on this keyboard gives {keysym_name}")
        return code

    def key(self, keycode, pressed):
        _xtst.XTestFakeKeyEvent(self._display, keycode, 1 if pressed else 0, CURRENT_TIME)
        self.sync()
