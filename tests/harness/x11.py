"""The X requests the harness makes, through python3-xlib (Debian's
python3-xlib: the X protocol, XTest and XFixes in Python).

One `Display` is one client connection. It listens on the root window for
structure events, so that the replies to _NET_WM_PING (which a client sends
to the root window) reach it. Windows and atoms go in and out as plain
numbers, as X numbers them, so that callers compare them with what a
property holds.
"""

import select
import time

import Xlib.display
import Xlib.error
import Xlib.XK
from Xlib import X
from Xlib.ext import xfixes
from Xlib.protocol import event as protocol_event

# A request to the window manager goes to the root window with these masks,
# as the EWMH says: the window manager redirects the root's substructure.
_TO_WINDOW_MANAGER = X.SubstructureRedirectMask | X.SubstructureNotifyMask


class XError(RuntimeError):
    pass


def _number(value):
    """A window as X numbers it: python3-xlib hands back an object for a
    window and a bare number for None and PointerRoot."""
    return getattr(value, "id", value)


class Display:
    def __init__(self, name):
        try:
            self._display = Xlib.display.Display(name)
        except (Xlib.error.DisplayError, OSError) as error:
            raise XError(f"cannot open the display {name}: {error}") from error
        # A window can vanish between the moment it is listed and the moment
        # something is sent to it. The requests that get an answer raise
        # then, and are caught where they are made; the error of any other
        # request lands here, is counted, and ends nothing (the library's
        # own handler would write it to stderr).
        self.errors = 0
        self._display.set_error_handler(self._count_error)
        self.root = self._display.screen().root.id
        self._root = self._display.screen().root
        self._atoms = {}
        self._pings = 0
        self._root.change_attributes(event_mask=X.StructureNotifyMask
                                     | X.SubstructureNotifyMask)
        # Every time a client takes the clipboard, XFixes says so: a copy is
        # seen even when the same program copies again. The server takes
        # XFixes requests only from a client that said which version it speaks.
        if not self._display.has_extension("XFIXES"):
            raise XError("the X server has no XFixes extension")
        if not self._display.has_extension("XTEST"):
            raise XError("the X server has no XTEST extension")
        self._display.xfixes_query_version()
        self._display.xfixes_select_selection_input(self._root, self.atom("CLIPBOARD"),
                                                    xfixes.XFixesSetSelectionOwnerNotifyMask)
        # The library numbers the report by the codes the server gave XFixes.
        self._new_owner = self._display.extension_event.SetSelectionOwnerNotify
        self.clipboard_copies = 0
        self.sync()

    def _count_error(self, _error, _request):
        self.errors += 1

    def close(self):
        if self._display is not None:
            self._display.close()
            self._display = None

    def sync(self):
        self._display.sync()

    def _window(self, window):
        return self._display.create_resource_object("window", window)

    def _asked(self, question):
        """The answer to QUESTION, a request the server answers, or None when
        the server answered with an error (the window is gone, say)."""
        try:
            return question()
        except Xlib.error.XError:
            return None

    def _told(self, request, **arguments):
        """Makes REQUEST, which the server does not answer, and waits for the
        server to have handled it: True unless it failed."""
        caught = Xlib.error.CatchError()
        request(onerror=caught, **arguments)
        self.sync()
        return caught.get_error() is None

    # ---- atoms and properties --------------------------------------------

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._display.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        return self._asked(lambda: self._display.get_atom_name(atom))

    def property(self, window, name):
        """The property NAME of WINDOW as (type name, list of numbers) for
        16- and 32-bit data, or (type name, bytes) for 8-bit data; None if
        unset or if WINDOW is gone."""
        found = self._asked(lambda: self._window(window).get_property(
            self.atom(name), X.AnyPropertyType, 0, 1 << 24))
        if found is None or not found.property_type:
            return None
        values = found.value if found.format == 8 else list(found.value)
        return self.atom_name(found.property_type), values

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
        tree = self._asked(lambda: self._window(window).query_tree())
        return [] if tree is None else [child.id for child in tree.children]

    def all_windows(self):
        """Every window below the root, parents before their children."""
        found, pending = [], [self.root]
        while pending:
            window = pending.pop(0)
            below = self.children(window)
            found.extend(below)
            pending.extend(below)
        return found

    def is_viewable(self, window):
        attributes = self._asked(lambda: self._window(window).get_attributes())
        return attributes is not None and attributes.map_state == X.IsViewable

    def origin(self, window):
        """Root coordinates of WINDOW's top-left pixel, inside any frame."""
        place = self._asked(lambda: self._root.translate_coords(window, 0, 0))
        return None if place is None else (place.x, place.y)

    def geometry(self, window):
        """(x, y, width, height) of WINDOW's client area in root coordinates."""
        size = self._asked(lambda: self._window(window).get_geometry())
        origin = self.origin(window)
        if size is None or origin is None:
            return None
        return origin[0], origin[1], size.width, size.height

    def screen_size(self):
        # Asked each time rather than read from the connection's set-up, which
        # holds the size the screen had when the connection opened.
        size = self._root.get_geometry()
        return size.width, size.height

    # ---- messages ----------------------------------------------------------

    def send_client_message(self, window, message_type, data, destination=None, mask=0):
        message = protocol_event.ClientMessage(
            window=window, client_type=self.atom(message_type),
            data=(32, list(data) + [0] * (5 - len(data))))
        target = self._window(destination or window)
        if not self._told(target.send_event, event=message, event_mask=mask):
            raise XError(f"the X server refused a {message_type} message to {window:#x}")

    def ask_window_manager(self, window, message_type, data):
        """A request about WINDOW to the window manager, sent to the root
        window as the EWMH says (what pagers and taskbars send)."""
        self.send_client_message(window, message_type, data, destination=self.root,
                                 mask=_TO_WINDOW_MANAGER)

    def resize(self, window, width, height):
        """Asks for WINDOW to take another size, as any client may (under a
        window manager, that asks the window manager)."""
        self._told(self._window(window).configure, width=width, height=height)

    def ask_to_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        self.send_client_message(window, "WM_PROTOCOLS",
                                 [self.atom("WM_DELETE_WINDOW"), X.CurrentTime])

    def ping(self, window, timeout):
        """Sends WINDOW the _NET_WM_PING a window manager sends, and waits up to
        TIMEOUT seconds for the client's answer. A client answers from its
        event loop, after everything sent to it before; True when it did."""
        self._pings += 1
        cookie = self._pings
        self.send_client_message(window, "WM_PROTOCOLS",
                                 [self.atom("_NET_WM_PING"), cookie, window])
        deadline = time.monotonic() + timeout
        while True:
            while self._display.pending_events():
                event = self._display.next_event()
                self._note(event)
                if (event.type == X.ClientMessage and _number(event.window) == self.root
                        and event.data[0] == 32
                        and event.data[1][0] == self.atom("_NET_WM_PING")
                        and event.data[1][1] == cookie):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([self._display.fileno()], [], [], min(left, 0.05))

    def drain(self):
        """Reads the events queued since the last ping: it notes the copies
        among them and drops the rest."""
        while self._display.pending_events():
            self._note(self._display.next_event())

    def _note(self, event):
        if ((event.type, getattr(event, "sub_code", None)) == self._new_owner
                and _number(event.owner) != X.NONE
                and event.selection == self.atom("CLIPBOARD")):
            self.clipboard_copies += 1

    # ---- the clipboard and the focus ---------------------------------------

    def copies_so_far(self):
        """How many times a client has taken the clipboard since this
        connection opened."""
        self.sync()
        self.drain()
        return self.clipboard_copies

    def focus(self, window):
        self._told(self._display.set_input_focus, focus=window, revert_to=X.RevertToParent,
                   time=X.CurrentTime)

    def window_manager_runs(self):
        """Whether an EWMH window manager manages the screen."""
        return self.numbers_property(self.root, "_NET_SUPPORTING_WM_CHECK") is not None

    def focused_window(self):
        return _number(self._display.get_input_focus().focus)

    # ---- real input through XTest ------------------------------------------

    def move_pointer(self, x, y):
        # No root window: the pointer stays on the screen it is on.
        self._display.xtest_fake_input(X.MotionNotify, x=int(x), y=int(y))
        self.sync()

    def button(self, number, pressed):
        self._display.xtest_fake_input(X.ButtonPress if pressed else X.ButtonRelease, number)
        self.sync()

    def keycode(self, keysym_name):
        keysym = Xlib.XK.string_to_keysym(keysym_name)
        code = self._display.keysym_to_keycode(keysym) if keysym != X.NoSymbol else 0
        if not code:
            raise XError(f"no key on this keyboard gives {keysym_name}")
        return code

    def key(self, keycode, pressed):
        self._display.xtest_fake_input(X.KeyPress if pressed else X.KeyRelease, keycode)
        self.sync()
