"""What the hostile names-file cases (hostile_cases.py) do, by kind: the
makers that fill a case's working folder, the steps before the program
starts and between its two clicks, the verdicts on the folder afterwards,
the checks of the window once it is up, and the other ways to end the
program. The table names each by its name; the window's runner
(tests/app/hostile_names_files.py, natively and under Wine) and the
command's (tests/cli/test_quillbrook_names.py) call them alike.

A maker takes a `Fixture` and returns the folder to start the program in,
or None for the working folder itself."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import time
from pathlib import Path

from . import Person, drive, is_centred, wait_until
from .names_file import SCHEMA

TESTS = Path(__file__).resolve().parents[1]
HOLDER = TESTS / "app" / "hold_names_file.py"
FAN_OUT_SCRIPT = TESTS / "names" / "make_fan_out_names_file.py"
NAMES = "DurizeDodur.sqlite"
NOTHING = "nothing"
NOBODY = 65534
ONE_ROW = "INSERT INTO RNames VALUES ('American', 'male', 'Ann', 'B', 'Lee');"
# Enough rows to span many pages, so that damage in the middle is read.
MANY_ROWS = """INSERT INTO RNames SELECT 'Dutch', 'male', 'Given' || n, 'B', 'Sur' || n
    FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20000)
          SELECT n FROM r);"""
# Table names that the engine's messages carry into the box.
LODZ = "Łódź"
MARKUP_TABLE = '<img src="pipe"><a href="file:///etc/passwd">RNames</a>'
LONG_NAME = "n" * 900_000


class SkipCase(Exception):
    """Raised by a case's maker where this machine cannot set the case up."""


def box(text):
    return "box:" + text


class Fixture:
    """The case's working folder (`folder`), a folder of its own for anything
    else (`aside`), and the tools to fill them: MAKER, the names-file maker,
    PROCESSES, what starts and stops the case's own processes, and DISPLAY,
    the X display the program meets (None where there is none)."""

    def __init__(self, folder, aside, maker, processes, display=None):
        self.folder = folder
        self.aside = aside
        self.maker = maker
        self.processes = processes
        self.display = display
        self.names = folder / NAMES
        self.started = []

    def sql(self, statements, file=None, *options):
        """Runs STATEMENTS on FILE (the names file unless given) with the
        names-file maker; long texts travel on its standard input."""
        target = str(file or self.names)
        long = len(statements) > 100_000
        subprocess.run([self.maker, *options, target, "-" if long else statements],
                       input=statements.encode() if long else None, check=True,
                       stdout=subprocess.DEVNULL)

    def start_in_background(self, *arguments, program=None):
        """Starts the maker (or PROGRAM) in the background (to hold a lock,
        say); the case waits for it before it ends."""
        process = self.processes.start([*(program or [self.maker]), *arguments],
                                       log=self.aside / "background.log")
        self.started.append(process)
        return process

    def start_holder(self, *arguments, ready):
        """Starts hold_names_file.py with ARGUMENTS and waits until it says
        READY; where it says it cannot, the case is skipped."""
        self.start_in_background(*arguments, program=[sys.executable, str(HOLDER)])
        log = self.aside / "background.log"
        if not wait_for_text(log, ready, 5):
            said = log.read_text().strip() if log.exists() else ""
            if said.startswith("no lease"):
                raise SkipCase(said)
            raise RuntimeError(f"the holder did not start: {said}")


def wait_for_text(path, text, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if path.exists() and text in path.read_text():
            return True
        time.sleep(0.05)
    return False


def overwrite(path, offset, data):
    with open(path, "r+b") as file:
        file.seek(offset)
        file.write(data)


# ---- makers: files that are not a names file -------------------------------------------------

def make_missing(f):
    pass


def make_empty(f):
    f.names.write_bytes(b"")


def make_text(f):
    f.names.write_text("GivenName,Surname\nAnn,Lee\n")


def make_directory(f):
    f.names.mkdir()


def make_fifo(f):
    os.mkfifo(f.names)


def make_device(f):
    f.names.symlink_to("/dev/zero")


def make_one_name(f):
    f.sql(SCHEMA + ONE_ROW)


def make_many(f):
    f.sql(SCHEMA + MANY_ROWS)


def make_truncated(f):
    f.sql(SCHEMA + MANY_ROWS, f.aside / NAMES)
    f.names.write_bytes((f.aside / NAMES).read_bytes()[:65536])


def make_corrupted(f):
    make_many(f)
    overwrite(f.names, 64 * 4096, b"\xff" * 4096)


def make_page_count(f):
    # The page count in the header (bytes 28 to 31) at its largest.
    f.sql(SCHEMA + ONE_ROW)
    overwrite(f.names, 28, b"\xff\xff\xff\xff")


def make_page_size(f):
    # The page size (bytes 16 and 17) not a power of two.
    f.sql(SCHEMA + ONE_ROW)
    overwrite(f.names, 16, b"\xff\xff")


def make_unreadable(f):
    f.sql(SCHEMA + ONE_ROW)
    f.names.chmod(0o000)


def make_read_only(f):
    f.sql(SCHEMA + ONE_ROW)
    f.names.chmod(0o444)


def make_link(f):
    f.sql(SCHEMA + ONE_ROW, f.folder / "real.sqlite")
    f.names.symlink_to("real.sqlite")


def make_long_path(f):
    # A working folder 3,000 bytes deep, six times the engine's own limit on
    # a file's name; the file is made aside, where that limit does not bite.
    deep = f.folder
    for _ in range(15):
        deep = deep / ("d" * 199)
        deep.mkdir()
        deep.chmod(0o755)
    f.sql(SCHEMA + ONE_ROW, f.aside / NAMES)
    (deep / NAMES).write_bytes((f.aside / NAMES).read_bytes())
    return deep


def make_imposter_library(f):
    # A library under the engine's name beside the names file, and a search
    # path whose empty entry stands for the working folder.
    f.sql(SCHEMA + ONE_ROW)
    shutil.copyfile("/lib/x86_64-linux-gnu/libm.so.6", f.folder / "libsqlite3.so.0")


# ---- makers: tables and views ----------------------------------------------------------------

def make_no_table(f):
    f.sql("CREATE TABLE Names (GivenName TEXT);")


def make_view(f):
    f.sql("""CREATE TABLE People (s, g, f, m, l);
        INSERT INTO People VALUES ('American', 'male', 'Ann', 'B', 'Lee');
        CREATE VIEW RNames AS SELECT s AS NAME_SET, g AS GENDER, f AS GivenName,
                                     m AS MiddleInitial, l AS Surname FROM People;""")


def make_endless_view(f):
    f.sql("""CREATE VIEW RNames AS
        WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)
        SELECT 'American' AS NAME_SET, 'male' AS GENDER, 'Ann' AS GivenName,
               'B' AS MiddleInitial, 'Lee' || n AS Surname FROM r;""")


def make_unknown_function(f):
    f.sql("""CREATE TABLE People (f); INSERT INTO People VALUES ('Ann');
        CREATE VIEW RNames AS SELECT 'American' AS NAME_SET, 'male' AS GENDER,
            shout(f) AS GivenName, '' AS MiddleInitial, '' AS Surname FROM People;""")


def make_fts5(f):
    f.sql("CREATE VIRTUAL TABLE RNames USING fts5(NAME_SET, GENDER, GivenName, MiddleInitial,"
          " Surname);" + ONE_ROW)


def without(columns, values):
    """A maker of an RNames table of only COLUMNS, holding one row of VALUES."""
    return lambda f: f.sql(f"CREATE TABLE RNames ({columns});"
                           f" INSERT INTO RNames ({columns}) SELECT {values};")


make_no_given_name = without("NAME_SET, GENDER, MiddleInitial, Surname", "'x', 'male', 'B', 'Lee'")
make_no_surname = without("NAME_SET, GENDER, GivenName, MiddleInitial", "'x', 'male', 'Ann', 'B'")
make_no_names = without("NAME_SET, GENDER, MiddleInitial", "'x', 'male', 'B'")
make_no_middle_initial = without("NAME_SET, GENDER, GivenName, Surname",
                                 "'x', 'male', 'Ann', 'Lee'")
make_no_gender = without("NAME_SET, GivenName, MiddleInitial, Surname", "'x', 'Ann', 'B', 'Lee'")
make_no_name_set = without("GENDER, GivenName, MiddleInitial, Surname", "'male', 'Ann', 'B', 'Lee'")


def make_endless_for_women(f):
    # Ann Lee for "Male", instantly; for "Female" a recursive view that never
    # ends, which runs until the statement's time bound stops it.
    f.sql("""CREATE TABLE People (s, g, f, m, l);
        INSERT INTO People VALUES ('American', 'male', 'Ann', 'B', 'Lee');
        CREATE VIEW RNames AS
            SELECT s AS NAME_SET, g AS GENDER, f AS GivenName, m AS MiddleInitial,
                   l AS Surname FROM People
            UNION ALL
            SELECT * FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)
                           SELECT 'American', 'female', 'Bea', 'C', 'Moss' || n FROM r);""")


def make_one_name_beside_panels(f):
    # The area that panels at the left and the top of a 1024x640 screen
    # leave, as a desktop publishes it (a window manager from the panels'
    # struts) in _NET_WORKAREA on the root window: the window fits its width,
    # not its height.
    f.sql(SCHEMA + ONE_ROW)
    # The command-line program meets the same names file without a desktop.
    if f.display:
        subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        ", ".join(map(str, WORK_AREA))],
                       env={**os.environ, "DISPLAY": f.display}, check=True)


# ---- makers: values --------------------------------------------------------------------------

def make_numbers_and_blob(f):
    f.sql(SCHEMA + "INSERT INTO RNames VALUES ('Welsh', 'male', 42, 2.5, X'4A6F');")


def make_nulls(f):
    f.sql(SCHEMA + "INSERT INTO RNames VALUES (NULL, 'male', NULL, NULL, NULL);")


def make_bad_utf8(f):
    f.sql(SCHEMA + """INSERT INTO RNames VALUES ('Welsh', 'male',
        CAST(X'41C328FF' AS TEXT), 'B', CAST(X'4C65E2' AS TEXT));""")


def make_markup_names(f):
    # Mark-up in the names, and an image that would read from a FIFO if the
    # text were ever taken for rich text.
    os.mkfifo(f.folder / "pipe")
    f.sql(SCHEMA + """INSERT INTO RNames VALUES ('Welsh', 'male',
        '<b>Ann</b>', '<a href="file:///etc/passwd">B</a>', '<img src="pipe">');""")


def make_markup_message(f):
    os.mkfifo(f.folder / "pipe")
    f.sql(f"""CREATE TABLE '{MARKUP_TABLE}' (x);
        CREATE VIEW RNames AS SELECT * FROM '{MARKUP_TABLE}';
        DROP TABLE '{MARKUP_TABLE}';""")


def make_ten_megabytes(f):
    f.sql(SCHEMA + """INSERT INTO RNames VALUES ('Welsh', 'male',
        printf('%.*c', 10000000, 'a'), 'B', 'Lee');""")


def make_generated_column(f):
    f.sql("""CREATE TABLE RNames (NAME_SET, GENDER, MiddleInitial, Surname,
            GivenName GENERATED ALWAYS AS (hex(zeroblob(200000000))) VIRTUAL);
        INSERT INTO RNames VALUES ('Welsh', 'male', 'B', 'Lee');""")


def make_long_message(f):
    f.sql(f"CREATE TABLE {LONG_NAME} (x);"
          f" CREATE VIEW RNames AS SELECT * FROM {LONG_NAME}; DROP TABLE {LONG_NAME};")


def make_non_ascii_message(f):
    f.sql(f"""CREATE TABLE "{LODZ}" (x); CREATE VIEW RNames AS SELECT * FROM "{LODZ}";
        DROP TABLE "{LODZ}";""")


def message_of(length):
    """The box's text "no such table: main.nnn…n." in LENGTH characters."""
    message = "no such table: main." + "n" * (length - len("no such table: main.") - 1) + "."
    assert len(message) == length
    return message


def message_maker(length):
    """A maker of a file whose box reads message_of(LENGTH)."""
    name = message_of(length).removeprefix("no such table: main.").removesuffix(".")
    return lambda f: f.sql(f"CREATE TABLE {name} (x); CREATE VIEW RNames AS SELECT * FROM {name};"
                           f" DROP TABLE {name};")


make_message_of_1000 = message_maker(1000)
make_message_of_1001 = message_maker(1001)


def make_five_million(f):
    f.sql(SCHEMA + """INSERT INTO RNames SELECT 'Dutch', 'male', 'Ann', 'B', 'Lee'
        FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5000000)
              SELECT n FROM r);""")


# ---- makers: the engine's bounds -------------------------------------------------------------

def make_fan_out(f):
    # 12 KB whose view stands for 65,536 SELECTs while the engine compiles.
    subprocess.run(["/usr/bin/python3", str(FAN_OUT_SCRIPT), str(f.names)], check=True)


def make_many_views(f):
    # 65,536 views, which the engine reads, on its virtual machine, before it
    # compiles the first statement, filing each name in a hash table of at
    # most 64 chains. Each name is a run of 16 blocks, each "aogaaaa" or
    # "saazqlo": two blocks that leave the engine's name hash the same, in
    # its older and newer forms alike, so every name lands in one chain under
    # one hash, and filing one compares it with every name filed before,
    # through their shared 100-character beginning. Reading them all took
    # the engine 200 s on a 15-core machine at light load, twenty times the
    # time bound, whatever the build; at the bound it holds a fifth of them,
    # far from its 64 MiB heap limit.
    start = "'" + "v" * 100 + "'"
    f.sql(SCHEMA + ONE_ROW + f"""PRAGMA writable_schema = ON;
        INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql)
        SELECT 'view', s, s, 0, 'CREATE VIEW ' || s || ' AS SELECT 1'
        FROM (WITH RECURSIVE v(k, s) AS (
                  SELECT 0, {start}
                  UNION ALL
                  SELECT k + 1, s || block
                  FROM v, (SELECT 'aogaaaa' AS block UNION ALL SELECT 'saazqlo')
                  WHERE k < 16)
              SELECT s FROM v WHERE k = 16);""")


def view_over_one_name(given_name, source="People"):
    """A maker of an RNames view over a table holding Ann Lee, whose GivenName
    is GIVEN_NAME, read from SOURCE."""
    return lambda f: f.sql(f"""CREATE TABLE People (s, g, f, m, l);
        INSERT INTO People VALUES ('American', 'male', 'Ann', 'B', 'Lee');
        CREATE VIRTUAL TABLE Indexed USING fts5(s, g, f, m, l);
        INSERT INTO Indexed VALUES ('American', 'male', 'Ann', 'B', 'Lee');
        CREATE VIEW RNames AS SELECT s AS NAME_SET, g AS GENDER, {given_name} AS GivenName,
                                     m AS MiddleInitial, l AS Surname FROM {source};""")


def make_deep_expression(f):
    view_over_one_name("f" + " || ''" * 200)(f)


make_view_over_pragma = view_over_one_name(
    "(SELECT name FROM pragma_table_info('People') WHERE cid = 2)")
make_view_over_fts5 = view_over_one_name("f", "Indexed")


def make_wide_compound(f):
    f.sql(SCHEMA + ONE_ROW + "ALTER TABLE RNames RENAME TO People; CREATE VIEW RNames AS "
          + " UNION ALL ".join(["SELECT * FROM People"] * 101) + ";")


def make_many_choices(f):
    view_over_one_name("CASE f " + " ".join(["WHEN 'Bo' THEN 'x'"] * 40000) + " ELSE f END")(f)


def view_of_rows(count, given="'Ann'"):
    """A one-line view of COUNT rows of GIVEN (an SQL expression) Lee."""
    return lambda f: f.sql(
        "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
        "WHERE n < %d) SELECT 'Dutch' AS NAME_SET, 'male' AS GENDER, %s AS GivenName, "
        "'B' AS MiddleInitial, 'Lee' AS Surname FROM r;" % (count, given))


LONG_GIVEN_NAME = "printf('%.*c', 999990, 'a')"

# The command's own rows: an endless view that never yields a row, and
# views of many rows or long values for its bounds on the whole run.
make_endless_search = lambda f: f.sql(  # noqa: E731
    "CREATE VIEW RNames AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
    "FROM r) SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, 'Ann' AS GivenName, "
    "'' AS MiddleInitial, 'Lee' AS Surname FROM r WHERE n < 0;")
make_forty_million_rows = view_of_rows(40_000_000)
make_seven_and_a_half_million_rows = view_of_rows(7_500_000)
make_long_distinct_values = view_of_rows(250, LONG_GIVEN_NAME + " || printf('%03d', n)")
make_one_long_name_in_many_rows = view_of_rows(75_000, LONG_GIVEN_NAME)
make_one_long_name = view_of_rows(1, LONG_GIVEN_NAME)


# ---- makers: side files and files changed meanwhile ------------------------------------------

def beside(suffix, kind, wal_mode=False):
    """A maker of a good names file with a side file SUFFIX that is KIND."""
    def make(f):
        f.sql(("PRAGMA journal_mode=WAL;" if wal_mode else "") + SCHEMA + ONE_ROW)
        side = Path(str(f.names) + suffix)
        if kind == "fifo":
            os.mkfifo(side)
        elif kind == "folder":
            side.mkdir()
        else:
            side.symlink_to("/dev/zero")
    return make


make_fifo_journal = beside("-journal", "fifo")
make_folder_journal = beside("-journal", "folder")
make_device_journal = beside("-journal", "device")
make_fifo_wal = beside("-wal", "fifo", True)
make_fifo_shm = beside("-shm", "fifo", True)
make_device_shm = beside("-shm", "device", True)


def make_locked(f):
    f.sql(SCHEMA + ONE_ROW)
    f.start_in_background("--hold=4", str(f.names), "BEGIN EXCLUSIVE;")
    if not wait_for_text(f.aside / "background.log", "held", 5):
        raise RuntimeError("the lock holder did not take the lock")


def make_replaced(f):
    f.sql(SCHEMA + ONE_ROW)
    f.sql(SCHEMA + "INSERT INTO RNames VALUES ('American', 'male', 'Bea', 'C', 'Moss');",
          f.aside / "other.sqlite")
    (f.aside / "other.reference").write_bytes((f.aside / "other.sqlite").read_bytes())


def make_deleted(f):
    f.sql(SCHEMA + ONE_ROW)


def make_wal(f):
    # Committed in WAL mode by a process that then died: the names are in the
    # -wal file only, beside a database file that holds no table yet.
    f.sql("PRAGMA journal_mode=WAL;" + SCHEMA + ONE_ROW, None, "--abandon")
    if not (f.folder / (NAMES + "-wal")).stat().st_size:
        raise RuntimeError("no -wal file was left")


def make_wal_mode(f):
    # In WAL mode but closed cleanly: nothing beside it.
    f.sql("PRAGMA journal_mode=WAL;" + SCHEMA + ONE_ROW)
    if (f.folder / (NAMES + "-wal")).exists():
        raise RuntimeError("a -wal file was left")


def make_hot_journal(f):
    # A transaction that had written into the database file when its process
    # died: a hot journal beside it holds the pages as they were committed.
    f.sql(SCHEMA + ONE_ROW + """
        INSERT INTO RNames SELECT 'Welsh', 'female', 'Padding', 'P', hex(randomblob(100))
        FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 2000)
              SELECT n FROM r);""")
    committed = f.names.read_bytes()
    (f.aside / "committed.reference").write_bytes(committed)
    f.sql("""PRAGMA cache_size=2; BEGIN;
        UPDATE RNames SET GivenName = 'Uncommitted', Surname = hex(randomblob(100));""",
          None, "--abandon")
    if not (f.folder / (NAMES + "-journal")).stat().st_size or f.names.read_bytes() == committed:
        raise RuntimeError("no hot journal was left")


def make_fifo_beside(f):
    f.sql(SCHEMA + ONE_ROW)
    (f.aside / "names.reference").write_bytes(f.names.read_bytes())
    os.mkfifo(f.aside / "fifo")


def read_only(maker, *suffixes):
    """A maker of MAKER's file, and of each of its side files SUFFIXES,
    read-only, owned by root: the case runs the program as nobody."""
    def make(f):
        maker(f)
        for suffix in ("", *suffixes):
            Path(str(f.names) + suffix).chmod(0o444)
    return make


def wal_beside(shm=None, folder_mode=None, rows_in_wal=False):
    """A maker of a WAL-mode file owned by nobody (who runs the program),
    closed cleanly or with its rows only in a -wal; beside it no -shm, a
    -shm of root's, SHM being its permissions, or "link" for a link to a
    file elsewhere; the folder's permissions FOLDER_MODE."""
    def make(f):
        (make_wal if rows_in_wal else make_wal_mode)(f)
        for path in (f.names, *(Path(str(f.names) + suffix) for suffix in ("-wal", "-shm"))):
            if path.exists():
                os.chown(path, NOBODY, -1)
        side = Path(str(f.names) + "-shm")
        # Without a -shm of its own, as a folder copied elsewhere holds it.
        side.unlink(missing_ok=True)
        if shm == "link":
            (f.aside / "elsewhere").write_bytes(bytes(32768))
            side.symlink_to(f.aside / "elsewhere")
        elif shm is not None:
            side.write_bytes(bytes(32768))
            side.chmod(shm)
        if folder_mode is not None:
            os.chown(f.folder, NOBODY, -1)
            f.folder.chmod(folder_mode)
    return make


make_wal_mode_read_only = read_only(make_wal_mode)
make_wal_read_only = read_only(make_wal, "-wal")
make_hot_journal_read_only = read_only(make_hot_journal, "-journal")
make_wal_mode_read_only_folder = wal_beside(folder_mode=0o555)
make_wal_read_only_folder = wal_beside(folder_mode=0o555, rows_in_wal=True)
make_wal_mode_shm_of_root = wal_beside(shm=0o644)
make_wal_mode_shm_of_root_unreadable = wal_beside(shm=0o600)
make_wal_shm_of_root = wal_beside(shm=0o644, rows_in_wal=True)
make_wal_mode_shm_link = wal_beside(shm="link")


def make_super_journal(f):
    # A journal beside the names file that names a file of the user's, kept
    # aside, as the super-journal of a transaction over several databases.
    f.sql(SCHEMA + ONE_ROW)
    precious = f.aside / "letter.txt"
    precious.write_text("words the engine would read as the names of journals\n")
    page, magic = 4096, bytes.fromhex("d9d505f920a163d7")
    header = magic + struct.pack(">IIIII", 0, 0x12345678, f.names.stat().st_size // page, 512,
                                 page)
    name = str(precious).encode()
    record = (struct.pack(">I", 0x40000000 // page + 1) + name
              + struct.pack(">II", len(name), sum(name)) + magic)
    Path(str(f.names) + "-journal").write_bytes(header.ljust(512, b"\0") + record)


# ---- makers: Qt plugins where none may come from ---------------------------------------------

def plugins_in(*places, flat=False):
    """Ann Lee, and fake Qt plugins of every kind (from the build's folder in
    QUILLBROOK_FAKE_QT_PLUGINS) in each of PLACES in the working folder, "."
    the folder itself: each kind in <kind>/ as in Qt's plugin folders, or
    all side by side if FLAT, as in a platform plugin folder. Each writes a
    file beside itself the moment it is loaded, which the folder's
    comparison finds; the platform one would keep the program from
    starting."""
    def make(f):
        f.sql(SCHEMA + ONE_ROW)
        for place in places:
            place_plugins(f.folder / place, flat)
    return make


def place_plugins(folder, flat=False):
    for plugin in Path(os.environ["QUILLBROOK_FAKE_QT_PLUGINS"]).glob("*/*.so"):
        target = folder if flat else folder / plugin.parent.name
        target.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(plugin, target / plugin.name)


make_plugins_on_relative_path = plugins_in(".", "plugins")
make_platform_plugin_on_relative_path = plugins_in("qpa", flat=True)


# ---- ready: once the folder's state is taken, before the program starts ----------------------

def take_lease(f):
    # A write lease, held for 4 s by the file's owner (or, as root, by a
    # holder with CAP_LEASE) who ignores the kernel's call to let go. Only
    # once the folder's state is taken: reading the file breaks a lease.
    f.start_holder("lease", str(f.names), "4", ready="held")


def hold_unshared(f):
    # Opened by another program that shares it with nobody, for 4 s (only
    # Windows has such opens). Only once the folder's state is taken, which
    # reads the file.
    f.start_in_background("--hold-unshared=4", str(f.names))
    if not wait_for_text(f.aside / "background.log", "held", 5):
        raise RuntimeError("the holder did not open the file")


def start_swapping(f):
    # A FIFO swapped in and out under the names file's name all the time the
    # program runs: the look at the name and the open that follows meet
    # either, and a FIFO opened for reading would block for good. Only once
    # the folder's state is taken, which reads the file.
    f.start_holder("swap", str(f.names), str(f.aside / "fifo"), "60", ready="swapping")


# ---- between: between the two clicks, given the fixture and the window -----------------------

def wait_for_holder(f, window):
    for process in f.started:
        f.processes.wait(process, 30)


def replace_file(f, window):
    # The next click asks for the given name only: the old file, still open,
    # answers "Ann"; the new one would answer "Bea".
    (f.aside / "other.sqlite").rename(f.names)
    window.choose_shape(0)


def delete_file(f, window):
    f.names.unlink()
    window.choose_shape(0)


# ---- after: a problem with the folder afterwards, or None, instead of its bytes compared -----

def only_names_file(f):
    held = sorted(os.listdir(f.folder))
    return None if held == [NAMES] else f"holds {' '.join(held)}"


def replaced_folder(f):
    if only_names_file(f):
        return only_names_file(f)
    if f.names.read_bytes() != (f.aside / "other.reference").read_bytes():
        return "the new file changed"
    return None


def empty_folder(f):
    held = sorted(os.listdir(f.folder))
    return None if not held else f"holds {' '.join(held)}"


def swapped_back(f):
    if only_names_file(f):
        return only_names_file(f)
    if f.names.read_bytes() != (f.aside / "names.reference").read_bytes():
        return "the names file changed"
    return None


def rolled_back_folder(f):
    if only_names_file(f):
        return only_names_file(f)
    if f.names.read_bytes() != (f.aside / "committed.reference").read_bytes():
        return "not the last committed state"
    return None


def letter_kept(f):
    if not (f.aside / "letter.txt").exists():
        return "the file the journal named was deleted"
    return only_names_file(f)


# ---- program: the program file to start instead, made before the folder's state is taken -----

def beside_plugins(f, program):
    # A copy of the program in a folder of the working folder, the fake
    # plugins beside it: Qt adds the program's folder to its plugin folders.
    folder = f.folder / "bin"
    folder.mkdir()
    shutil.copy2(program, folder / "quillbrook")
    place_plugins(folder)
    return folder / "quillbrook"


# ---- check: a problem with the window once it is up, or None, given the app and the scale ----

def placed_on_screen(app, scale=1.0):
    """A problem if the window's frame is not where it belongs: centred on the
    screen where it fits, its top-left corner on the screen where not."""
    x, y, width, height = app.geometry()
    left, right, top, bottom = (app.display.numbers_property(app.main_window(),
                                                             "_NET_FRAME_EXTENTS")
                                or [0, 0, 0, 0])
    frame = (x - left, y - top, width + left + right, height + top + bottom)
    screen = app.display.screen_size()
    for axis, start, length, room in (("x", frame[0], frame[2], screen[0]),
                                      ("y", frame[1], frame[3], screen[1])):
        if length <= room and not is_centred(start, length, room, scale):
            return f"frame {frame} not centred on {screen[0]}x{screen[1]} ({axis})"
        # Whole pixels at a fractional scale may leave the corner a pixel in.
        if length > room and not 0 <= start <= 2:
            return f"frame {frame} taller or wider than {screen[0]}x{screen[1]}, at {axis}={start}"
    return None


WORK_AREA = (100, 60, 924, 580)


def placed_on_work_area(app, scale=1.0):
    """A problem if the window (framed by no window manager) is not centred
    across the work area, with its top on the work area's top edge, which is
    where it goes when it is taller than the area."""
    x, y, width, height = app.geometry()
    left, top, room_across, room_down = WORK_AREA
    if height <= room_down or width >= room_across:
        return f"the case needs a window taller than {room_down} and narrower than {room_across}"
    if not is_centred(x - left, width, room_across) or y != top:
        return f"window {width}x{height} at {x},{y}, not centred across {WORK_AREA} at its top"
    return None


# ---- what the window shows -------------------------------------------------------------------

def short(text):
    flat = text.replace("\n", " ")
    if len(flat) > 70:
        flat = f"{flat[:60]}… ({len(text)} characters)"
    return flat.replace("|", "\\|")


def observe(app, window, expected, seconds):
    """Waits up to SECONDS for the program to settle and returns what it shows,
    in the form EXPECTED is given in: "box:TEXT" for an error box (read by
    copying it, then closed), "name:TEXT" for the name box, "nothing" for
    neither, or "busy" if the program never settled; and how many
    milliseconds that took. What a press brings may come late: a window
    manager maps a box a moment after the program asked, and on a busy
    machine the press's timer may tick only after the first pings were
    answered, so a box or a name still to come is waited for until SECONDS
    have passed."""
    started = time.monotonic()
    deadline = started + seconds
    settled = app.settle(seconds)
    took_ms = round((time.monotonic() - started) * 1000)
    if not settled:
        return "busy", took_ms
    found = window.open_box()
    if found is None and (expected.startswith("box:") or app.session.window_manager):
        wait = deadline - time.monotonic() if expected.startswith("box:") else 0.5
        app.wait_for_boxes(1, max(0.5, wait))
        found = window.open_box()
    if found is not None:
        return box(window.read_and_close_box(found)), took_ms
    if expected == NOTHING:
        return NOTHING, took_ms
    if expected.startswith("name:") and hasattr(window, "name_box"):
        wait_until(lambda: window.name_box.text(), max(0.5, deadline - time.monotonic()))
    # A box that never came may have been a name: the copy tells which.
    name = window.copy_name()
    return ("name:" + name) if name else NOTHING, took_ms


def close_window(app):
    """Closes the window as a window manager does; the exit status, or None if
    the program did not end within 10 s."""
    return app.close_and_wait(10)


# ---- end: another way to end the program than closing its window; the exit status ------------

def close_while_busy(app):
    """Clicks "Generate Name" and closes the window while the statement runs;
    the exit status."""
    window = drive(app, Person(app.display))
    window.generate()
    # The statement takes a quarter of a second once the engine has read the
    # views, a second the first time.
    time.sleep(0.05)
    return app.close_and_wait(30)


def signalled(number):
    """An end that sends the program signal NUMBER; the exit status."""
    def end(app):
        os.kill(app.pid, number)
        return app.wait_exit(30)
    return end


def signalled_while_busy(number):
    """An end that presses "Generate Name", waits until the statement runs,
    and sends the program signal NUMBER;
    the exit status, or None if it still runs 3 s later: the statement
    alone would hold it up to 10 s."""
    def end(app):
        drive(app, Person(app.display)).generate()
        if not wait_until(app.busy, 5):
            raise RuntimeError("the press never started a statement")
        os.kill(app.pid, number)
        return app.wait_exit(3)
    return end


def proc_status(pid, field):
    """The field FIELD of /proc/PID/status ("" once the process is reaped)."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return ""


def catches(pid, number):
    """Whether process PID has a handler of its own for signal NUMBER."""
    return bool(int(proc_status(pid, "SigCgt") or "0", 16) & (1 << (number - 1)))


def signalled_twice_while_busy(number):
    """An end that asks for a woman's name, which the endless half of the view
    keeps the program busy with, and sends it signal NUMBER twice meanwhile.
    The first is taken in: its handler gives the three signals their default
    effect again, stops the statement and has the window close. The program
    is held (SIGSTOP) when the first is sent and let run only in steps of a
    fraction of a millisecond until its handler has run, so that it cannot
    end by itself before the second comes, however busy the machine: closing
    takes it far longer than a step. It is let go once the second is there:
    with no handler left to take it, the second ends the program, as the
    signal does by default, before the program does anything more. The exit
    status, or what went wrong."""
    def held(pid):
        return wait_until(lambda: proc_status(pid, "State")[:1] in ("T", "Z"), 2, 0.0001) and \
            proc_status(pid, "State")

    def end(app):
        window = drive(app, Person(app.display))
        window.choose_gender(1)
        window.generate()
        # The click arms the window's timer, whose tick runs the statement.
        if not wait_until(app.busy, 5):
            return "none: the press never started a statement"
        os.kill(app.pid, signal.SIGSTOP)
        state = held(app.pid)
        os.kill(app.pid, number)  # waits, pending, until the program runs again
        handled = False
        for step in range(4000):
            if not state.startswith("T"):
                break
            os.kill(app.pid, signal.SIGCONT)
            time.sleep(min(step, 20) * 0.00001)  # up to 0.2 ms of the program's time
            os.kill(app.pid, signal.SIGSTOP)
            state = held(app.pid)
            if not catches(app.pid, number):
                handled = True
                break
        if not handled or not state.startswith("T"):
            os.kill(app.pid, signal.SIGCONT)
            status = app.wait_exit(15)
            return (f"{status}: " + ("its handler stayed after the first signal" if not handled
                                     else f"it was {state} before the second signal"))
        os.kill(app.pid, number)
        os.kill(app.pid, signal.SIGCONT)
        status = app.wait_exit(2)
        if status is None:
            app.stop()
            return "none: it lived on after the second signal"
        return status
    return end


def answers_pings_while_busy(app):
    """An end that asks for a woman's name, whose statement the endless half
    of the view runs to its 10 s bound, and meanwhile sends the window a
    _NET_WM_PING every quarter of a second for 4 s, as a window manager does
    to tell whether a window is alive: each must be answered within 1 s, where
    the statement alone would hold the answer back until it stops. A click on
    "Specific Categories:" still during the statement must not be taken then
    (the accessibility tree, which the window still answers, shows the radio
    button unchecked half a second later). Then the statement must still end
    in its box, and the close end the program. The exit status, or what went
    wrong."""
    window = drive(app, Person(app.display))
    window.choose_gender(1)
    window.generate()
    if not wait_until(app.busy, 5):
        return "none: the press never started a statement"
    unanswered = []
    for ping in range(16):
        sent = time.monotonic()
        if not app.responds(timeout=1):
            unanswered.append(ping + 1)
        time.sleep(max(0.0, 0.25 - (time.monotonic() - sent)))
    if unanswered:
        app.settle(15)
        app.stop()
        return f"none: pings {unanswered} of 16 went unanswered for 1 s"
    if not app.busy():
        return "none: the statement had ended before the last ping"
    specific = app.tree().control("radio button", name="Specific Categories:")
    window.person.click(specific.point())
    time.sleep(0.5)
    taken = specific.has_state("CHECKED")
    if not app.busy():
        return "none: the statement had ended before the click was looked at"
    if taken:
        app.settle(15)
        app.stop()
        return "none: a click during the statement was taken while it ran"
    shown, _ = observe(app, window, box("interrupted."), 15)
    if shown != box("interrupted."):
        app.stop()
        return f"none: after the statement the window showed '{short(shown)}'"
    return close_window(app)


end_sigterm = signalled(signal.SIGTERM)
end_sigint = signalled(signal.SIGINT)
end_sighup = signalled(signal.SIGHUP)
end_sigterm_while_busy = signalled_while_busy(signal.SIGTERM)
end_sigterm_twice_while_busy = signalled_twice_while_busy(signal.SIGTERM)
