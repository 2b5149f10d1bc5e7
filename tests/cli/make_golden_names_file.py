#!/usr/bin/env python3
"""Writes the names file the pinned output is drawn from, from the rows in
golden_names.tsv: a fixed sample of real names that no edit of the shipped
lists moves.

    make_golden_names_file.py ROWS_TSV OUTPUT   (PYTHONPATH holds tests/)
"""

import os
import sys

from harness.names_file import read_rows_tsv, write_names_file

rows_tsv, output = sys.argv[1:3]
partial = output + ".partial"
if os.path.exists(partial):
    os.remove(partial)
write_names_file(partial, read_rows_tsv(rows_tsv))
os.replace(partial, output)
