#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: small names files of many shapes, each a
few 512-byte pages, so that libFuzzer starts from files the engine accepts and
reaches the names code's paths from the first run.

    make_corpus.py [OUT_DIR]      (default: corpus/ beside this script)

The files are rewritten from scratch; the same SQLite version gives the same
bytes.
"""
import os
import sqlite3
import sys

COLUMNS = "NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT, Surname TEXT"
ROWS = """
    INSERT INTO RNames VALUES ('American', 'male', 'Ann', 'B', 'Lee');
    INSERT INTO RNames VALUES ('Welsh', 'female', 'Carys', 'M', 'Evans');
    INSERT INTO RNames VALUES ('Dutch', 'female', 'Famke', 'J', 'Jansen');
"""

# Name -> (pragmas run before anything is created, SQL that fills the file).
SEEDS = {
    "plain": ("", f"CREATE TABLE RNames ({COLUMNS});" + ROWS),
    "no-rows": ("", f"CREATE TABLE RNames ({COLUMNS});"),
    "no-middle-initial": ("", """
        CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, Surname TEXT);
        INSERT INTO RNames VALUES ('Welsh', 'male', 'Rhys', 'Owen');"""),
    "no-table": ("", "CREATE TABLE People (GivenName TEXT);"),
    "nulls": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('American', 'male', NULL, NULL, NULL);
        INSERT INTO RNames VALUES (NULL, NULL, 'Ann', NULL, 'Lee');"""),
    "odd-types": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('American', 'male', 42, 3.5, x'00ff41');
        INSERT INTO RNames VALUES ('Welsh', 'female', x'', -9223372036854775808, 1e308);
        INSERT INTO RNames VALUES ('Dutch', 'male', 'A' || char(0) || 'B', x'c328', 'Ö''Neill');"""),
    "untyped": ("", """
        CREATE TABLE RNames (NAME_SET, GENDER, GivenName, MiddleInitial, Surname, Extra BLOB);
        INSERT INTO RNames VALUES ('Czech', 'female', 'Jana', 'K', 'Nováková', zeroblob(40));"""),
    "capitalised-gender": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('American', 'Male', 'Ann', 'B', 'Lee');"""),
    "nocase": ("", """
        CREATE TABLE RNames (NAME_SET TEXT COLLATE NOCASE, GENDER TEXT COLLATE NOCASE,
                             GivenName TEXT, MiddleInitial TEXT, Surname TEXT);
        INSERT INTO RNames VALUES ('WELSH', 'FEMALE', 'Carys', 'M', 'Evans');"""),
    "lower-case-columns": ("", """
        CREATE TABLE RNames (name_set TEXT, gender TEXT, givenname TEXT, middleinitial TEXT,
                             surname TEXT);
        INSERT INTO RNames VALUES ('Dutch', 'male', 'Jan', 'P', 'Visser');"""),
    "view": ("", f"""
        CREATE TABLE People ({COLUMNS});
        INSERT INTO People VALUES ('Finnish', 'male', 'Juhani', 'T', 'Virtanen');
        CREATE VIEW RNames AS SELECT * FROM People;"""),
    "view-duplicate-columns": ("", f"""
        CREATE TABLE People ({COLUMNS});
        INSERT INTO People VALUES ('French', 'female', 'Chloé', 'A', 'Martin');
        CREATE VIEW RNames AS SELECT NAME_SET, GENDER, GivenName, Surname AS GivenName,
                                     MiddleInitial, Surname FROM People;"""),
    "view-computed": ("", """
        CREATE VIEW RNames AS SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER,
            upper('gwyn') AS GivenName, substr('Lloyd', 1, 1) AS MiddleInitial,
            printf('%s-%d', 'Jones', 7) AS Surname;"""),
    "view-recursive": ("", """
        CREATE VIEW RNames AS WITH RECURSIVE n(i) AS
                (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
            SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, 'Ifan' AS GivenName,
                   'D' AS MiddleInitial, i AS Surname FROM n;"""),
    # Never ends: only the statements' time bound stops it.
    "view-endless": ("", """
        CREATE VIEW RNames AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)
            SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER, 'Ifan' AS GivenName,
                   'D' AS MiddleInitial, i AS Surname FROM n;"""),
    # Long values come from hex(zeroblob()), which allocates once: printf's
    # padding grows its buffer in small steps, harmless natively but minutes
    # of copying under AddressSanitizer.
    "view-long-value": ("", """
        CREATE VIEW RNames AS SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER,
            hex(zeroblob(400000)) AS GivenName, 'D' AS MiddleInitial, 'Hughes' AS Surname;"""),
    "view-too-long-value": ("", """
        CREATE VIEW RNames AS SELECT 'Welsh' AS NAME_SET, 'male' AS GENDER,
            'Ifan' AS GivenName, 'D' AS MiddleInitial, hex(zeroblob(3000000)) AS Surname;"""),
    "without-rowid": ("", f"""
        CREATE TABLE RNames ({COLUMNS}, PRIMARY KEY (NAME_SET, GivenName)) WITHOUT ROWID;
        INSERT INTO RNames VALUES ('Japanese', 'female', 'Yui', 'S', 'Sato');"""),
    "indexed": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        CREATE INDEX ByCategory ON RNames (NAME_SET, GENDER);""" + ROWS),
    "generated-column": ("", """
        CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, Surname TEXT,
                             MiddleInitial TEXT GENERATED ALWAYS AS (substr(Surname, 1, 1)));
        INSERT INTO RNames (NAME_SET, GENDER, GivenName, Surname)
            VALUES ('Polish', 'male', 'Jan', 'Kowalski');"""),
    "fts5": ("", """
        CREATE VIRTUAL TABLE RNames USING fts5(NAME_SET, GENDER, GivenName, MiddleInitial, Surname);
        INSERT INTO RNames VALUES ('Swedish', 'female', 'Astrid', 'L', 'Lindqvist');"""),
    "utf16": ("PRAGMA encoding = 'UTF-16le';", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('Icelandic', 'female', 'Guðrún', 'Þ', 'Jónsdóttir');"""),
    "wal": ("PRAGMA journal_mode = WAL;", f"CREATE TABLE RNames ({COLUMNS});" + ROWS),
    "long-names": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('Welsh', 'male', printf('%.*c', 3000, 'a'), ' ',
                                   '  trailing and leading  ');"""),
    "quote-in-category": ("", f"""
        CREATE TABLE RNames ({COLUMNS});
        INSERT INTO RNames VALUES ('O''Brien''s', 'male', 'Sean', 'P', 'Brien');
        INSERT INTO RNames VALUES ('Welsh', 'male', 'Dai', 'R', 'Price');"""),
}

# Inputs that are no SQLite file at all.
RAW = {
    "empty": b"",
    "text": b"GivenName\tSurname\nAnn\tLee\n",
    "header-only": b"SQLite format 3\x00",
}


def make(path, pragmas, sql):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size = 512")
    if pragmas:
        db.execute(pragmas)
    db.executescript(sql)
    db.commit()
    if "WAL" not in pragmas:
        db.execute("VACUUM")
    else:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    for suffix in ("-wal", "-shm", "-journal"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, (pragmas, sql) in SEEDS.items():
        make(os.path.join(out, name + ".sqlite"), pragmas, sql)
    for name, content in RAW.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(content)
    total = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
    print(f"{len(SEEDS) + len(RAW)} seeds, {total} bytes in {out}")


if __name__ == "__main__":
    main()
