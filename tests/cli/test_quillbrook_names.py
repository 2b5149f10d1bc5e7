#!/usr/bin/env python3
"""Runs quillbrook-names as its users do, and reads what it writes back with
Python's own csv and json modules.

Settings come from the environment (CTest sets them):
  QB_PROGRAM     the quillbrook-names program
  QB_NAMES_FILE  the shipped names file
  QB_MAKER       the makeNamesFile program, for the hostile names files
  QB_PINNED      the pinned output of one seed on the golden names file
  QB_GOLDEN_NAMES  that names file, a fixed sample of real rows
Run one group with: python3 -m pytest test_quillbrook_names.py::SeedTest
(`test_quillbrook_names.py --list-groups` names them, for the build). The
hostile names files are the rows of tests/harness/hostile_cases.py.
"""

import collections
import csv
import io
import json
import math
import os
import pathlib
import resource
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

import pytest

from harness import WorkFolder, differences, hostile_cases, hostile_makers, snapshot
from harness.names_file import SCHEMA
from harness.session import Processes
from harness.terminal import run_on_terminal

PROGRAM = os.environ.get("QB_PROGRAM", "quillbrook-names")
SHIPPED = os.environ.get("QB_NAMES_FILE", "DurizeDodur.sqlite")
MAKER = os.environ.get("QB_MAKER", "makeNamesFile")
PINNED = os.environ.get("QB_PINNED", "")
GOLDEN_NAMES = os.environ.get("QB_GOLDEN_NAMES", "")
# A sanitized build: time and resident memory are not the program's own there.
SANITIZED = os.environ.get("QB_SANITIZED", "") not in ("", "0", "OFF")

NAMES = "DurizeDodur.sqlite"
COLUMNS = ["given_name", "middle_initial", "surname", "gender", "category", "name"]
CAPTIONS = sorted([
    "American", "Norwegian", "Arabic", "Australian", "Brazilian", "Russian", "Chechen",
    "Scottish", "Chinese", "Slovenian", "Croatian", "Swedish", "Czech", "Vietnamese", "Danish",
    "Welsh", "Dutch", "Polish", "Persian", "English", "Eritrean", "Finnish", "French", "German",
    "Greenlandish", "Hispanic", "Hungarian", "Icelandic", "Italian", "Japanese"])

Run = collections.namedtuple("Run", "status out err")


def run(args, cwd=None, timeout=60, **kwargs):
    done = subprocess.run([PROGRAM, *args], cwd=cwd, capture_output=True, timeout=timeout,
                          **kwargs)
    return Run(done.returncode, done.stdout, done.stderr)


def shipped_rows(categories=None, gender="male"):
    """(given, middle, surname, gender, category) of the shipped file's rows
    that the choices match, read with Python's own SQLite."""
    values = ["Welsh" if c.lower() == "english" else c for c in categories or []]
    sql = "SELECT GivenName, MiddleInitial, Surname, GENDER, NAME_SET FROM RNames WHERE 1"
    if values:
        sql += " AND NAME_SET IN (%s)" % ",".join("?" * len(values))
    if gender != "either":
        sql += " AND GENDER = ?"
        values.append(gender)
    with sqlite3.connect("file:%s?mode=ro&immutable=1" % SHIPPED, uri=True) as db:
        return db.execute(sql, values).fetchall()


def on_terminal(args, cwd, stream="stdout"):
    """Runs the program with `stream` on a terminal of its own and the other
    streams thrown away: its status and every byte the terminal got."""
    return run_on_terminal([PROGRAM, *args], (stream,), cwd)


def make_file(path, sql):
    db = sqlite3.connect(path)
    db.executescript(sql)
    db.commit()
    db.close()


def read_csv(out, delimiter=","):
    text = out.decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter))
    return rows[0], rows[1:]


class OptionsTest(unittest.TestCase):
    def test_each_choice_draws_only_from_the_rows_it_names(self):
        cases = [
            # name, arguments, categories, gender
            ("the defaults", [], None, "male"),
            ("female", ["-g", "female"], None, "female"),
            ("either, in capitals", ["--gender", "EITHER"], None, "either"),
            ("one category", ["-c", "Japanese"], ["Japanese"], "male"),
            ("in any letter case, attached", ["-cjAPANESE", "-g", "female"], ["Japanese"],
             "female"),
            ("English draws the Welsh rows", ["-c", "English"], ["Welsh"], "male"),
            ("English and Welsh", ["-c", "english", "--category=Welsh", "-g", "either"],
             ["Welsh"], "either"),
            ("several", ["-c", "Czech", "-c", "ENGLISH", "-c", "Dutch", "--gender=either"],
             ["Czech", "Welsh", "Dutch"], "either"),
            ("abbreviated options", ["--cat=japanese", "--gen", "female"], ["Japanese"],
             "female"),
        ]
        for name, args, categories, gender in cases:
            with self.subTest(name):
                done = run(["-n", "600", "--seed", "1", "--format", "csv", *args], cwd=SHIPPED_DIR)
                self.assertEqual((done.status, done.err), (0, b""))
                _, rows = read_csv(done.out)
                self.assertEqual(len(rows), 600)
                allowed = set(shipped_rows(categories, gender))
                drawn = {tuple(row[:5]) for row in rows}
                self.assertLessEqual(drawn, allowed)
                # Every category and gender asked for turns up in 600 draws.
                self.assertEqual({r[4] for r in drawn}, {r[4] for r in allowed})
                self.assertEqual({r[3] for r in drawn}, {r[3] for r in allowed})

    def test_each_shape_joins_its_columns_with_single_blanks(self):
        shapes = [("given", [0]), ("surname", [2]), ("full", [0, 2]), ("initial", [0, 1, 2])]
        for shape, parts in shapes:
            with self.subTest(shape):
                args = ["-n", "200", "--seed", "5", "--shape", shape, "-g", "either"]
                text = run(args, cwd=SHIPPED_DIR)
                records = run(args + ["--format", "csv"], cwd=SHIPPED_DIR)
                self.assertEqual((text.status, records.status), (0, 0))
                _, rows = read_csv(records.out)
                joined = [" ".join(row[i] for i in parts) for row in rows]
                self.assertEqual([row[5] for row in rows], joined)
                self.assertEqual(text.out.decode().splitlines(), joined)

    def test_the_shape_is_full_unless_told(self):
        line = run(["--seed", "2"], cwd=SHIPPED_DIR).out.decode()
        self.assertEqual(line, run(["--seed", "2", "--shape", "full"], cwd=SHIPPED_DIR).out.decode())
        self.assertRegex(line, r"^\S+( \S+)+\n$")

    def test_the_count_in_each_spelling(self):
        cases = [([], 1), (["-n", "7"], 7), (["-n7"], 7), (["--count", "7"], 7),
                 (["--count=007"], 7), (["-n", "3", "-n", "5"], 5), (["--co", "4"], 4),
                 (["--cou=4"], 4), (["-n", "3", "--"], 3)]
        for args, lines in cases:
            with self.subTest(args):
                done = run(args, cwd=SHIPPED_DIR)
                self.assertEqual(done.status, 0)
                self.assertEqual(len(done.out.decode().splitlines()), lines)

    def test_the_names_file_is_the_one_named_or_the_one_in_the_working_directory(self):
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES),
                      SCHEMA + "INSERT INTO RNames VALUES ('Welsh','male','Ann','B','Lee');")
            os.mkdir(os.path.join(folder, "other — ünïcødé"))
            make_file(os.path.join(folder, "other — ünïcødé", "mine.sqlite"),
                      SCHEMA + "INSERT INTO RNames VALUES ('Welsh','male','Bea','C','Moss');")
            self.assertEqual(run([], cwd=folder).out, b"Ann Lee\n")
            self.assertEqual(run(["--names-file", "other — ünïcødé/mine.sqlite"], cwd=folder).out,
                             b"Bea Moss\n")
            elsewhere = os.path.join(folder, "other — ünïcødé")
            self.assertEqual(
                run(["--names-file=" + os.path.join(folder, NAMES)], cwd=elsewhere).out,
                b"Ann Lee\n")
            missing = run([], cwd=elsewhere)
            self.assertEqual(missing, Run(1, b"", b"quillbrook-names: unable to open database file.\n"))
            self.assertFalse(os.path.exists(os.path.join(elsewhere, NAMES)))

    def test_lists_the_categories(self):
        done = run(["--list-categories"], cwd="/")
        self.assertEqual(done, Run(0, ("\n".join(CAPTIONS) + "\n").encode(), b""))
        for caption in CAPTIONS:
            for spelling in [caption, caption.upper()]:
                with self.subTest(spelling):
                    self.assertEqual(run(["-c", spelling], cwd=SHIPPED_DIR).status, 0)

    def test_help_names_every_option_and_version_the_release(self):
        done = run(["--help"], cwd="/")
        self.assertEqual((done.status, done.err), (0, b""))
        self.assertTrue(done.out.startswith(b"Usage: quillbrook-names [OPTION]...\n"))
        for option in [b"-n, --count N", b"--shape", b"-g, --gender", b"-c, --category",
                       b"--names-file", b"--seed", b"--unique", b"--format", b"--bom",
                       b"--list-categories",
                       b"-h, --help", b"--version", b"10000000", b"(default 1)",
                       b"(default full)", b"(default male)", b"(default text)"]:
            self.assertIn(option, done.out)
        for spelling in [["-h"], ["--he"], ["-hn", "5"], ["-n5", "--help", "-c", "Czech"]]:
            self.assertEqual(run(spelling, cwd="/"), Run(0, done.out, b""), spelling)
        self.assertEqual(run(["--version"], cwd="/"), Run(0, b"quillbrook-names 1.0.0.0\n", b""))

    def test_without_a_seed_runs_differ(self):
        first = run(["-n", "20", "-g", "either"], cwd=SHIPPED_DIR).out
        second = run(["-n", "20", "-g", "either"], cwd=SHIPPED_DIR).out
        self.assertEqual(len(first.splitlines()), 20)
        self.assertNotEqual(first, second)


class ErrorsTest(unittest.TestCase):
    def test_a_command_line_it_does_not_understand_fails_with_status_2(self):
        count = "the count must be a whole number from 1 to 10000000, not "
        seed = "the seed must be a whole number from 0 to 18446744073709551615, not "
        cases = [
            (["--colour"], "unknown option '--colour'"),
            (["-x"], "unknown option '-x'"),
            (["--count5"], "unknown option '--count5'"),
            (["-"], "unexpected argument '-'"),
            (["--", "-n", "3"], "unexpected argument '-n'"),
            (["-n", "3", "--", "--"], "unexpected argument '--'"),
            (["--c", "5"], "ambiguous option '--c': --count or --category"),
            (["--s=1"], "ambiguous option '--s': --shape or --seed"),
            (["--cou"], "option '--count' needs a value"),
            (["--unique=yes"], "option '--unique' takes no value"),
            (["--colour=red"], "unknown option '--colour'"),
            (["-hx"], "unknown option '-x'"),
            (["-hn"], "option '-n' needs a value"),
            (["-é"], "unknown option '-é'"),
            (["--bo=1"], "option '--bom' takes no value"),
            (["--bom", "--format", "json"],
             "--bom is for the text, csv and tsv formats: JSON carries no byte order mark"),
            (["--format=jsonl", "--bom"],
             "--bom is for the text, csv and tsv formats: JSON carries no byte order mark"),
            (["names"], "unexpected argument 'names'"),
            (["xn5"], "unexpected argument 'xn5'"),
            ([""], "unexpected argument ''"),
            (["-c", "Klingon"], "unknown category 'Klingon': --list-categories lists them"),
            (["-c", "Japanese", "-c", "Englisch"],
             "unknown category 'Englisch': --list-categories lists them"),
            (["-c", ""], "unknown category '': --list-categories lists them"),
            (["--shape", "middle"], "unknown shape 'middle': choose given, surname, full or initial"),
            (["-g", "other"], "unknown gender 'other': choose male, female or either"),
            (["--format", "xml"], "unknown format 'xml': choose text, csv, tsv, json or jsonl"),
            (["-n", "0"], count + "'0'"),
            (["-n", "-1"], count + "'-1'"),
            (["-n", "+5"], count + "'+5'"),
            (["-n", " 5"], count + "' 5'"),
            (["-n", "1.5"], count + "'1.5'"),
            (["-n", "1e3"], count + "'1e3'"),
            (["-n", "10000001"], count + "'10000001'"),
            (["-n", "99999999999999999999999"], count + "'99999999999999999999999'"),
            (["--count="], count + "''"),
            (["--seed", "-1"], seed + "'-1'"),
            (["--seed", "18446744073709551616"], seed + "'18446744073709551616'"),
            (["--seed", "0x10"], seed + "'0x10'"),
            (["--seed="], seed + "''"),
            (["--names-file", ""], "the names file must be named"),
            (["-n"], "option '-n' needs a value"),
            (["--seed"], "option '--seed' needs a value"),
            (["-c", "Welsh", "--category"], "option '--category' needs a value"),
            (["--format", "csv", "--unique", "--bogus"], "unknown option '--bogus'"),
        ]
        with WorkFolder() as folder:  # no names file here: usage comes first
            for args, message in cases:
                with self.subTest(args):
                    self.assertEqual(run(args, cwd=folder), Run(2, b"", (
                        "quillbrook-names: %s\n"
                        "Try 'quillbrook-names --help' for more information.\n" % message).encode()))

    def test_the_largest_count_and_seed_are_accepted(self):
        program = subprocess.Popen(
            [PROGRAM, "-n", "10000000", "--seed", "18446744073709551615", "--shape", "given"],
            cwd=SHIPPED_DIR, stdout=subprocess.PIPE)
        with program.stdout:
            lines = sum(chunk.count(b"\n")
                        for chunk in iter(lambda: program.stdout.read(1 << 20), b""))
        self.assertEqual(program.wait(timeout=120), 0)
        self.assertEqual(lines, 10_000_000)


class FormatsTest(unittest.TestCase):
    ARGS = ["-n", "300", "--seed", "11", "-g", "either", "-c", "Icelandic", "-c", "Vietnamese",
            "-c", "Czech", "--shape", "initial"]

    def records(self, fmt, args=None, cwd=None):
        done = run((args or self.ARGS) + ["--format", fmt], cwd=cwd or SHIPPED_DIR)
        self.assertEqual((done.status, done.err), (0, b""))
        if fmt in ("csv", "tsv"):
            header, rows = read_csv(done.out, "," if fmt == "csv" else "\t")
            self.assertEqual(header, COLUMNS)
            return [dict(zip(header, row)) for row in rows], done.out
        if fmt == "json":
            return json.loads(done.out.decode("utf-8")), done.out
        return [json.loads(line) for line in done.out.decode("utf-8").splitlines()], done.out

    def test_every_format_carries_the_same_names_as_text_with_their_rows(self):
        names = run(self.ARGS, cwd=SHIPPED_DIR).out.decode("utf-8").splitlines()
        allowed = set(shipped_rows(["Icelandic", "Vietnamese", "Czech"], "either"))
        for fmt in ["csv", "tsv", "json", "jsonl"]:
            with self.subTest(fmt):
                records, raw = self.records(fmt)
                self.assertEqual([r["name"] for r in records], names)
                for record in records:
                    self.assertEqual(list(record), COLUMNS)
                    self.assertIn(tuple(record[c] for c in COLUMNS[:5]), allowed)
                # Letters beyond ASCII as UTF-8, not escaped.
                self.assertTrue(any(ord(ch) > 127 for name in names for ch in name))
                self.assertNotIn(b"\\u", raw)

    def test_csv_is_rfc_4180_and_tsv_its_tab_separated_kin(self):
        csv_out = self.records("csv")[1]
        lines = csv_out.split(b"\r\n")
        self.assertEqual(lines[0], b"given_name,middle_initial,surname,gender,category,name")
        self.assertEqual(lines[-1], b"")  # every record ends in CRLF
        self.assertEqual(len(lines), 302)
        self.assertNotIn(b"\n", b"".join(lines))
        tsv_out = self.records("tsv")[1]
        self.assertEqual(tsv_out.split(b"\n")[0],
                         b"given_name\tmiddle_initial\tsurname\tgender\tcategory\tname")
        self.assertNotIn(b"\r", tsv_out)

    def test_a_byte_order_mark_starts_the_output_only_when_asked(self):
        # The same bytes after the mark, and a spreadsheet's reading of it
        # (utf-8-sig drops the mark) the same records.
        for fmt in ["text", "csv", "tsv"]:
            with self.subTest(fmt):
                plain = run(self.ARGS + ["--format", fmt], cwd=SHIPPED_DIR)
                marked = run(self.ARGS + ["--format", fmt, "--bom"], cwd=SHIPPED_DIR)
                self.assertEqual((marked.status, marked.err), (0, b""))
                self.assertFalse(plain.out.startswith(b"\xef\xbb\xbf"))
                self.assertEqual(marked.out, b"\xef\xbb\xbf" + plain.out)
                self.assertEqual(marked.out.decode("utf-8-sig"), plain.out.decode("utf-8"))
        # Only the names' output: not the help, the version or the list.
        for args in [["--help"], ["--version"], ["--list-categories"]]:
            with self.subTest(args):
                self.assertEqual(run(args + ["--bom"], cwd="/"), run(args, cwd="/"))
        # Nothing at all when the run fails before the names.
        with WorkFolder() as folder:
            self.assertEqual(run(["--bom", "--format", "csv"], cwd=folder),
                             Run(1, b"", b"quillbrook-names: unable to open database file.\n"))

    def test_json_is_one_array_and_jsonl_one_object_a_line(self):
        array = self.records("json")[0]
        self.assertIsInstance(array, list)
        self.assertEqual(len(array), 300)
        lines = self.records("jsonl")[0]
        self.assertEqual(lines, array)

    def test_awkward_values_come_back_exactly_as_stored(self):
        values = [
            ("quotes", 'Anne "Nan"', "O'Brien"),
            ("the separators", "Lee, Jr.", "tab\there"),
            ("line breaks", "two\nlines", "cr\rlf\r\n"),
            ("a carriage return alone", "cr\ronly", "x\r"),
            ("blanks at the ends", " Ann ", "  "),
            ("a backslash and a slash", "back\\slash", "a/b"),
            ("control characters", "bell\x07", "esc\x1b[31m"),
            ("beyond the basic plane", "😀", "𝔊"),
            ("empty", "", ""),
        ]
        for name, given, surname in values:
            with self.subTest(name), WorkFolder() as folder:
                db = sqlite3.connect(os.path.join(folder, NAMES))
                db.executescript(SCHEMA)
                db.execute("INSERT INTO RNames VALUES ('Welsh', 'male', ?, 'Q.', ?)",
                           (given, surname))
                db.commit()
                db.close()
                stored = {"given_name": given, "middle_initial": "Q.", "surname": surname,
                          "gender": "male", "category": "Welsh", "name": given + " " + surname}
                self.assertEqual(run(["-n", "2"], cwd=folder).out,
                                 ((given + " " + surname + "\n") * 2).encode())
                for fmt in ["csv", "tsv", "json", "jsonl"]:
                    records = self.records(fmt, ["-n", "2"], cwd=folder)[0]
                    self.assertEqual(records, [stored, stored], fmt)

    def test_json_escapes_every_control_character_del_and_c1_too(self):
        # JSON itself would take DEL and C1 raw; escaped, no terminal that
        # shows the output takes them for commands. Each after a letter, as
        # letters are copied in runs; U+00A0 is a letter.
        given = "a\x01b\x1fc\x7fd\x80e\x9bf\x9f\xa0é"
        with WorkFolder() as folder:
            db = sqlite3.connect(os.path.join(folder, NAMES))
            db.executescript(SCHEMA)
            db.execute("INSERT INTO RNames VALUES ('Welsh', 'male', ?, '', 'Lee')", (given,))
            db.commit()
            db.close()
            escaped = 'a\\u0001b\\u001fc\\u007fd\\u0080e\\u009bf\\u009f\u00a0é'
            record = ('{"given_name": "%s", "middle_initial": "", "surname": "Lee", "gender": '
                      '"male", "category": "Welsh", "name": "%s Lee"}' % (escaped, escaped)).encode()
            # The layout too, every object on a line of its own.
            for fmt, whole in [("json", b"[\n  " + record + b",\n  " + record + b"\n]\n"),
                               ("jsonl", record + b"\n" + record + b"\n")]:
                with self.subTest(fmt):
                    self.assertEqual(self.records(fmt, ["-n", "2"], folder)[1], whole)

    def test_quotes_are_doubled_and_only_fields_that_need_it_quoted(self):
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES), SCHEMA + """INSERT INTO RNames VALUES
                ('Welsh', 'male', 'Anne "Nan"', 'Q' || char(9) || 'R', 'Lee, Jr.');""")
            self.assertEqual(run(["--format", "csv"], cwd=folder).out.split(b"\r\n")[1],
                             b'"Anne ""Nan""",Q\tR,"Lee, Jr.",male,Welsh,"Anne ""Nan"" Lee, Jr."')
            self.assertEqual(run(["--format", "tsv"], cwd=folder).out.split(b"\n")[1],
                             b'"Anne ""Nan"""\t"Q\tR"\tLee, Jr.\tmale\tWelsh\t"Anne ""Nan"" Lee, Jr."')


class SeedTest(unittest.TestCase):
    def test_the_same_seed_gives_the_same_bytes_and_another_seed_others(self):
        # 0 too is a seed like any other, not the lack of one; --unique draws
        # by the seed as well.
        for fmt in ["text", "csv", "tsv", "json", "jsonl"]:
            for seed, another, unique in [("42", "43", []), ("0", "1", []),
                                          ("42", "43", ["--unique"])]:
                with self.subTest(fmt=fmt, seed=seed, unique=unique):
                    args = ["-n", "500", "-g", "either", "--format", fmt, *unique]
                    first = run(args + ["--seed", seed], cwd=SHIPPED_DIR)
                    again = run(args + ["--seed=" + seed], cwd=SHIPPED_DIR)
                    other = run(args + ["--seed", another], cwd=SHIPPED_DIR)
                    self.assertEqual(first.status, 0)
                    self.assertEqual(first.out, again.out)
                    self.assertNotEqual(first.out, other.out)

    def test_a_seed_gives_the_same_names_in_every_format(self):
        args = ["-n", "100", "--seed", "9", "-c", "French", "-c", "German"]
        text = run(args, cwd=SHIPPED_DIR).out.decode().splitlines()
        _, rows = read_csv(run(args + ["--format", "csv"], cwd=SHIPPED_DIR).out)
        self.assertEqual([row[5] for row in rows], text)

    def test_one_seed_on_the_golden_file_gives_the_pinned_output(self):
        pinned = pathlib.Path(PINNED).read_bytes()
        done = run(["--seed", "20261220", "-n", "60", "-g", "either", "--shape", "initial",
                    "--format", "csv", "--names-file", GOLDEN_NAMES])
        self.assertEqual(done.status, 0)
        self.assertEqual(done.out, pinned,
                         "the same seed on the same rows must draw the same names; if the "
                         "draw changed on purpose, write the new output to " + PINNED
                         + " with the command in tests/cli/README.md")


class UniqueTest(unittest.TestCase):
    def distinct(self, categories, gender, parts):
        return {" ".join(row[i] for i in parts) for row in shipped_rows(categories, gender)}

    def test_at_the_limit_every_name_comes_once_and_beyond_it_nothing(self):
        cases = [
            ("full names", ["-c", "Japanese", "-g", "female"], ["Japanese"], "female", [0, 2]),
            ("given names", ["-c", "Japanese", "--shape", "given"], ["Japanese"], "male", [0]),
            ("surnames of two categories", ["-c", "Welsh", "-c", "Dutch", "--shape", "surname",
                                            "-g", "either"], ["Welsh", "Dutch"], "either", [2]),
        ]
        for name, args, categories, gender, parts in cases:
            with self.subTest(name):
                names = self.distinct(categories, gender, parts)
                limit = len(names)
                at = run(args + ["--unique", "-n", str(limit), "--seed", "3"], cwd=SHIPPED_DIR)
                self.assertEqual((at.status, at.err), (0, b""))
                drawn = at.out.decode().splitlines()
                self.assertEqual(len(drawn), limit)
                self.assertEqual(set(drawn), names)
                beyond = run(args + ["--unique", "-n", str(limit + 1)], cwd=SHIPPED_DIR)
                self.assertEqual(beyond, Run(1, b"", (
                    "quillbrook-names: the names file holds only %d different names for these "
                    "choices, not %d.\n" % (limit, limit + 1)).encode()))

    def test_below_the_limit_no_line_repeats_in_any_format(self):
        for fmt in ["text", "csv", "jsonl"]:
            with self.subTest(fmt):
                done = run(["-n", "20000", "-g", "either", "--unique", "--seed", "8",
                            "--format", fmt], cwd=SHIPPED_DIR)
                self.assertEqual(done.status, 0)
                lines = done.out.splitlines()
                self.assertEqual(len(set(lines)), len(lines))

    def test_names_are_told_apart_by_their_text_not_by_their_columns(self):
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES), SCHEMA + """INSERT INTO RNames VALUES
                ('Welsh', 'male', 'Ann Lee', '', 'Moss'), ('Welsh', 'male', 'Ann', '', 'Lee Moss'),
                ('Welsh', 'male', 'Ann Lee', '', 'Moss');""")
            self.assertEqual(run(["--unique"], cwd=folder).out, b"Ann Lee Moss\n")
            self.assertEqual(run(["--unique", "-n", "2"], cwd=folder), Run(1, b"", (
                b"quillbrook-names: the names file holds only 1 different names for these "
                b"choices, not 2.\n")))


class EmptySelectionTest(unittest.TestCase):
    def test_choices_that_match_no_row_fail_before_writing(self):
        message = b"quillbrook-names: no name in the names file matches these choices.\n"
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES), SCHEMA + """INSERT INTO RNames VALUES
                ('Welsh', 'male', 'Rhys', 'T.', 'Evans'), ('Welsh', 'Female', 'Carys', 'M.', 'Pryce');""")
            for args in [["-c", "Japanese"], ["-g", "female"], ["-c", "Dutch", "-g", "either"],
                         ["-c", "welsh", "-g", "female", "--unique"], ["-c", "Japanese",
                                                                       "--format", "json"]]:
                with self.subTest(args):
                    self.assertEqual(run(args, cwd=folder), Run(1, b"", message))
            self.assertEqual(run(["-c", "English"], cwd=folder).out, b"Rhys Evans\n")


class OutputTest(unittest.TestCase):
    def test_a_closed_pipe_ends_the_program_quietly(self):
        for fmt in ["text", "json"]:
            with self.subTest(fmt):
                program = subprocess.Popen([PROGRAM, "-n", "10000000", "--format", fmt],
                                           cwd=SHIPPED_DIR, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                first = program.stdout.readline()
                program.stdout.close()
                started = time.monotonic()
                err = program.stderr.read()
                program.stderr.close()
                status = program.wait(timeout=60)
                self.assertTrue(first)
                self.assertEqual((status, err), (0, b""))
                self.assertLess(time.monotonic() - started, 5)

    def test_a_full_disk_is_reported(self):
        # One name fits the standard output's buffer: only its flush fails.
        for args, what in [(["-n", "100000"], "the names"), (["-n", "1"], "the names"),
                           (["--help"], "the help"), (["--version"], "the version"),
                           (["--list-categories"], "the categories")]:
            with self.subTest(args), open("/dev/full", "wb") as full:
                done = subprocess.run([PROGRAM, *args], cwd=SHIPPED_DIR, stdout=full,
                                      stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((done.returncode, done.stderr.decode()), (1, (
                    "quillbrook-names: cannot write %s: No space left on device\n" % what)))

    def test_a_terminal_gets_no_control_characters_a_pipe_gets_the_bytes(self):
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES), SCHEMA + """INSERT INTO RNames VALUES
                ('Welsh', 'male', 'Ann' || char(27) || ']0;owned' || char(7), '',
                 'Lee' || char(128, 155, 159));""")
            self.assertEqual(run([], cwd=folder).out,
                             "Ann\x1b]0;owned\x07 Lee\x80\x9b\x9f\n".encode())
            for fmt, shown in [("text", b"Ann?]0;owned? Lee???\r\n"),
                               # The terminal puts a CR before each LF.
                               ("csv", b"Ann?]0;owned?,,Lee???,male,Welsh,Ann?]0;owned? Lee???\r\r\n"),
                               ("jsonl", b'"Ann\\u001b]0;owned\\u0007 Lee\\u0080\\u009b\\u009f"}\r\n')]:
                with self.subTest(fmt):
                    status, seen = on_terminal(["--format", fmt], folder)
                    self.assertEqual(status, 0)
                    self.assertTrue(seen.endswith(shown), seen)

    def test_a_terminal_gets_no_control_characters_in_a_message_a_pipe_gets_the_bytes(self):
        argument = "x\x1b]0;title\x07\x9b"
        try_help = "Try 'quillbrook-names --help' for more information.\n"
        self.assertEqual(run([argument], cwd="/"), Run(2, b"", (
            "quillbrook-names: unexpected argument '%s'\n%s" % (argument, try_help)).encode()))
        self.assertEqual(on_terminal([argument], "/", "stderr"),
                         (2, b"quillbrook-names: unexpected argument 'x?]0;title??'\r\n"
                             + try_help.replace("\n", "\r\n").encode()))
        # A byte that is no UTF-8 is shown as U+FFFD, as the window shows it:
        # 0x9B alone is CSI to a terminal that reads 8-bit controls.
        self.assertEqual(on_terminal([os.fsdecode(b"x\x9b\x1b")], "/", "stderr"),
                         (2, ("quillbrook-names: unexpected argument 'x\ufffd?'\r\n"
                              + try_help.replace("\n", "\r\n")).encode()))
        # The engine's messages too, which quote the names file.
        with WorkFolder() as folder:
            make_file(os.path.join(folder, NAMES), """CREATE TABLE "T\x1b]0;x\x07" (a);
                CREATE VIEW RNames AS SELECT * FROM "T\x1b]0;x\x07"; DROP TABLE "T\x1b]0;x\x07";""")
            self.assertEqual(run([], cwd=folder).err,
                             b"quillbrook-names: no such table: main.T\x1b]0;x\x07\n")
            self.assertEqual(on_terminal([], folder, "stderr"),
                             (1, b"quillbrook-names: no such table: main.T?]0;x?\r\n"))

    def test_peak_memory_does_not_grow_with_the_count(self):
        def peak_kb(count):
            # GNU time measures its own child, which starts small; a child of
            # this process would start as big as Python, and hide growth.
            with WorkFolder() as folder:
                report = folder / "peak"
                done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(report), PROGRAM,
                                       "-n", str(count), "-g", "either", "--format", "csv"],
                                      cwd=SHIPPED_DIR, stdout=subprocess.DEVNULL, timeout=120)
                self.assertEqual(done.returncode, 0)
                return int(report.read_text().split()[-1])
        one = peak_kb(1)
        for count in [100_000, 1_000_000]:
            with self.subTest(count):
                self.assertLessEqual(peak_kb(count), 2 * one)


class MixTest(unittest.TestCase):
    """With a fixed seed, the shares of category and gender in the names drawn
    against the file's own shares: each row equally likely at every draw."""

    @staticmethod
    def chi_square_bound(freedom):
        # Wilson and Hilferty's approximation of the chi-square quantile at
        # 1 - 1e-4 (z = 3.719): a correct draw fails it once in 10,000 seeds.
        h = 2 / (9 * freedom)
        return freedom * (1 - h + 3.719 * math.sqrt(h)) ** 3

    def assertSharesMatch(self, drawn, expected_counts):
        total = sum(expected_counts.values())
        n = sum(drawn.values())
        self.assertLessEqual(set(drawn), set(expected_counts))
        chi = sum((drawn.get(k, 0) - n * c / total) ** 2 / (n * c / total)
                  for k, c in expected_counts.items())
        self.assertLess(chi, self.chi_square_bound(len(expected_counts) - 1), drawn)

    def draw(self, args, cwd):
        done = run(["-n", "100000", "--seed", "1", "--format", "csv", *args], cwd=cwd)
        self.assertEqual(done.status, 0)
        return collections.Counter((row[4], row[3]) for row in read_csv(done.out)[1])

    def test_every_category_and_gender_of_the_shipped_file_in_its_share(self):
        expected = collections.Counter((r[4], r[3]) for r in shipped_rows(None, "either"))
        self.assertSharesMatch(self.draw(["-g", "either"], SHIPPED_DIR), expected)

    def test_categories_of_unequal_size_in_the_share_of_their_rows(self):
        with WorkFolder() as folder:
            rows = []
            for category, gender, count in [("Welsh", "male", 600), ("Welsh", "female", 100),
                                            ("Dutch", "male", 250), ("Dutch", "female", 50),
                                            ("Czech", "male", 400)]:
                rows += ["('%s', '%s', 'G%d', '', 'S')" % (category, gender, i)
                         for i in range(count)]
            make_file(os.path.join(folder, NAMES),
                      SCHEMA + "INSERT INTO RNames VALUES %s;" % ",".join(rows))
            drawn = self.draw(["-g", "either", "-c", "English", "-c", "Dutch"], folder)
            self.assertSharesMatch(drawn, {("Welsh", "male"): 600, ("Welsh", "female"): 100,
                                           ("Dutch", "male"): 250, ("Dutch", "female"): 50})
            # Equal shares per category would put Dutch near a half; its rows
            # make it 30 %.
            dutch = sum(c for (category, _), c in drawn.items() if category == "Dutch")
            self.assertAlmostEqual(dutch / 100_000, 0.3, delta=0.01)


def command_rows():
    """The command's cases: each window row for Linux at its first click,
    as the same text on standard error or the same name on standard output,
    then the rows of COMMAND_CASES, where the command differs or goes
    further. A window row that is no case for the command is skipped, with
    the reason the table gives."""
    by_name = {case.name: case for case in hostile_cases.CASES}
    for case in hostile_cases.CASES:
        if not case.linux:
            continue
        marks = [pytest.mark.skip(reason=case.command)] if case.command else []
        args = SHAPES[case.shape]
        yield pytest.param(case, args, case.first, None, marks=marks,
                           id=" ".join([case.name, *args]))
    for row in hostile_cases.COMMAND_CASES:
        # A row of the command's own is made by its own maker.
        case = by_name[row.name] if row.name in by_name and not row.make else \
            hostile_cases.Case(row.name, "command", "", "", "", make=row.make or row.name)
        yield pytest.param(case, row.args, row.shown, row, id=" ".join([row.name, *row.args]))


SHAPES = {None: [], 0: ["--shape", "given"], 1: ["--shape", "surname"], 2: [],
          3: ["--shape", "initial"]}
FIGURES = "the command on each hostile file: case, arguments, time, peak memory"


def fixture_in(work, processes):
    """A hostile case's Fixture in the folder WORK, its background processes started by PROCESSES."""
    folder, aside = work / "dir", work / "aside"
    folder.mkdir(0o755)
    aside.mkdir()
    return hostile_makers.Fixture(folder, aside, MAKER, processes)


class HostileFilesTest:
    """The names files of the window's own hostile-file table, made by its own
    makers: for each, what the window shows at its first generation, here
    as the same text on standard error with status 1 and nothing on standard
    output, or as the same name on standard output; and the folder unchanged
    (or what the engine's recovery leaves, where the window's case says so)."""

    def test_a_fifo_swapped_in_under_the_names_file_is_refused_every_time_without_blocking(
            self, report):
        # 300 runs while the window's swapper changes the places of the names
        # file and a FIFO as fast as it can: each run reads the name or
        # refuses the FIFO it met, at once; none waits on the FIFO. First of
        # the class, so that the peak memory of this process's children is
        # that of these runs, not of the heavy cases.
        tries = 300
        with WorkFolder() as work:
            processes = Processes()
            fixture = fixture_in(work, processes)
            hostile_makers.make_fifo_beside(fixture)
            hostile_makers.start_swapping(fixture)
            outcomes, slowest = collections.Counter(), 0.0
            try:
                for _ in range(tries):
                    started = time.monotonic()
                    done = subprocess.run([PROGRAM], cwd=fixture.folder, capture_output=True,
                                          timeout=10)
                    slowest = max(slowest, time.monotonic() - started)
                    outcomes[(done.returncode, done.stdout, done.stderr)] += 1
            finally:
                processes.stop_all()
            peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            read = (0, b"Ann Lee\n", b"")
            refused = (1, b"", b"quillbrook-names: unable to open database file.\n")
            report(f"{tries} runs while swapped: {outcomes[read]} read, {outcomes[refused]}"
                   f" refused; the slowest {slowest * 1000:.0f} ms; peak memory"
                   f" {peak_kb // 1024} MB")
            assert sum(outcomes.values()) == tries
            assert set(outcomes) <= {read, refused}
            assert hostile_makers.swapped_back(fixture) is None

    @pytest.mark.parametrize("case, args, shown, row", command_rows())
    def test_each_case_as_the_window_meets_it(self, case, args, shown, row, report):
        if row and row.heavy and SANITIZED:
            # As the benchmarks' smoke runs: the sanitizers' allocator
            # changes both time and memory by design.
            pytest.skip("time and memory are the sanitizers' here")
        with WorkFolder() as work:
            processes = Processes()
            try:
                took, peak_kb = self.meet(case, args, shown, row, fixture_in(work, processes))
            finally:
                processes.stop_all()
        report(FIGURES, "%-28s %-40s %5.2f s %7.1f MB" % (
            case.name, " ".join(args), took, peak_kb * 1024 / 1e6))

    def meet(self, case, args, shown, row, fixture):
        """Runs one case and checks it; gives back its time and peak memory."""
        processes, folder, aside = fixture.processes, fixture.folder, fixture.aside
        # A case may name a folder below to start in (a long path, say).
        started_in = case.step("make")(fixture) or folder
        before = snapshot(folder)
        if case.ready:
            try:
                case.step("ready")(fixture)
            except hostile_makers.SkipCase as reason:
                pytest.skip(str(reason))

        command = [PROGRAM, *args]
        if case.user:
            if os.geteuid() != 0:
                pytest.skip("needs root to run as " + case.user)
            command = ["setpriv", "--reuid=" + case.user, "--regid=nogroup",
                       "--clear-groups", *command]
        # GNU time measures its own child, which starts small.
        peak = aside / "peak"
        command = ["/usr/bin/time", "-f", "%M", "-o", str(peak), *command]
        # Output that is all the bound lets through goes nowhere.
        discarded = row is not None and row.output == "discarded"
        out = subprocess.DEVNULL if discarded else subprocess.PIPE
        started = time.monotonic()
        # A session of its own, so that a run past its time is ended with
        # GNU time, not left behind.
        program = subprocess.Popen(command, cwd=started_in, stdout=out,
                                   stderr=subprocess.PIPE, start_new_session=True)
        try:
            stdout, stderr = program.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(program.pid, signal.SIGKILL)
            program.communicate()
            raise
        done = subprocess.CompletedProcess(command, program.returncode, stdout, stderr)
        took = time.monotonic() - started
        peak_kb = int(peak.read_text().split()[-1])
        for process in fixture.started:  # a lock holder lets go and ends
            assert processes.wait(process, 30) == 0

        if shown.startswith("box:"):
            expected = {shown[4:]}
            # Where the time bound and another bound are met at about the
            # same moment (a slow build), either may speak first.
            if took >= 10 and row is not None and row.or_after_10_s:
                expected.add(row.or_after_10_s)
            assert done.stderr.decode("utf-8") in \
                {"quillbrook-names: %s\n" % text for text in expected}
            assert done.returncode == 1
            if not discarded:
                assert done.stdout == b""
        else:
            assert (done.returncode, done.stderr) == (0, b"")
            assert done.stdout.decode("utf-8") == shown[5:] + "\n"
        low, high = (row and row.seconds) or (0, max(case.wait, 10))
        assert low <= took <= high, "took %.1f s" % took

        if not SANITIZED:
            assert peak_kb * 1024 <= 256_000_000, "peak %d kB" % peak_kb

        if case.after:
            assert case.step("after")(fixture) is None
        else:
            assert differences(before, snapshot(folder)) == []
        return took, peak_kb


SHIPPED_DIR = os.path.dirname(os.path.abspath(SHIPPED))


def groups():
    """The test classes of this file by the names the build gives them, each
    without its "Test"."""
    return [name.removesuffix("Test") for name, value in globals().items()
            if isinstance(value, type) and value.__module__ == __name__
            and name.endswith("Test")]


if __name__ == "__main__":
    if sys.argv[1:] == ["--list-groups"]:
        print("\n".join(groups()))
    else:
        sys.exit(pytest.main([__file__, *sys.argv[1:]]))
