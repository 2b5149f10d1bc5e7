#!/usr/bin/env python3
"""Writes the names file's rows into each layout that was compared for RNames.

    make_layouts.py NAMES_FILE OUT_DIR

Each candidate gets OUT_DIR/<name>.sqlite with the same rows, the same other
tables and the same columns in the same order; only the table's kind, its key,
its indexes, the statistics, the page size and the suggested cache size differ.
generation_bench --layouts=... then times the program's statements on all of
them in one run.
"""

import os
import sqlite3
import sys

COLUMNS = ("NAME_SET TEXT NOT NULL, GENDER TEXT NOT NULL, GivenName TEXT NOT NULL, "
           "MiddleInitial TEXT NOT NULL, Surname TEXT NOT NULL")
REST = "GivenName, MiddleInitial, Surname"
ROWID = f"CREATE TABLE RNames ({COLUMNS})"


def clustered(first, second):
    return (f"CREATE TABLE RNames ({COLUMNS}, PRIMARY KEY ({first}, {second}, {REST})) "
            "WITHOUT ROWID")


# name: (table, indexes, analyze, page size, suggest a cache that holds the file)
CANDIDATES = {
    # The layout before: a rowid table with an index per filter.
    "rowid-indexes": (ROWID, ["CREATE INDEX ByCategory ON RNames (NAME_SET, GENDER)",
                              "CREATE INDEX ByGender ON RNames (GENDER)"], False, 4096, False),
    "rowid-covering": (ROWID, [f"CREATE INDEX ByCategory ON RNames (NAME_SET, GENDER, {REST})",
                               f"CREATE INDEX ByGender ON RNames (GENDER, NAME_SET, {REST})"],
                       False, 4096, False),
    "rowid-category-only": (ROWID, ["CREATE INDEX ByCategory ON RNames (NAME_SET)",
                                    "CREATE INDEX ByGender ON RNames (GENDER)"], False, 4096,
                            False),
    "gender-first": (clustered("GENDER", "NAME_SET"), [], False, 4096, False),
    "gender-first-stat": (clustered("GENDER", "NAME_SET"), [], True, 4096, False),
    "gender-first-stat-32k": (clustered("GENDER", "NAME_SET"), [], True, 32768, False),
    "gender-first-stat-64k": (clustered("GENDER", "NAME_SET"), [], True, 65536, False),
    "gender-first-stat-4k-cache": (clustered("GENDER", "NAME_SET"), [], True, 4096, True),
    "gender-first-stat-32k-cache": (clustered("GENDER", "NAME_SET"), [], True, 32768, True),
    "gender-first-category-index": (clustered("GENDER", "NAME_SET"),
                                    ["CREATE INDEX ByCategory ON RNames (NAME_SET)"], False, 4096,
                                    False),
    "category-first": (clustered("NAME_SET", "GENDER"), [], False, 4096, False),
    "category-first-stat": (clustered("NAME_SET", "GENDER"), [], True, 4096, False),
    "category-first-stat-32k-cache": (clustered("NAME_SET", "GENDER"), [], True, 32768, True),
}


def make(source, target, table, indexes, analyze, page_size, cache):
    if os.path.exists(target):
        os.remove(target)
    db = sqlite3.connect(target, isolation_level=None)
    db.execute(f"PRAGMA page_size = {page_size}")
    db.execute("PRAGMA journal_mode = DELETE")
    db.execute(table)
    db.execute("ATTACH ? AS shipped", (source,))
    db.execute("BEGIN")
    db.execute("INSERT INTO RNames (NAME_SET, GENDER, GivenName, MiddleInitial, Surname) "
               "SELECT NAME_SET, GENDER, GivenName, MiddleInitial, Surname FROM shipped.RNames")
    for other in ("NameSources", "Notices"):
        db.execute(f"CREATE TABLE {other} AS SELECT * FROM shipped.{other}")
    for index in indexes:
        db.execute(index)
    db.execute("COMMIT")
    db.execute("DETACH shipped")
    if analyze:
        db.execute("ANALYZE")
    db.execute("VACUUM")
    if cache:
        pages = db.execute("PRAGMA page_count").fetchone()[0]
        db.execute(f"PRAGMA default_cache_size = {pages}")
    db.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for name, (table, indexes, analyze, page_size, cache) in CANDIDATES.items():
        target = os.path.join(out_dir, name + ".sqlite")
        make(source, target, table, indexes, analyze, page_size, cache)
        print(f"{target}: {os.path.getsize(target)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
