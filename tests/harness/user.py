"""A person at the desktop's mouse and keyboard: real input through XTest,
which reaches a program exactly as a hand on the hardware would, and the
clipboard read as a paste would read it."""

import subprocess
import time

from .session import wait_until

_MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L", "super": "Super_L"}

# Who asks the window manager for a change, in its requests.
_FROM_PAGER = 2

# The text the clipboard holds when a copy did nothing.
NOTHING_COPIED = None


class Person:
    def __init__(self, display):
        self.display = display

    # ---- the pointer ---------------------------------------------------------

    def move_to(self, point):
        self.display.move_pointer(*point)

    def click(self, point, button=1, count=1, interval=0.06):
        self.move_to(point)
        for index in range(count):
            if index:
                time.sleep(interval)
            self.display.button(button, True)
            self.display.button(button, False)

    def drag(self, start, end, button=1, holding=()):
        """Presses BUTTON at START, moves to END and lets go there, with the
        keys HOLDING (such as "alt") held down throughout."""
        codes = [self.display.keycode(_MODIFIERS.get(k, k)) for k in holding]
        for code in codes:
            self.display.key(code, True)
        self.move_to(start)
        self.display.button(button, True)
        steps = 5
        for step in range(1, steps + 1):
            self.move_to((start[0] + (end[0] - start[0]) * step // steps,
                          start[1] + (end[1] - start[1]) * step // steps))
            time.sleep(0.02)
        time.sleep(0.1)
        self.display.button(button, False)
        for code in reversed(codes):
            self.display.key(code, False)

    # ---- the keyboard ----------------------------------------------------------

    def press(self, *combinations):
        """Types each combination in turn: "Tab", "space", "ctrl+c", "Return"
        (X key names, modifiers joined with +)."""
        for combination in combinations:
            *modifiers, key = combination.split("+")
            codes = [self.display.keycode(_MODIFIERS.get(m, m)) for m in modifiers]
            codes.append(self.display.keycode(key))
            for code in codes:
                self.display.key(code, True)
            for code in reversed(codes):
                self.display.key(code, False)

    def focus(self, window):
        """Gives WINDOW the keyboard focus and waits until the program has
        taken it: without a window manager as xdotool's windowfocus does,
        under one as a taskbar asks it to activate the window. A window
        manager hands the focus on to a modal box of the window."""
        display = self.display
        if display.window_manager_runs():
            display.ask_window_manager(window, "_NET_ACTIVE_WINDOW", [_FROM_PAGER, 0, 0])
        else:
            display.focus(window)

        def focused_there():
            focused = display.focused_window()
            if focused == window or display.numbers_property(focused, "WM_TRANSIENT_FOR") == [window]:
                return focused
            return None

        focused = wait_until(focused_there, 3)
        if not focused:
            raise RuntimeError(f"the focus did not reach window {window:#x}")
        # The program has handled the change of focus once it answers.
        display.ping(focused, 5)

    # ---- the clipboard ---------------------------------------------------------

    def copy(self, app, window, keys=("ctrl+c",)):
        """Presses KEYS (the copy key) at WINDOW and returns what a paste would
        then give, or None when the keys copied nothing: the clipboard must
        have been taken anew, so that an earlier copy cannot pass for this
        one. The clipboard itself is left alone."""
        before = self.display.copies_so_far()
        self.focus(window)
        self.press(*keys)
        app.responds(window)
        # A program answers the ping after it handled the keys; Wine hands the
        # text to X from a process of its own, later (its launcher says how much).
        if not wait_until(lambda: self.display.copies_so_far() > before,
                          app.launcher.clipboard_delay):
            return NOTHING_COPIED
        return read_clipboard()


def read_clipboard(timeout=10):
    """The clipboard's text, as a paste in a UTF-8 desktop asks for it."""
    shown = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                           capture_output=True, timeout=timeout)
    return shown.stdout.decode("utf-8", errors="backslashreplace")
