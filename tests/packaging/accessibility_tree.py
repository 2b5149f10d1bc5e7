#!/usr/bin/python3
"""Reads Quillbrook's window through AT-SPI, as a screen reader sees it.

Starts the program on a private desktop with the accessibility bus, the names
database in its working folder; finds it in the tree, prints its tree,
checks that each control has its name and role (the lists and the name box
named through their labels), then works the window through AT-SPI actions
alone and reads each shown name back through the Text interface. Last, the
program still runs and the database is unchanged.

    accessibility_tree.py PROGRAM DATABASE MAKER_URL
"""

import shutil
import sqlite3
import sys
import time
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import Checks, NativeProgram, Session, WorkFolder  # noqa: E402
from harness.tree import descendants, labels_of  # noqa: E402

CATEGORIES = sorted([
    "American", "Arabic", "Australian", "Brazilian", "Chechen", "Chinese", "Croatian", "Czech",
    "Danish", "Dutch", "English", "Eritrean", "Finnish", "French", "German", "Greenlandish",
    "Hispanic", "Hungarian", "Icelandic", "Italian", "Japanese", "Norwegian", "Persian",
    "Polish", "Russian", "Scottish", "Slovenian", "Swedish", "Vietnamese", "Welsh",
])

def wait_for(what, probe, timeout=20.0):
    """Polls probe until it returns something true; the tree fills in lazily."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except Exception:  # the object went away or is not exported yet
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: timed out waiting for {what}")
        time.sleep(0.1)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def do_action(accessible, name):
    action = accessible.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if name not in names:
        sys.exit(f"FAIL: {accessible.getRoleName()} '{accessible.name}' offers {names}, not {name}")
    action.doAction(names.index(name))


def shown_text(text_box):
    text = text_box.queryText()
    return text.getText(0, text.characterCount)


def print_tree(accessible, depth=0):
    labels = labels_of(accessible)
    labelled = f"  labelled by {labels}" if labels else ""
    print(f"{'  ' * depth}{accessible.getRoleName()} '{accessible.name}'{labelled}")
    for child in accessible:
        if child is not None:
            print_tree(child, depth + 1)


def check_window(application, window, database, maker_url):
    """Every check of the tree and of working the window through it; the
    number of failed checks."""
    import pyatspi  # bound to the session's accessibility bus by now

    checks = Checks()
    check = checks.check
    names = sqlite3.connect(f"file:{database}?mode=ro&immutable=1", uri=True)

    def is_name(shown, category=None):
        query = ("SELECT COUNT(*) FROM RNames WHERE GENDER = 'male'"
                 " AND GivenName || ' ' || Surname = ?")
        parameters = [shown]
        if category is not None:
            query += " AND NAME_SET = ?"
            parameters.append(category)
        return names.execute(query, parameters).fetchone()[0] > 0

    print(f"application '{application.name}', window '{window.name}':")
    print_tree(window)

    controls = list(descendants(window))

    def only(role_name, what, accepts):
        role = getattr(pyatspi, "ROLE_" + role_name.upper().replace(" ", "_"))
        found = [a for a in controls if a.getRole() == role and accepts(a)]
        check(f"one {role_name} {what}", len(found) == 1,
              f"found {[(a.name, labels_of(a)) for a in found]}")
        return found[0] if len(found) == 1 else None

    shape = only("combo box", "labelled 'Specify given names:', showing its item",
                 lambda a: labels_of(a) == ["Specify given names:"]
                 and a.name == "First Name and Last Name")
    gender = only("combo box", "labelled 'Specify gender:', showing its item",
                  lambda a: labels_of(a) == ["Specify gender:"] and a.name == "Male")
    for combo, items in ((shape, ["First Name", "Last Name", "First Name and Last Name",
                                  "First Name, Middle Initial and Last Name"]),
                         (gender, ["Male", "Female", "Either"])):
        if combo is not None:
            listed = [a.name for a in descendants(combo) if a.getRole() == pyatspi.ROLE_LIST_ITEM]
            check(f"the list '{labels_of(combo)[0]}' offers {items}", listed == items, str(listed))
    all_categories = only("radio button", "'All Categories'",
                          lambda a: a.name == "All Categories")
    specific = only("radio button", "'Specific Categories:'",
                    lambda a: a.name == "Specific Categories:")
    button = only("push button", "'Generate Name'", lambda a: a.name == "Generate Name")
    text_box = only("text", "'Random Name:', labelled by its label",
                    lambda a: a.name == "Random Name:" and labels_of(a) == ["Random Name:"])
    host = urllib.parse.urlsplit(maker_url).hostname
    only("label", f"link '{host}'", lambda a: a.name == host)

    boxes = [a for a in controls if a.getRole() == pyatspi.ROLE_CHECK_BOX]
    check("the 30 category boxes are named by their captions",
          sorted(a.name for a in boxes) == CATEGORIES, str([a.name for a in boxes]))
    panels = {a.parent.name for a in boxes}
    check("the category boxes sit in a group named 'Categories'", panels == {"Categories"},
          str(panels))

    # A list's drop-down stays hidden until it is opened; the list itself is
    # what the focus reaches.
    unnamed = [a.getRoleName() for a in controls
               if has_state(a, pyatspi.STATE_FOCUSABLE) and has_state(a, pyatspi.STATE_SHOWING)
               and not a.name.strip()]
    check("every control on screen that takes the focus has a name", not unnamed, str(unnamed))
    if text_box is not None:
        check("the name box is read-only", has_state(text_box, pyatspi.STATE_READ_ONLY))
        check("the name box is empty at start", shown_text(text_box) == "",
              repr(shown_text(text_box)))
    if all_categories is not None:
        check("'All Categories' is checked at start",
              has_state(all_categories, pyatspi.STATE_CHECKED))
    check("the category boxes are not sensitive while All Categories is chosen",
          not any(has_state(a, pyatspi.STATE_SENSITIVE) for a in boxes))
    if None in (button, text_box, specific):
        print("FAIL: cannot work the window without its button, name box and radio button",
              file=sys.stderr)
        return checks.failures + 1

    # The first tick after the window is shown only opens the database, so a
    # press that comes before it shows nothing yet: press again.
    def press_until(accepts):
        for _ in range(30):
            do_action(button, "Press")
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline:
                shown = shown_text(text_box)
                if accepts(shown):
                    return shown
                time.sleep(0.05)
        return shown_text(text_box)

    shown = press_until(lambda text: text != "")
    check(f"after 'Generate Name' the name box reads '{shown}', a male name of the database",
          is_name(shown), repr(shown))

    do_action(specific, "Toggle")
    wait_for("'Specific Categories:' to be checked and the boxes sensitive",
             lambda: has_state(specific, pyatspi.STATE_CHECKED)
             and all(has_state(a, pyatspi.STATE_SENSITIVE) for a in boxes), timeout=5)
    # One category at a time, each with names of its own, so that every
    # reading shows a generation that came after the change.
    previous = None
    for category in ("Dutch", "Welsh", "Japanese"):
        for box, checked in ((previous, False), (category, True)):
            if box is None:
                continue
            accessible = next(a for a in boxes if a.name == box)
            if has_state(accessible, pyatspi.STATE_CHECKED) != checked:
                do_action(accessible, "Toggle")
            wait_for(f"'{box}' to be {'checked' if checked else 'unchecked'}",
                     lambda: has_state(accessible, pyatspi.STATE_CHECKED) == checked, timeout=5)
        shown = press_until(lambda text: is_name(text, category))
        check(f"with only {category} checked the name box reads '{shown}', a {category} male name",
              is_name(shown, category), repr(shown))
        previous = category

    return checks.failures


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: accessibility_tree.py PROGRAM DATABASE MAKER_URL")
    program, database, maker_url = Path(sys.argv[1]).resolve(), Path(sys.argv[2]), sys.argv[3]
    with WorkFolder("accessibility-") as work, Session(work / "desktop") as session:
        data = work / "data"
        data.mkdir()
        shutil.copy(database, data / "DurizeDodur.sqlite")
        app = session.run(NativeProgram(program, environment={"QT_ACCESSIBILITY": "1"}), data)
        window = app.tree().accessible
        # The tree fills in after the window appears.
        wait_for("the 30 category boxes in the tree",
                 lambda: sum(a.getRoleName() == "check box" for a in descendants(window)) == 30)
        failures = check_window(window.getApplication(), window, data / "DurizeDodur.sqlite",
                                maker_url)
        if not app.running():
            sys.exit(f"FAIL: the program ended: {app.log_text()}")
        if (data / "DurizeDodur.sqlite").read_bytes() != database.read_bytes():
            sys.exit("FAIL: the names database was changed")
    if failures:
        sys.exit(f"{failures} check(s) failed")
    print("the window reads as it should through AT-SPI")


if __name__ == "__main__":
    main()
