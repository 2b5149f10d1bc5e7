"""The program's window as the accessibility tree (AT-SPI) shows it: its
controls found by role and accessible name, and where each is on screen.

The tree gives positions in the program's own (device-independent) pixels;
X gives the client area in device pixels. A control's point on screen is
placed from the client area's origin, scaled by the ratio of the two widths,
so the same lookup serves a program run at any scale factor and under any
window manager.
"""

from .session import wait_until


def _atspi():
    # Imported once the session has exported its buses: the library binds to
    # the accessibility bus on first use, for the life of the process.
    import pyatspi
    return pyatspi


class TreeError(RuntimeError):
    pass


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def labels_of(accessible):
    pyatspi = _atspi()
    return [relation.getTarget(index).name
            for relation in accessible.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for index in range(relation.getNTargets())]


class Control:
    def __init__(self, window, accessible):
        self.window = window
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name

    @property
    def role(self):
        return self.accessible.getRoleName()

    def has_state(self, state_name):
        pyatspi = _atspi()
        return self.accessible.getState().contains(getattr(pyatspi, f"STATE_{state_name}"))

    def extents(self):
        pyatspi = _atspi()
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def point(self, where="centre"):
        """The root coordinates of the control's centre (or its "top" middle,
        for a control whose middle is covered, such as an open list)."""
        return self.window.to_screen(self.extents(), where)

    def text(self):
        text = self.accessible.queryText()
        return text.getText(0, text.characterCount)

    def __repr__(self):
        return f"<{self.role} '{self.name}'>"


def _top_level_windows(app):
    """The program's top-level windows in the tree, or None while part of the
    tree goes away under the reading."""
    pyatspi = _atspi()
    try:
        return [window for application in pyatspi.Registry.getDesktop(0)
                if application is not None and application.get_process_id() == app.pid
                for window in application if window is not None]
    except Exception:  # an object went away while being read
        return None


def drawn_box_texts(app, timeout=5):
    """The message each of the program's boxes draws, as the tree reads it
    from the box's label: the text on screen, not the text a copy gives."""
    pyatspi = _atspi()

    def probe():
        windows = _top_level_windows(app)
        if windows is None:
            return None
        texts = []
        try:
            for window in windows:
                if window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                    labels = [a.name for a in descendants(window)
                              if a.getRole() == pyatspi.ROLE_LABEL and a.name]
                    if labels:
                        texts.append(max(labels, key=len))
        except Exception:  # an object went away while being read
            return None
        return texts

    return wait_until(probe, timeout) or []


class AccessibleWindow:
    """The program's top-level window in the tree, with its controls."""

    def __init__(self, app, accessible):
        self.app = app
        self.accessible = accessible

    @classmethod
    def find(cls, app, timeout=20, title="Quillbrook"):
        if not app.launcher.accessible:
            raise TreeError("this program's windows do not reach the accessibility tree")
        _atspi()  # a missing pyatspi says so here, not as a window never found

        def probe():
            # The tree fills in after the window appears.
            try:
                for window in _top_level_windows(app) or []:
                    if window.name == title and window.childCount:
                        return window
            except Exception:  # an object went away while being read
                return None
            return None

        found = wait_until(lambda: probe() or (not app.running() and "ended"), timeout)
        if not found or found == "ended":
            raise TreeError(f"the program's window did not reach the accessibility tree:"
                            f" {app.log_text()}")
        return cls(app, found)

    def controls(self, role=None):
        pyatspi = _atspi()
        wanted = None if role is None else getattr(pyatspi, f"ROLE_{role.upper().replace(' ', '_')}")
        return [Control(self, a) for a in descendants(self.accessible)
                if wanted is None or a.getRole() == wanted]

    def control(self, role, name=None, labelled=None):
        """The one control of ROLE with the accessible NAME (or LABELLED by a
        label of that text); an error names what was found instead."""
        found = [c for c in self.controls(role)
                 if (name is None or c.name == name)
                 and (labelled is None or labels_of(c.accessible) == [labelled])]
        if len(found) != 1:
            raise TreeError(f"expected one {role} named {name or labelled!r}, found {found}")
        return found[0]

    def wait_for(self, what, probe, timeout=5):
        if not wait_until(probe, timeout):
            raise TreeError(f"timed out waiting for {what}")

    def to_screen(self, extents, where="centre"):
        x, y, width, height = extents
        wx, wy, ww, _ = Control(self, self.accessible).extents()
        cx, cy, cw, _ = self.app.geometry()
        scale = cw / ww if ww else 1
        px = x + width / 2
        py = y + (min(height / 2, 8) if where == "top" else height / 2)
        return round(cx + (px - wx) * scale), round(cy + (py - wy) * scale)

