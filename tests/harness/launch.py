"""How a program is started on the desktop. A launcher gives the command, its
environment, the process whose windows are the program's, and whether the
program's window reaches the accessibility tree."""

import os
from pathlib import Path

from .session import as_user

WINE = "/usr/lib/wine/wine64"


class NativeProgram:
    """A program file of this system, started directly; as USER if given (the
    test must then be root). INHERIT_ENVIRONMENT=False starts it with only
    the desktop's own variables and ENVIRONMENT, as a desktop menu does."""

    accessible = True
    # Seconds a copy may take to reach the X clipboard after the program has
    # handled the copy key; a program of this system takes it at once.
    clipboard_delay = 1

    def __init__(self, path, *, user=None, environment=None, arguments=(),
                 inherit_environment=True):
        # The program starts in another folder: a relative path would not hold.
        self.path = os.path.abspath(path) if os.sep in str(path) else str(path)
        self.user = user
        self.extra_environment = dict(environment or {})
        self.arguments = list(arguments)
        self.inherit_environment = inherit_environment

    def command(self, session):
        return as_user(self.user) + [self.path] + self.arguments

    def environment(self, session):
        env = session.environment(self.user)
        if not self.inherit_environment:
            desktop = ("DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                       "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
            env = {k: env[k] for k in desktop if k in env}
        env.update(self.extra_environment)
        return env

    def owns_window(self, display, window, pid):
        """Whether the X WINDOW belongs to the program started as PID."""
        return display.numbers_property(window, "_NET_WM_PID") == [pid]

    def after_exit(self, session):
        """Runs once the program has ended: room for a launcher's own tidying."""


class WineProgram(NativeProgram):
    """A Windows program file run by Wine in the prefix PREFIX. Windows'
    accessibility does not reach AT-SPI: its window is worked by keyboard."""

    accessible = False
    # Wine hands a copied text on to X from its desktop process, which on a
    # busy machine takes it a few seconds.
    clipboard_delay = 10

    def __init__(self, exe, prefix, *, wine=WINE, environment=None, arguments=()):
        super().__init__(exe, environment=environment, arguments=arguments)
        self.prefix = Path(prefix)
        self.wine = wine

    def command(self, session):
        return [self.wine, self.path] + self.arguments

    def environment(self, session):
        env = super().environment(session)
        env.setdefault("WINEDEBUG", "-all")
        env["WINEPREFIX"] = str(self.prefix)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        return env

    def owns_window(self, display, window, pid):
        # Wine names the process on _NET_WM_PID; its WM_CLASS is the file's name.
        if super().owns_window(display, window, pid):
            return True
        found = display.property(window, "WM_CLASS")
        return found is not None and isinstance(found[1], bytes) and \
            os.path.basename(self.path).lower().encode() in found[1].lower().split(b"\0")
