"""Quillbrook's main window as a user works it, in two ways with one set of
verbs: with the pointer, at the places the accessibility tree gives for each
control (`PointerWindow`), or by keyboard alone in the window's fixed tab
order (`KeyboardWindow`), for a program whose window the tree does not reach
(Windows under Wine, say). Error boxes are read and closed by keyboard in
both: Ctrl+C copies a box's whole text, Return presses its button.
"""

from .session import wait_until

SHAPES = ["First Name", "Last Name", "First Name and Last Name",
          "First Name, Middle Initial and Last Name"]
GENDERS = ["Male", "Female", "Either"]
# The category boxes in their tab order: the panel read column by column.
CATEGORIES_IN_TAB_ORDER = [
    "American", "Arabic", "Australian", "Brazilian", "Chechen", "Chinese", "Croatian", "Czech",
    "Danish", "Dutch", "English", "Finnish", "French", "German", "Greenlandish", "Hispanic",
    "Hungarian", "Icelandic", "Italian", "Japanese", "Eritrean", "Norwegian", "Persian",
    "Polish", "Russian", "Scottish", "Slovenian", "Swedish", "Vietnamese", "Welsh",
]


class _Window:
    def __init__(self, app, person):
        self.app = app
        self.person = person

    @property
    def main(self):
        return self.app.main_window()

    # ---- error boxes -------------------------------------------------------------

    def open_box(self):
        """The error box on screen, or None."""
        boxes = self.app.boxes()
        return boxes[0] if boxes else None

    def read_box(self, box):
        """The box's whole text, copied with Ctrl+C ("" if nothing was copied)."""
        return self.person.copy(self.app, box) or ""

    def close_box(self, box):
        """Presses the box's button with Return and waits until it is gone."""
        self.person.focus(box)
        self.person.press("Return")
        if not wait_until(lambda: box not in self.app.boxes(), 5):
            raise RuntimeError("Return did not close the error box")

    def read_and_close_box(self, box):
        text = self.read_box(box)
        self.close_box(box)
        return text


class PointerWindow(_Window):
    """Clicks each control where the accessibility tree says it is."""

    def __init__(self, app, person):
        super().__init__(app, person)
        self.tree = app.tree()
        self._found = {}

    def _control(self, role, name=None, labelled=None):
        key = (role, name, labelled)
        if key not in self._found:
            self._found[key] = self.tree.control(role, name=name, labelled=labelled)
        return self._found[key]

    @property
    def generate_button(self):
        return self._control("push button", "Generate Name")

    @property
    def name_box(self):
        return self._control("text", "Random Name:", labelled="Random Name:")

    def generate(self):
        self.person.click(self.generate_button.point())

    def copy_name(self):
        """Clicks into the name box, selects all and copies: the shown name
        ("" if nothing was copied)."""
        self.person.focus(self.main)
        box = self.name_box
        # A click a window manager takes for itself (just after a restore,
        # say) does not reach the box: the tree tells when one did.
        for _ in range(3):
            self.person.click(box.point())
            if wait_until(lambda: box.has_state("FOCUSED"), 1):
                break
        else:
            raise RuntimeError("three clicks did not put the focus into the name box")
        return self.person.copy(self.app, self.main, keys=("ctrl+a", "ctrl+c")) or ""

    def _choose(self, label, items, index):
        combo = self._control("combo box", labelled=label)
        self.person.click(combo.point())
        self.app.settle(5)
        self.person.press("Home", *["Down"] * index, "Return")
        self.app.settle(5)
        self.tree.wait_for(f"'{label}' to show {items[index]!r}",
                           lambda: combo.name == items[index])

    def choose_shape(self, index):
        self._choose("Specify given names:", SHAPES, index)

    def choose_gender(self, index):
        self._choose("Specify gender:", GENDERS, index)

    def choose_specific_categories(self, specific=True):
        caption = "Specific Categories:" if specific else "All Categories"
        radio = self._control("radio button", caption)
        self.person.click(radio.point())
        self.tree.wait_for(f"'{caption}' to be checked", lambda: radio.has_state("CHECKED"))

    def toggle_category(self, category):
        box = self._control("check box", category)
        checked = box.has_state("CHECKED")
        self.person.click(box.point())
        self.tree.wait_for(f"'{category}' to change", lambda: box.has_state("CHECKED") != checked)


class KeyboardWindow(_Window):
    """Works the window by keyboard from its first tab stop, keeping count of
    where the focus is. Only this object may move the focus meanwhile."""

    def __init__(self, app, person):
        super().__init__(app, person)
        self.specific = False
        self.at = 0
        self.person.focus(self.main)

    def _tab_stops(self):
        # The checked radio button is the one tab stop of the two; the panel
        # and its boxes are skipped while they are disabled.
        stops = ["CName", "CGender", "radio"]
        if self.specific:
            stops += ["Panel1"] + CATEGORIES_IN_TAB_ORDER
        return stops + ["BGenerate", "TName"]

    def _go_to(self, stop):
        stops = self._tab_stops()
        target = stops.index(stop)
        self.person.focus(self.main)
        self.person.press(*["Tab"] * ((target - self.at) % len(stops)))
        self.at = target

    def generate(self, key="space"):
        """Presses "Generate Name" by KEY with the focus on it."""
        self._go_to("BGenerate")
        self.person.press(key)

    def copy_name(self):
        self._go_to("TName")
        return self.person.copy(self.app, self.main, keys=("ctrl+a", "ctrl+c")) or ""

    def _choose(self, stop, index):
        # A closed drop-down list takes Home and the arrow keys directly.
        self._go_to(stop)
        self.person.press("Home", *["Down"] * index)
        self.app.settle(5)

    def choose_shape(self, index):
        self._choose("CName", index)

    def choose_gender(self, index):
        self._choose("CGender", index)

    def choose_specific_categories(self, specific=True):
        # The arrow keys move between the two radio buttons and check them.
        if specific != self.specific:
            self._go_to("radio")
            self.person.press("Down" if specific else "Up")
            self.specific = specific
            self.app.settle(5)

    def toggle_category(self, category):
        self._go_to(category)
        self.person.press("space")
        self.app.settle(5)


def drive(app, person, keyboard=None):
    """The window worked with the pointer where the tree reaches it, else by
    keyboard; KEYBOARD forces one or the other."""
    if keyboard is None:
        keyboard = not app.launcher.accessible
    return (KeyboardWindow if keyboard else PointerWindow)(app, person)
