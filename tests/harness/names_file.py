"""The names file the Python tests write: the one table the program reads,
described here once, and a writer that fills it with Python's own SQLite."""

import sqlite3

# The columns and types of the shipped file's table, without its keys and
# checks: what a user's own names file typically holds.
SCHEMA = ("CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,"
          " Surname TEXT);")
COLUMNS = ("NAME_SET", "GENDER", "GivenName", "MiddleInitial", "Surname")


def write_names_file(path, rows):
    """Makes the names file PATH (which must not exist yet) holding ROWS,
    each a tuple in the order of COLUMNS."""
    db = sqlite3.connect(path)
    try:
        db.executescript(SCHEMA)
        db.executemany("INSERT INTO RNames VALUES (?, ?, ?, ?, ?)", rows)
        db.commit()
    finally:
        db.close()


def read_rows_tsv(path):
    """The rows of a tab-separated file whose first line names COLUMNS."""
    with open(path, encoding="utf-8", newline="\n") as f:
        lines = f.read().splitlines()
    if tuple(lines[0].split("\t")) != COLUMNS:
        raise ValueError("%s: the first line must be %s" % (path, "\t".join(COLUMNS)))
    return [tuple(line.split("\t")) for line in lines[1:]]
