#!/usr/bin/python3
"""The names files made to hurt the program, as plain rows: what each case
is, which group it runs in, and what the window shows at start and after
each of two clicks. The window's runner (tests/app/hostile_names_files.py,
natively and under Wine) and the command's (tests/cli/test_quillbrook_names.py)
read the same rows.

Every step a row names is a function of hostile_makers.py, found by its
name: `make` (the case's own name unless given) is make_<make>; `ready`,
`between`, `after`, `program`, `check` and `end` are the functions of those
names. An expectation is "box:TEXT" for an error box, "name:TEXT" for the
name box, or "nothing".

    hostile_cases.py --list-groups            the groups, one CTest test each
    hostile_cases.py --list-groups windows    the same under Wine: GROUP, or
                                              GROUP:CASE where a group runs case by case
"""

import signal
import sys
from dataclasses import dataclass, field
from typing import Optional

from harness import hostile_makers as makers
from harness.hostile_makers import LODZ, LONG_NAME, MARKUP_TABLE, NOTHING, box, message_of

OPEN_FAILED = "box:unable to open database file."
ANN = "name:Ann Lee"
LOCKED = "box:database is locked."
INTERRUPTED = "box:interrupted."
MALFORMED = "box:database disk image is malformed."
NOT_A_DATABASE = "box:file is not a database."
NO_RNAMES = "box:no such table: RNames."
TOO_BIG = "box:string or blob too big."
OUT_OF_MEMORY = "box:out of memory."
READ_ONLY_REPAIR = ("box:the names file needs repairing before it can be read, but it or its"
                    " folder is read-only.")
MARKUP_NAMES = 'name:<b>Ann</b> <a href="file:///etc/passwd">B</a> <img src="pipe">'
MESSAGE_OF_1000 = message_of(1000)
MESSAGE_OF_1001 = message_of(1001)
TOO_DEEP = ("box:malformed database schema (RNames) - Expression tree is too large"
            " (maximum depth 200)")
TOO_MANY_TERMS = "box:malformed database schema (RNames) - too many terms in compound SELECT."

# Why a row is no case for the command, which opens, reads and ends.
LEFT_OPEN = ("a file replaced or deleted under a window left open: a run has nothing to replace"
             " it under")
NO_QT = "Qt's plugins: the command loads no Qt"
RACE = "a race, which one run may win or lose: it has a test of its own"
ITS_OWN_ROW = "the endless view meets the command's own bounds: its row is in COMMAND_CASES"


@dataclass
class Case:
    name: str
    group: str
    start: str
    first: str
    second: str
    make: Optional[str] = None               # make_<make> fills the folder; the name unless given
    shape: Optional[int] = None              # item of "Specify given names:" chosen first
    user: Optional[str] = None               # run the program as this user (needs root)
    wait: float = 10                         # seconds a click may keep the program busy
    ready: Optional[str] = None              # (fixture) once the folder's state is taken,
    #                                          before the program starts
    between: Optional[str] = None            # (fixture, window) between the two clicks
    after: Optional[str] = None              # (fixture) -> problem or None, instead of the
    #                                          folder being compared with its state before
    program: Optional[str] = None            # (fixture, program) -> the program file to
    #                                          start instead
    check: Optional[str] = None              # (app, scale) -> problem or None, once the window
    #                                          is up
    end: Optional[str] = None                # (app) -> exit status, instead of closing
    status: int = 0                          # the exit status expected
    environment: dict = field(default_factory=dict)
    session: dict = field(default_factory=dict)  # a desktop of its own: screen, window_manager
    key: Optional[str] = None                # the key that presses "Generate Name", focused
    #                                          from the keyboard, instead of a click
    drawn: Optional[str] = None              # what the box after the first click draws
    also: tuple = ()                         # what else each of the three may show (a race)
    windows: bool = True                     # also a case for the Windows build under Wine
    windows_clicks: Optional[tuple] = None   # what the two clicks show there instead, where
    #                                          the Windows engine rightly differs
    linux: bool = True                       # also a case for the Linux build
    command: Optional[str] = None            # why it is no case for the command, if it is not

    def step(self, kind):
        """The function of hostile_makers.py this row names for KIND ("make",
        "ready", "between", "after", "program", "check" or "end"), or None."""
        if kind == "make":
            return getattr(makers, "make_" + (self.make or self.name))
        return getattr(makers, getattr(self, kind)) if getattr(self, kind) else None

    @property
    def scale(self):
        return float(self.environment.get("QT_SCALE_FACTOR", 1))


def screen(size, scale=None, window_manager=False):
    """A row that checks where the window lies on a screen of SIZE at SCALE,
    on a desktop of its own; the name box may lie below the screen's edge,
    so the keyboard reaches it."""
    name = f"screen_{size}" + (f"_scale_{scale}" if scale else "") + \
        ("_openbox" if window_manager else "")
    return Case(name, "screens", NOTHING, ANN, ANN, make="one_name", check="placed_on_screen",
                key="space", environment={"QT_SCALE_FACTOR": str(scale)} if scale else {},
                session={"screen": size, "window_manager": window_manager}, windows=False)


# Windows has no FIFOs or device files, and Wine runs as one user: those rows
# are windows=False.
CASES = [
    Case("missing", "files", OPEN_FAILED, OPEN_FAILED, OPEN_FAILED, after="empty_folder"),
    Case("empty", "files", NOTHING, NO_RNAMES, NO_RNAMES),
    Case("text", "files", NOTHING, NOT_A_DATABASE, NOT_A_DATABASE),
    Case("directory", "files", OPEN_FAILED, OPEN_FAILED, OPEN_FAILED),
    Case("fifo", "files", OPEN_FAILED, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("device", "files", OPEN_FAILED, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("truncated", "files", NOTHING, MALFORMED, MALFORMED),
    Case("corrupted", "files", NOTHING, MALFORMED, MALFORMED),
    Case("page_count", "files", NOTHING, MALFORMED, MALFORMED),
    Case("page_size", "files", NOTHING, NOT_A_DATABASE, NOT_A_DATABASE),
    Case("unreadable", "files", OPEN_FAILED, OPEN_FAILED, OPEN_FAILED, user="nobody",
         windows=False),
    Case("read_only", "files", NOTHING, ANN, ANN, user="nobody", windows=False),

    Case("no_table", "tables", NOTHING, NO_RNAMES, NO_RNAMES),
    Case("view", "tables", NOTHING, ANN, ANN),
    Case("unknown_function", "tables", NOTHING, box("no such function: shout."),
         box("no such function: shout.")),
    Case("fts5", "tables", NOTHING, ANN, ANN),
    Case("no_given_name", "tables", NOTHING, box("Field 'GivenName' not found."),
         box("Field 'GivenName' not found."), shape=0),
    Case("no_surname", "tables", NOTHING, box("Field 'Surname' not found."),
         box("Field 'Surname' not found."), shape=1),
    Case("no_names", "tables", NOTHING, box("Field 'GivenName' not found."),
         box("Field 'GivenName' not found.")),
    Case("no_middle_initial", "tables", NOTHING, box("Field 'MiddleInitial' not found."),
         box("Field 'MiddleInitial' not found."), shape=3),
    Case("no_gender", "tables", NOTHING, box("no such column: GENDER."),
         box("no such column: GENDER.")),
    Case("no_name_set", "tables", NOTHING, ANN, ANN),

    Case("numbers_and_blob", "values", NOTHING, "name:42 2.5 Jo", "name:42 2.5 Jo", shape=3),
    Case("nulls", "values", NOTHING, "name:  ", "name:  ", shape=3),
    Case("bad_utf8", "values", NOTHING, "name:A\ufffd(\ufffd Le\ufffd",
         "name:A\ufffd(\ufffd Le\ufffd"),
    Case("markup_names", "values", NOTHING, MARKUP_NAMES, MARKUP_NAMES, shape=3),
    Case("markup_message", "values", NOTHING, box(f"no such table: main.{MARKUP_TABLE}."),
         box(f"no such table: main.{MARKUP_TABLE}.")),
    Case("ten_megabytes", "values", NOTHING, TOO_BIG, TOO_BIG),
    Case("generated_column", "values", NOTHING, TOO_BIG, TOO_BIG),
    Case("long_message", "values", NOTHING, box(f"no such table: main.{LONG_NAME}."),
         box(f"no such table: main.{LONG_NAME}.")),

    Case("endless_view", "heavy", NOTHING, INTERRUPTED, INTERRUPTED, wait=20,
         command=ITS_OWN_ROW),
    Case("five_million", "heavy", NOTHING, ANN, ANN, wait=15),

    Case("fan_out", "bounds", NOTHING, OUT_OF_MEMORY, OUT_OF_MEMORY, wait=15),
    Case("fan_out_closed_meanwhile", "bounds", NOTHING, OUT_OF_MEMORY, OUT_OF_MEMORY,
         make="fan_out", wait=15, end="close_while_busy"),
    Case("many_views", "bounds", NOTHING, INTERRUPTED, INTERRUPTED, wait=20),
    Case("deep_expression", "bounds", NOTHING, TOO_DEEP, TOO_DEEP),
    Case("wide_compound", "bounds", NOTHING, TOO_MANY_TERMS, TOO_MANY_TERMS),
    Case("many_choices", "bounds", NOTHING, OUT_OF_MEMORY, OUT_OF_MEMORY),
    Case("view_over_pragma", "bounds", NOTHING,
         box('unsafe use of virtual table "pragma_table_info"'),
         box('unsafe use of virtual table "pragma_table_info"')),
    # The Windows build's SQLite 3.53 counts FTS5 as harmless in a view.
    Case("view_over_fts5", "bounds", NOTHING, box('unsafe use of virtual table "Indexed"'),
         box('unsafe use of virtual table "Indexed"'), windows_clicks=(ANN, ANN)),
    Case("fifo_journal", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED, windows=False),
    # Windows' engine takes an entry of no bytes, as a folder is, for no
    # journal at all, and never opens it.
    Case("folder_journal", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED,
         windows_clicks=(ANN, ANN)),
    Case("device_journal", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("fifo_wal", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("fifo_shm", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("device_shm", "bounds", NOTHING, OPEN_FAILED, OPEN_FAILED, windows=False),
    Case("super_journal", "bounds", NOTHING, OPEN_FAILED, ANN, after="letter_kept",
         windows=False),
    Case("long_path", "bounds", NOTHING, ANN, ANN, windows=False),
    Case("link", "bounds", NOTHING, ANN, ANN, windows=False),
    Case("imposter_library", "bounds", NOTHING, ANN, ANN, environment={"LD_LIBRARY_PATH": ":"},
         windows=False),
    # Qt's plugins come from the system's Qt alone: not from the working
    # folder on a relative plugin path, nor from beside the program.
    Case("plugins_on_relative_path", "bounds", NOTHING, ANN, ANN,
         environment={"QT_PLUGIN_PATH": ":.:plugins"}, windows=False, command=NO_QT),
    Case("platform_plugin_on_relative_path", "bounds", NOTHING, ANN, ANN,
         environment={"QT_QPA_PLATFORM_PLUGIN_PATH": "qpa"}, windows=False, command=NO_QT),
    Case("plugins_beside_program", "bounds", NOTHING, ANN, ANN, make="one_name",
         program="beside_plugins", windows=False, command=NO_QT),
    Case("non_ascii_message", "bounds", NOTHING, box(f"no such table: main.{LODZ}."),
         box(f"no such table: main.{LODZ}.")),
    # The box draws a message of up to 1,000 characters whole, and cuts a
    # longer one to 1,000 and "…"; a copy gives the whole message.
    Case("message_of_1000", "bounds", NOTHING, box(MESSAGE_OF_1000), box(MESSAGE_OF_1000),
         drawn=MESSAGE_OF_1000, windows=False),
    Case("message_of_1001", "bounds", NOTHING, box(MESSAGE_OF_1001), box(MESSAGE_OF_1001),
         drawn=MESSAGE_OF_1001[:1000] + "\u2026", windows=False),

    Case("return_key", "keys_and_signals", NOTHING, ANN, ANN, make="one_name", key="Return"),
    Case("keypad_enter", "keys_and_signals", NOTHING, ANN, ANN, make="one_name", key="KP_Enter"),
    Case("sigterm", "keys_and_signals", NOTHING, ANN, ANN, make="wal", end="end_sigterm",
         after="only_names_file", windows=False),
    Case("sigint", "keys_and_signals", NOTHING, ANN, ANN, make="wal", end="end_sigint",
         after="only_names_file", windows=False),
    Case("sighup", "keys_and_signals", NOTHING, ANN, ANN, make="wal", end="end_sighup",
         after="only_names_file", windows=False),
    Case("sigterm_while_busy", "keys_and_signals", NOTHING, INTERRUPTED, INTERRUPTED,
         make="endless_view", wait=20, end="end_sigterm_while_busy", windows=False,
         command=ITS_OWN_ROW),
    Case("sigterm_twice_while_busy", "keys_and_signals", NOTHING, ANN, ANN,
         make="endless_for_women", end="end_sigterm_twice_while_busy", status=-signal.SIGTERM,
         windows=False),
    Case("pinged_while_busy", "keys_and_signals", NOTHING, ANN, ANN, make="endless_for_women",
         end="answers_pings_while_busy", session={"window_manager": True}, windows=False),

    screen("640x480"), screen("640x480", window_manager=True),
    screen("800x600"), screen("800x600", window_manager=True),
    screen("1024x768", 1.5), screen("1024x768", 1.5, window_manager=True),
    screen("1920x1080", 3), screen("1920x1080", 3, window_manager=True),
    # Fractional scales under a window manager, whose frame is whole device
    # pixels and so a fraction of the program's own pixels: openbox draws 1 px
    # at the left and 20 px at the top, which round down at 1.75 (20 / 1.75 =
    # 11.43) and at 2.5 (1 / 2.5 = 0.4), so that a frame placed by rounding
    # alone would start at -1 on the screen.
    screen("640x480", 1.25, window_manager=True), screen("800x600", 1.75, window_manager=True),
    screen("640x480", 2.5, window_manager=True),
    Case("work_area_beside_panels", "screens", NOTHING, ANN, ANN,
         make="one_name_beside_panels", check="placed_on_work_area", key="space",
         session={"screen": "1024x640"}, windows=False),

    Case("locked", "changes", NOTHING, LOCKED, ANN, between="wait_for_holder"),
    Case("replaced", "changes", NOTHING, ANN, "name:Ann", between="replace_file",
         after="replaced_folder", command=LEFT_OPEN),
    Case("deleted", "changes", NOTHING, ANN, "name:Ann", between="delete_file",
         after="empty_folder", command=LEFT_OPEN),
    Case("wal_mode", "changes", NOTHING, ANN, ANN),
    Case("wal", "changes", NOTHING, ANN, ANN, after="only_names_file"),
    Case("hot_journal", "changes", NOTHING, ANN, ANN, after="rolled_back_folder"),
    # Where the open at start failed, a click only opens the file; the next
    # one reads.
    Case("leased", "changes", LOCKED, LOCKED, NOTHING, make="one_name", ready="take_lease",
         between="wait_for_holder", windows=False),
    Case("held_unshared", "changes", LOCKED, LOCKED, NOTHING, make="one_name",
         ready="hold_unshared", between="wait_for_holder", linux=False),
    Case("fifo_swapped", "changes", NOTHING, ANN, ANN, make="fifo_beside",
         also=(OPEN_FAILED, NOTHING), ready="start_swapping", wait=3, after="swapped_back",
         windows=False, command=RACE),
    # WAL-mode files beside which the engine may not make, use or remove its
    # -wal and -shm: the folder is left as it was.
    Case("wal_mode_read_only", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("wal_read_only", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("wal_mode_read_only_folder", "changes", NOTHING, ANN, ANN, user="nobody",
         windows=False),
    Case("wal_read_only_folder", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("wal_mode_shm_of_root", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("wal_mode_shm_of_root_unreadable", "changes", NOTHING, ANN, ANN, user="nobody",
         windows=False),
    Case("wal_shm_of_root", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("wal_mode_shm_link", "changes", NOTHING, ANN, ANN, user="nobody", windows=False),
    Case("hot_journal_read_only", "changes", NOTHING, READ_ONLY_REPAIR, READ_ONLY_REPAIR,
         user="nobody", windows=False),
]


@dataclass
class CommandCase:
    """Where the command differs from the window, or goes further: the case
    (a window's row of that name, or a case of the command's own, made by
    make_<make>), its arguments, and what it shows, as the window's rows
    write it."""
    name: str
    args: list
    shown: str
    make: Optional[str] = None
    heavy: bool = False                      # time and memory figures that a sanitized
    #                                          build does not keep
    seconds: Optional[tuple] = None          # the run's time, from and to
    output: Optional[str] = None             # "discarded": standard output goes nowhere
    or_after_10_s: Optional[str] = None      # what it may say instead past 10 s

    def step(self, kind):
        return getattr(makers, "make_" + (self.make or self.name)) if kind == "make" else None


BOUND = "the names for these choices take more than 256 MB."
ONE_RECORD = ("name:given_name,middle_initial,surname,gender,category,name\r\n"
              "Ann,B,Lee,male,Dutch,Ann Lee\r")

COMMAND_CASES = [
    # The window keeps one row and is interrupted after 10 s; this program
    # keeps every row, and its own bound on them ends it sooner, unless the
    # machine is so busy that the time bound comes first.
    CommandCase("endless_view", [], box(BOUND), or_after_10_s="interrupted."),
    CommandCase("no_middle_initial", ["--format", "csv"], box("Field 'MiddleInitial' not found.")),
    CommandCase("no_name_set", ["-c", "American"], box("no such column: NAME_SET.")),
    CommandCase("no_name_set", ["--format", "jsonl"], box("Field 'NAME_SET' not found.")),
    CommandCase("five_million", ["--unique", "-n", "2"],
                box("the names file holds only 1 different names for these choices, not 2.")),
    CommandCase("five_million", ["--format", "csv"], ONE_RECORD),
    # An endless view that never yields a row meets the time bound.
    CommandCase("endless_search", [], INTERRUPTED, seconds=(9.5, 20)),
    # The bounds of the whole run, time and memory, after the statement too:
    # each case far past the one it meets and far from the other.
    # 40,000,000 rows of one name need 160 MB for the rows and 320 MB to sort
    # them: refused after a fifth of the rows.
    CommandCase("forty_million_rows", ["--shape", "given"], box(BOUND), heavy=True,
                seconds=(0, 11)),
    CommandCase("forty_million_rows", ["--shape", "given", "--unique"], box(BOUND), heavy=True,
                seconds=(0, 11)),
    # 7,500,000 rows as records: 150 MB of rows while the statement runs,
    # beside the room kept for the engine, and 60 MB more to sort them once
    # the engine has given its room back.
    CommandCase("seven_and_a_half_million_rows", ["--format", "csv"], ONE_RECORD, heavy=True,
                seconds=(0, 11)),
    # 250 distinct values of 999,993 bytes: 250 MB of text alone.
    CommandCase("long_distinct_values", ["--shape", "given"], box(BOUND), heavy=True,
                seconds=(0, 11)),
    # One name of 999,990 bytes in 75,000 rows: --unique joins it once, not
    # once a row. The engine alone takes about 2.5 s to hand them over, a
    # quarter of the bound; joined once a row they took 13 s.
    CommandCase("one_long_name_in_many_rows", ["--shape", "given", "--unique", "-n", "1"],
                "name:" + "a" * 999_990, heavy=True, seconds=(0, 11)),
    # Ten million copies of it would take 10 TB and a quarter of an hour:
    # stopped at 11 s and 1 us a name asked for, 21 s. What was written by
    # then stays written.
    CommandCase("one_long_name_in_many_rows", ["--shape", "given", "-n", "10000000"],
                INTERRUPTED, make="one_long_name", heavy=True, seconds=(20.9, 26),
                output="discarded"),
]

# Groups whose cases each take long under Wine (a 10 s bound, twice, on the
# slower Windows program): each case runs as a test of its own, side by side.
CASE_BY_CASE_UNDER_WINE = {"heavy", "bounds"}


def groups():
    """The groups in the order of their first rows."""
    return list(dict.fromkeys(case.group for case in CASES))


def for_linux(group):
    return [case for case in CASES if case.group == group and case.linux]


def for_windows(group):
    """GROUP's rows for the Windows build, with the clicks it shows there."""
    return [Case(**{**vars(case), "first": case.windows_clicks[0],
                    "second": case.windows_clicks[1]}) if case.windows_clicks else case
            for case in CASES if case.group == group and case.windows]


def windows_parts():
    """What the Windows build makes one test of each: GROUP, or GROUP:CASE for
    the groups that run case by case; groups with no case on Windows are left
    out."""
    for group in groups():
        names = [case.name for case in for_windows(group)]
        if group in CASE_BY_CASE_UNDER_WINE:
            yield from (f"{group}:{name}" for name in names)
        elif names:
            yield group


def check_names():
    """Every step a row names is a function of hostile_makers.py: a name
    mistyped in the table stops the build's configuration, not a run."""
    by_name = {case.name: case for case in CASES}
    for row in CASES + COMMAND_CASES:
        kinds = ("make", "ready", "between", "after", "program", "check", "end")
        if isinstance(row, CommandCase):
            if row.name in by_name and not row.make:
                continue
            kinds = ("make",)
        for kind in kinds:
            try:
                row.step(kind)
            except AttributeError:
                raise SystemExit(f"hostile_cases.py: {row.name}: no {kind} function"
                                 f" {getattr(row, kind) or 'make_' + row.name}")
    if len(by_name) != len(CASES):
        raise SystemExit("hostile_cases.py: two rows share a name")


if __name__ == "__main__":
    check_names()
    if sys.argv[1:] == ["--list-groups"]:
        print("\n".join(groups()))
    elif sys.argv[1:] == ["--list-groups", "windows"]:
        print("\n".join(windows_parts()))
    else:
        sys.exit(__doc__)
