#!/usr/bin/python3
"""Reads Quillbrook's window through AT-SPI, as a screen reader sees it.

Finds the running application, prints its tree, checks that each control has
its name and role (the lists and the name box named through their labels),
then works the window through AT-SPI actions and reads each shown name back
through the Text interface.

    accessibility_tree.py DATABASE MAKER_URL
"""

import sqlite3
import sys
import time
import urllib.parse

import pyatspi

CATEGORIES = sorted([
    "American", "Arabic", "Australian", "Brazilian", "Chechen", "Chinese", "Croatian", "Czech",
    "Danish", "Dutch", "English", "Eritrean", "Finnish", "French", "German", "Greenlandish",
    "Hispanic", "Hungarian", "Icelandic", "Italian", "Japanese", "Norwegian", "Persian",
    "Polish", "Russian", "Scottish", "Slovenian", "Swedish", "Vietnamese", "Welsh",
])

ROLE_NAMES = {
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_LABEL: "label",
}

failures = 0


def check(what, condition, detail=""):
    global failures
    if condition:
        print(f"ok: {what}")
    else:
        failures += 1
        print(f"FAIL: {what}{': ' + detail if detail else ''}", file=sys.stderr)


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


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def labels_of(accessible):
    return [
        relation.getTarget(index).name
        for relation in accessible.getRelationSet()
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
        for index in range(relation.getNTargets())
    ]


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


def find_window():
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name.lower() != "quillbrook":
            continue
        for window in application:
            if window is not None and window.name == "Quillbrook":
                boxes = [a for a in descendants(window) if a.getRole() == pyatspi.ROLE_CHECK_BOX]
                if len(boxes) == len(CATEGORIES):
                    return application, window
    return None


def print_tree(accessible, depth=0):
    labels = labels_of(accessible)
    labelled = f"  labelled by {labels}" if labels else ""
    print(f"{'  ' * depth}{accessible.getRoleName()} '{accessible.name}'{labelled}")
    for child in accessible:
        if child is not None:
            print_tree(child, depth + 1)


def main():
    database, maker_url = sys.argv[1], sys.argv[2]
    names = sqlite3.connect(f"file:{database}?mode=ro&immutable=1", uri=True)

    def is_name(shown, category=None):
        query = ("SELECT COUNT(*) FROM RNames WHERE GENDER = 'male'"
                 " AND GivenName || ' ' || Surname = ?")
        parameters = [shown]
        if category is not None:
            query += " AND NAME_SET = ?"
            parameters.append(category)
        return names.execute(query, parameters).fetchone()[0] > 0

    application, window = wait_for("the Quillbrook window in the AT-SPI tree", find_window)
    print(f"application '{application.name}', window '{window.name}':")
    print_tree(window)

    controls = list(descendants(window))

    def only(role, what, accepts):
        found = [a for a in controls if a.getRole() == role and accepts(a)]
        check(f"one {ROLE_NAMES[role]} {what}", len(found) == 1,
              f"found {[(a.name, labels_of(a)) for a in found]}")
        return found[0] if len(found) == 1 else None

    shape = only(pyatspi.ROLE_COMBO_BOX, "labelled 'Specify given names:', showing its item",
                 lambda a: labels_of(a) == ["Specify given names:"]
                 and a.name == "First Name and Last Name")
    gender = only(pyatspi.ROLE_COMBO_BOX, "labelled 'Specify gender:', showing its item",
                  lambda a: labels_of(a) == ["Specify gender:"] and a.name == "Male")
    for combo, items in ((shape, ["First Name", "Last Name", "First Name and Last Name",
                                  "First Name, Middle Initial and Last Name"]),
                         (gender, ["Male", "Female", "Either"])):
        if combo is not None:
            listed = [a.name for a in descendants(combo) if a.getRole() == pyatspi.ROLE_LIST_ITEM]
            check(f"the list '{labels_of(combo)[0]}' offers {items}", listed == items, str(listed))
    all_categories = only(pyatspi.ROLE_RADIO_BUTTON, "'All Categories'",
                          lambda a: a.name == "All Categories")
    specific = only(pyatspi.ROLE_RADIO_BUTTON, "'Specific Categories:'",
                    lambda a: a.name == "Specific Categories:")
    button = only(pyatspi.ROLE_PUSH_BUTTON, "'Generate Name'", lambda a: a.name == "Generate Name")
    text_box = only(pyatspi.ROLE_TEXT, "'Random Name:', labelled by its label",
                    lambda a: a.name == "Random Name:" and labels_of(a) == ["Random Name:"])
    host = urllib.parse.urlsplit(maker_url).hostname
    only(pyatspi.ROLE_LABEL, f"link '{host}'", lambda a: a.name == host)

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
        sys.exit("FAIL: cannot work the window without its button, name box and radio button")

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

    if failures:
        sys.exit(f"{failures} check(s) failed")
    print("the window reads as it should through AT-SPI")


main()
