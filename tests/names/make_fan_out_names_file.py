#!/usr/bin/env python3
"""Writes a names file of a few kilobytes whose RNames is a view that fans out
while the engine compiles a statement over it.

Each level holds WIDTH views, each the UNION ALL of every view of the level
below; the lowest views are one row of literals. A SELECT over RNames thus
stands for WIDTH ** LEVELS SELECTs, every one of which the engine copies out
of the views and compiles. With the 8 levels of 4 made by default, each view
is reached at most 16,384 times, below the engine's own bound of 65,535
references to one view, so compiling goes on until the program's bounds stop
it: without them it takes the engine seconds (up to tens of seconds on a busy
machine) and a quarter of a gigabyte and more.

    make_fan_out_names_file.py FILE [--levels N] [--width W]
"""

import argparse
import os
import sqlite3

COLUMNS = ("'Welsh' AS NAME_SET, 'male' AS GENDER, 'Ann' AS GivenName, "
           "'' AS MiddleInitial, 'Lee' AS Surname")


def write_names_file(path, levels, width):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    below = []
    for i in range(width):
        db.execute(f"CREATE VIEW v0_{i} AS SELECT {COLUMNS}")
        below.append(f"v0_{i}")
    for level in range(1, levels):
        union = " UNION ALL ".join(f"SELECT * FROM {view}" for view in below)
        names = [f"v{level}_{i}" for i in range(width)]
        for name in names:
            db.execute(f"CREATE VIEW {name} AS {union}")
        below = names
    db.execute("CREATE VIEW RNames AS " +
               " UNION ALL ".join(f"SELECT * FROM {view}" for view in below))
    db.commit()
    db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--levels", type=int, default=8)
    parser.add_argument("--width", type=int, default=4)
    options = parser.parse_args()
    write_names_file(options.file, options.levels, options.width)


if __name__ == "__main__":
    main()
