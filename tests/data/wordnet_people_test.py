#!/usr/bin/env python3
"""data/names/outside/WordNet.tsv is exactly what data/tool/wordnet_people.py
writes from the installed WordNet (Debian's wordnet-base); without WordNet the
test is skipped (status 77), since the user's build never needs it.

The script's rule for which words are a given name and a surname is checked on
a table of WordNet's own words, so that a change to it shows here and not only
as a longer or shorter list."""

import contextlib
import io
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "data" / "tool" / "wordnet_people.py"
DERIVED = ROOT / "data" / "names" / "outside" / "WordNet.tsv"
DATA_NOUN = pathlib.Path("/usr/share/wordnet/data.noun")

# (a synset word, the full name it lists, or None)
WORDS = [
    ("Abraham_Lincoln", ("Abraham", "Lincoln")),
    ("Woodrow_Wilson", ("Woodrow", "Wilson")),
    ("Thomas_Woodrow_Wilson", None),
    ("Charles_de_Gaulle", ("Charles", "de Gaulle")),
    ("Vincent_van_Gogh", ("Vincent", "van Gogh")),
    ("Osama_bin_Laden", ("Osama", "bin Laden")),
    ("Agrippina_the_Elder", None),
    ("Catherine_of_Aragon", None),
    ("de_Gaulle", None),
    ("doubting_Thomas", None),
    ("St._Peter", None),
    ("J.R.R._Tolkien", None),
    ("Lincoln", None),
    ("Eugene_O'Neill", ("Eugene", "O'Neill")),
    ("Claude_Levi-Strauss", ("Claude", "Levi-Strauss")),
]

# Two synsets of data.noun's own layout: a person (noun.person, 18, with an
# instance-hypernym pointer "@i") and a kind of person (no "@i"), which
# gives no one.
SYNSETS = (
    "11083656 18 n 03 Johnson 0 Samuel_Johnson 0 Dr._Johnson 0 002 @i 10794014 n 0000 "
    "@i 10664340 n 0000 | English writer and lexicographer (1709-1784); \"a man who ...\"\n"
    "10794014 18 n 01 writer 0 001 @ 10560637 n 0000 | writes (books or stories or articles "
    "or the like) professionally (for pay)\n"
)


def load_script():
    sys.path.insert(0, str(SCRIPT.parent))
    import wordnet_people  # pylint: disable=import-outside-toplevel

    return wordnet_people


def main():
    script = load_script()
    problems = []
    for word, expected in WORDS:
        got = script.full_name(word)
        if got != expected:
            problems.append(f"{word}: {got!r}, expected {expected!r}")
    people = script.people(io.StringIO(SYNSETS))
    expected = {("Samuel", "Johnson"): "English writer and lexicographer (1709-1784)"}
    if people != expected:
        problems.append(f"from two synsets: {people!r}, expected {expected!r}")
    if problems:
        print("\n".join(problems))
        return 1
    if not DATA_NOUN.exists():
        print(f"{DATA_NOUN} is not installed (Debian package wordnet-base): skipped")
        return 77
    out = io.StringIO()
    sys.argv = [str(SCRIPT), str(DATA_NOUN)]
    with contextlib.redirect_stdout(out):
        script.main()
    derived = DERIVED.read_text(encoding="utf-8")
    if out.getvalue() != derived:
        got = out.getvalue().splitlines()
        held = derived.splitlines()
        print(f"{DERIVED} differs from what {SCRIPT.name} writes: run it again")
        for line in sorted(set(got) ^ set(held))[:20]:
            print(("+ " if line in got else "- ") + line)
        return 1
    print(f"{derived.count(chr(10))} lines, as the script writes them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
