#!/usr/bin/python3
"""Starts the built program under a real window manager, openbox, on its own X
server and checks what a desktop user sees of it. One case per run:
  window     the framed window centred on the screen, its title, no way to
             maximise or resize it, minimise and restore, a name generated;
  error-box  no names file: the error box modal to the window and centred
             on it, and the window taking no input while the box is open;
             after the window is dragged elsewhere, the next box centred on
             it there;
  high-dpi   at QT_SCALE_FACTOR=2: a client area of 1054 x 1188 device
             pixels, its frame centred on the screen.

    window_manager.py CASE PROGRAM MAKE_NAMES_FILE
"""

import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import (Checks, NativeProgram, Person, Session, WorkFolder,  # noqa: E402
                     centring_slack, drive, fail, is_centred, wait_until)
from harness.names_file import SCHEMA  # noqa: E402

FIXTURE = SCHEMA + """
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'Visser');"""

ICONIC_STATE = 3
ADD, REMOVE = 1, 0
FROM_PAGER = 2


def frame_edges(display, window):
    """The frame the window manager drew around WINDOW, as the root
    coordinates of its outer edges (right and bottom one past the last
    pixel)."""
    x, y, width, height = display.geometry(window)
    extents = display.numbers_property(window, "_NET_FRAME_EXTENTS")
    if not extents or len(extents) != 4:
        fail(f"no _NET_FRAME_EXTENTS on {window:#x}: {extents}")
    left, right, top, bottom = extents
    return x - left, y - top, x + width + right, y + height + bottom


def client_size(display, window):
    _, _, width, height = display.geometry(window)
    return f"{width}x{height}"


def states(display, window):
    return display.atoms_property(window, "_NET_WM_STATE")


def wm_state(display, window):
    found = display.numbers_property(window, "WM_STATE")
    return found[0] if found else None


def active_window(display):
    found = display.numbers_property(display.root, "_NET_ACTIVE_WINDOW")
    return found[0] if found else None


def eventually(probe, seconds=3):
    return bool(wait_until(probe, seconds))


def check_frame_centred_on_screen(checks, display, window, scale=1):
    left, top, right, bottom = frame_edges(display, window)
    width, height = display.screen_size()
    print(f"frame margins on the {width}x{height} screen: left {left}, right {width - right},"
          f" top {top}, bottom {height - bottom}")
    slack = centring_slack(scale)
    checks.check(f"the frame's left and right margins differ by at most {slack} px",
                 is_centred(left, right - left, width, scale))
    checks.check(f"the frame's top and bottom margins differ by at most {slack} px",
                 is_centred(top, bottom - top, height, scale))


class Desktop:
    """The case's desktop, with the program started on it."""

    def __init__(self, session, program, folder, environment=None):
        self.session = session
        self.display = session.display
        self.app = session.run(NativeProgram(program, environment=environment), folder)
        self.window = self.app.main_window()
        self.person = Person(self.display)


# ---- the main window --------------------------------------------------------------

def resize_tries(checks, desktop):
    display, window, person = desktop.display, desktop.window, desktop.person
    left, top, right, bottom = frame_edges(display, window)
    x, y, width, height = display.geometry(window)

    def atom(name):
        return display.atom(name)

    def drag_corner():
        # openbox resizes from the corner nearest the pointer.
        person.drag((x + width * 9 // 10, y + height * 9 // 10),
                    (right + 150, bottom + 120), button=3, holding=("alt",))

    tries = [
        ("a configure request for 800 x 700", lambda: display.resize(window, 800, 700)),
        ("a _NET_MOVERESIZE_WINDOW request for 800 x 700",
         lambda: display.ask_window_manager(window, "_NET_MOVERESIZE_WINDOW",
                                            [(1 << 10) | (1 << 11), 0, 0, 800, 700])),
        ("a _NET_WM_STATE request to maximise",
         lambda: display.ask_window_manager(window, "_NET_WM_STATE",
                                            [ADD, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                             atom("_NET_WM_STATE_MAXIMIZED_HORZ"), FROM_PAGER])),
        ("a double click on the title bar",
         lambda: person.click(((left + right) // 2, (top + y) // 2), count=2)),
        ("dragging the bottom-right corner with Alt and the right button", drag_corner),
        ("dragging the bottom edge with the left button",
         lambda: person.drag(((left + right) // 2, bottom - 1), ((left + right) // 2,
                                                                 bottom + 149))),
        ("a request for fullscreen",
         lambda: display.ask_window_manager(window, "_NET_WM_STATE",
                                            [ADD, atom("_NET_WM_STATE_FULLSCREEN"), 0,
                                             FROM_PAGER])),
    ]
    # Each way a user or another program may ask the window manager for
    # another size; the window keeps its own after each.
    for what, ask in tries:
        ask()
        time.sleep(0.4)
        checks.check(f"{what} leaves the client area 527 x 594",
                     client_size(display, window) == "527x594", client_size(display, window))
        checks.check(f"{what} leaves it unmaximised",
                     not any("MAXIMIZED" in s for s in states(display, window)),
                     states(display, window))
    display.ask_window_manager(window, "_NET_WM_STATE",
                               [REMOVE, atom("_NET_WM_STATE_FULLSCREEN"), 0, FROM_PAGER])
    time.sleep(0.3)


def check_window(checks, session, program, folders):
    desktop = Desktop(session, program, folders["names"])
    display, window = desktop.display, desktop.window
    # Where the frame is the moment the window is first seen.
    first_seen = frame_edges(display, window)
    time.sleep(0.3)
    checks.check("the window stays where it first appeared (it does not jump once shown)",
                 frame_edges(display, window) == first_seen)
    extents = display.numbers_property(window, "_NET_FRAME_EXTENTS") or []
    checks.check("the window is framed by the window manager",
                 len(extents) == 4 and extents[2] > 0, extents)
    check_frame_centred_on_screen(checks, display, window)
    checks.check("the title is Quillbrook",
                 display.text_property(window, "_NET_WM_NAME") == "Quillbrook")
    checks.check("the client area is 527 x 594", client_size(display, window) == "527x594")

    actions = display.atoms_property(window, "_NET_WM_ALLOWED_ACTIONS")
    print("_NET_WM_ALLOWED_ACTIONS:", " ".join(actions))
    for action in ("MINIMIZE", "CLOSE", "MOVE"):
        checks.check(f"the window manager offers {action}", f"_NET_WM_ACTION_{action}" in actions)
    for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        checks.check(f"the window manager offers no {action}",
                     f"_NET_WM_ACTION_{action}" not in actions)

    before = frame_edges(display, window)
    resize_tries(checks, desktop)

    # As a taskbar asks it: iconify, then activate.
    display.ask_window_manager(window, "WM_CHANGE_STATE", [ICONIC_STATE])
    checks.check("minimising hides the window (_NET_WM_STATE_HIDDEN)",
                 eventually(lambda: "_NET_WM_STATE_HIDDEN" in states(display, window)))
    checks.check("minimising iconifies the window (WM_STATE Iconic)",
                 eventually(lambda: wm_state(display, window) == ICONIC_STATE))
    display.ask_window_manager(window, "_NET_ACTIVE_WINDOW", [FROM_PAGER, 0, 0])
    checks.check("restoring shows it again (WM_STATE Normal)",
                 eventually(lambda: wm_state(display, window) == 1))
    checks.check("restoring clears _NET_WM_STATE_HIDDEN",
                 eventually(lambda: "_NET_WM_STATE_HIDDEN" not in states(display, window)))
    # openbox animates the frame back from where it iconified it.
    eventually(lambda: (frame_edges(display, window), client_size(display, window))
               == (before, "527x594"))
    after = (frame_edges(display, window), client_size(display, window))
    checks.check(f"after all that the frame is where it was ({before}), 527 x 594 inside"
                 f" ({after})", after == (before, "527x594"))

    window_user = drive(desktop.app, desktop.person)
    desktop.app.settle()
    window_user.generate()
    desktop.app.settle()
    shown = window_user.copy_name()
    checks.check("a name is generated and copied under the window manager",
                 shown == "Maarten Visser", repr(shown))
    checks.check("the program still runs", desktop.app.running())


# ---- the error box ------------------------------------------------------------------

def check_error_box(checks, session, program, folders):
    # No names file: the first tick fails to open it and shows the box.
    desktop = Desktop(session, program, folders["empty"])
    display, window, app, person = desktop.display, desktop.window, desktop.app, desktop.person
    if not app.wait_for_boxes(1):
        fail(f"no error box appeared: {app.log_text()}")
    time.sleep(0.3)
    box = app.boxes()[0]

    checks.check("the box is transient for the main window",
                 display.numbers_property(box, "WM_TRANSIENT_FOR") == [window])
    checks.check("the box is modal (_NET_WM_STATE_MODAL)",
                 "_NET_WM_STATE_MODAL" in states(display, box))
    checks.check("the box is the active window", active_window(display) == box)

    bl, bt, br, bb = frame_edges(display, box)
    wl, wt, wr, wb = frame_edges(display, window)
    print(f"box frame {bl},{bt}-{br},{bb}; window frame {wl},{wt}-{wr},{wb}")
    checks.check("the box is centred across the window",
                 is_centred(bl - wl, br - bl, wr - wl))
    checks.check("the box is centred down the window",
                 is_centred(bt - wt, bb - bt, wb - wt))

    # While the box is open, a click on "Generate Name" and keys typed at the
    # window must not reach it: either would arm the timer, whose tick would
    # try to open the names file again and raise a second box.
    generate = app.tree().control("push button", "Generate Name").point()
    person.click(generate)
    time.sleep(0.6)
    checks.check("a click on Generate Name while the box is open raises no second box",
                 len(app.boxes()) == 1)
    checks.check("the box stays open and active after that click", active_window(display) == box)

    # From the first control, three Tabs reach "Generate Name" and Space
    # presses it. Qt hands the keys to the box, whose OK button takes the
    # Space and closes it; the window itself does nothing.
    person.focus(window)
    person.press("Tab", "Tab", "Tab", "space")
    app.wait_for_boxes(0)
    time.sleep(0.6)
    checks.check("keys typed at the window while the box is open reach the box, not the window",
                 len(app.boxes()) == 0)
    checks.check("the program still runs", app.running())

    # The same input once the box is closed does reach the window: proof that
    # the checks above could see it.
    person.focus(window)
    person.press("Tab", "Tab", "Tab", "space")
    checks.check("with no box open, the same keys at the window do press Generate Name"
                 " (a new box)", app.wait_for_boxes(1))
    person.press("Return")
    if not app.wait_for_boxes(0):
        fail("Return did not close the box")
    person.click(generate)
    checks.check("with no box open, the same click does press Generate Name (a new box)",
                 app.wait_for_boxes(1))

    # The user drags the window by its title bar elsewhere; the next box is
    # centred where the window now is, not where it was first shown.
    person.press("Return")
    if not app.wait_for_boxes(0):
        fail("Return did not close the second box")
    left, top, right, _ = frame_edges(display, window)
    title_height = display.numbers_property(window, "_NET_FRAME_EXTENTS")[2]
    grip = ((left + right) // 2, top + title_height // 2)
    person.drag(grip, (grip[0] - 400, grip[1] - 250))
    moved = wait_until(lambda: frame_edges(display, window)[:2] == (left - 400, top - 250), 5)
    checks.check("a drag of the title bar moves the window 400 px left and 250 px up", moved,
                 f"frame now at {frame_edges(display, window)[:2]}, was at {(left, top)}")
    person.click(app.tree().control("push button", "Generate Name").point())
    if not app.wait_for_boxes(1):
        fail(f"no box after the window was moved: {app.log_text()}")
    time.sleep(0.3)
    bl, bt, br, bb = frame_edges(display, app.boxes()[0])
    wl, wt, wr, wb = frame_edges(display, window)
    print(f"after the move: box frame {bl},{bt}-{br},{bb}; window frame {wl},{wt}-{wr},{wb}")
    checks.check("after the move the box is centred on the window",
                 is_centred(bl - wl, br - bl, wr - wl) and is_centred(bt - wt, bb - bt, wb - wt))


# ---- high DPI --------------------------------------------------------------------------

def check_high_dpi(checks, session, program, folders):
    desktop = Desktop(session, program, folders["names"], {"QT_SCALE_FACTOR": "2"})
    display, window = desktop.display, desktop.window
    time.sleep(0.3)
    checks.check("at scale factor 2 the client area is 1054 x 1188 device pixels",
                 client_size(display, window) == "1054x1188", client_size(display, window))
    # The program places its window in whole pixels of its own, two device
    # pixels each: a frame of 1056 device pixels on 2560 cannot sit exactly
    # in the middle.
    check_frame_centred_on_screen(checks, display, window, scale=2)
    user = drive(desktop.app, desktop.person)
    desktop.app.settle()
    user.generate()
    desktop.app.settle()
    shown = user.copy_name()
    checks.check("a name is generated and copied at scale factor 2", shown == "Maarten Visser",
                 repr(shown))


CASES = {
    "window": (check_window, "1600x1200"),
    "error-box": (check_error_box, "1600x1200"),
    "high-dpi": (check_high_dpi, "2560x1600"),
}


def main():
    if sys.argv[1:] == ["--list-groups"]:  # for the build, which makes one test of each
        print("\n".join(CASES))
        return
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        sys.exit(f"usage: window_manager.py {'|'.join(CASES)} PROGRAM MAKE_NAMES_FILE")
    case, program, maker = sys.argv[1], str(Path(sys.argv[2]).resolve()), sys.argv[3]
    run, screen = CASES[case]
    checks = Checks()
    with WorkFolder("window-manager-") as work, \
            Session(work / "desktop", screen=screen, window_manager=True) as session:
        folders = {"names": work / "names", "empty": work / "empty"}
        for folder in folders.values():
            folder.mkdir()
        subprocess.run([maker, str(folders["names"] / "DurizeDodur.sqlite"), FIXTURE],
                       check=True)
        run(checks, session, program, folders)
    checks.finish(f"window manager case {case} checked")


if __name__ == "__main__":
    main()
