#!/usr/bin/env python3
"""Writes data/names/outside/WordNet.tsv from WordNet 3.0's noun database.

    wordnet_people.py [DATA_NOUN] > data/names/outside/WordNet.tsv

DATA_NOUN is WordNet's data.noun (Debian's wordnet-base installs it as
/usr/share/wordnet/data.noun, the default). The people are the instances
(a synset with an instance-hypernym pointer, "@i") of the lexicographer file
noun.person (number 18): each of them is a particular, well-known person.

A person is listed by each of the synset's words that reads as a given name and
a surname the way a reader knows the person:
- two words, both capitalised: Abraham_Lincoln, Woodrow_Wilson;
- three words whose middle one is a particle (de, van, von, bin, ...): the surname is
  the particle and the last word (Charles_de_Gaulle, Vincent_van_Gogh).
A third capitalised word makes a name the person is seldom called by
(Thomas_Woodrow_Wilson): its first and last word alone would refuse every
Thomas Wilson, so such a word is left out; the synset's two-word form, where
WordNet has one, stands for the person. A word with a full stop or a digit
(St._Peter, J.R.R._Tolkien) or whose first word is in small letters (de_Gaulle,
doubting_Thomas) is no given name and surname either.
"""

import re
import sys

PERSON_FILE = "18"  # noun.person in WordNet's lexnames
NAME_WORD = r"[A-Z][A-Za-z'-]*"
TWO_WORDS = re.compile(rf"({NAME_WORD})_({NAME_WORD})")
PARTICLE_SURNAME = re.compile(rf"({NAME_WORD})_([a-z]+)_({NAME_WORD})")
# The particles a surname opens with; "the" and "of" make epithets and
# places (Agrippina_the_Elder, Catherine_of_Aragon), no surname.
PARTICLES = {"de", "von", "van", "le", "da", "di", "della", "du", "bin", "ben"}

NOTICE = """\
# Well-known people of WordNet 3.0: every instance of noun.person that WordNet
# names by a given name and a surname. Written by data/tool/wordnet_people.py
# from Debian's wordnet-base (/usr/share/wordnet/data.noun); do not edit by
# hand, run the script again. The description is the start of WordNet's gloss.
#
# WordNet 3.0 Copyright 2006 by Princeton University. All rights reserved.
# Permission to use, copy, modify and distribute this software and database
# and its documentation for any purpose and without fee or royalty is hereby
# granted, provided that you agree to comply with the following copyright
# notice and statements, including the disclaimer, and that the same appear on
# ALL copies of the software, database and documentation, including
# modifications that you make for internal use or for distribution.
# THIS SOFTWARE AND DATABASE IS PROVIDED "AS IS" AND PRINCETON UNIVERSITY MAKES
# NO REPRESENTATIONS OR WARRANTIES, EXPRESS OR IMPLIED. BY WAY OF EXAMPLE, BUT
# NOT LIMITATION, PRINCETON UNIVERSITY MAKES NO REPRESENTATIONS OR WARRANTIES
# OF MERCHANTABILITY OR FITNESS FOR ANY PARTICULAR PURPOSE OR THAT THE USE OF
# THE LICENSED SOFTWARE, DATABASE OR DOCUMENTATION WILL NOT INFRINGE ANY THIRD
# PARTY PATENTS, COPYRIGHTS, TRADEMARKS OR OTHER RIGHTS.
# The name of Princeton University or Princeton may not be used in advertising
# or publicity pertaining to distribution of the software and/or database.
# Title to copyright in this software, database and any associated
# documentation shall at all times remain with Princeton University and
# LICENSEE agrees to preserve same.
"""


def full_name(word):
    """(given name, surname) a synset word gives, or None."""
    match = TWO_WORDS.fullmatch(word)
    if match:
        return match.group(1), match.group(2)
    match = PARTICLE_SURNAME.fullmatch(word)
    if match and match.group(2) in PARTICLES:
        return match.group(1), match.group(2) + " " + match.group(3)
    return None


def who(gloss):
    """The gloss up to its first semicolon: what WordNet says the person was."""
    text = gloss.split(";")[0].strip()
    return " ".join(text.split())


def people(lines):
    """{(given, surname): who} of every person instance, first synset first."""
    found = {}
    for line in lines:
        if line.startswith(" "):  # the licence at the top of the file
            continue
        data, _, gloss = line.partition(" | ")
        fields = data.split()
        if fields[1] != PERSON_FILE:
            continue
        count = int(fields[3], 16)
        words = fields[4 : 4 + 2 * count : 2]
        rest = fields[4 + 2 * count :]
        pointers = rest[1 : 1 + 4 * int(rest[0]) : 4]
        if "@i" not in pointers:
            continue
        for word in words:
            name = full_name(word)
            if name and name not in found:
                found[name] = who(gloss)
    return found


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/wordnet/data.noun"
    with open(path, encoding="utf-8") as data:
        found = people(data)
    out = sys.stdout
    out.write(NOTICE)
    out.write("given\tsurname\twho\n")
    for (given, surname), description in sorted(found.items()):
        out.write(f"{given}\t{surname}\t{description}\n")


if __name__ == "__main__":
    main()
