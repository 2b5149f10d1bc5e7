#!/usr/bin/python3
"""windows/qt-notices.py on a small licences folder laid out as build-qt.sh
keeps Qt's (licenses/src/<folder>/qt_attribution.json and the licence files
beside it), so that it runs in the Linux suite, without the Windows Qt:

    qt_notices_test.py QT_NOTICES_SCRIPT

The fixture holds an attribution for every component the script leaves out
(it refuses a left-out id that the source does not have), a few that it keeps,
written as Qt 6.4.2 writes them: several copyright lines in one string, some
continued on indented lines, with the raw line breaks Qt's files carry; a
list of attributions in one file and a single one in another; a licence file
named by a path into another component's folder; a component without a
licence file or a copyright.
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = None  # set from the command line

# Every id the Windows build leaves out, as qt-notices.py names them, with the
# Vulkan components it leaves out by their prefix, whatever its case.
LEFT_OUT = [
    "android-native-style", "android-gradle-wrapper", "cocoa-platform-plugin",
    "qeventdispatcher_cf", "vera_font", "dejayvu", "xcb-xinput", "forkfd",
    "libdbus-1-headers", "pixman", "opengl-headers", "opengl-es2-headers", "libjpeg",
    "psl", "libpsl", "valgrind", "cycle", "linuxperf",
    "VulkanMemoryAllocator", "vulkan-headers",
]
# In files of their own below.
LEFT_OUT_BELOW = ["md4c", "freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf"]

# The components kept: (folder under src/, attribution file text, licence files).
# A Copyright value spans lines as Qt writes it, with raw line breaks.
PAINTING = textwrap.dedent('''\
    [
        {
            "Id": "grayraster",
            "Name": "Anti-aliasing rasterizer from FreeType 2",
            "QtUsage": "Used in Qt GUI.",
            "License": "Freetype Project License or GNU General Public License v2.0 only",
            "LicenseFile": "../../3rdparty/freetype/LICENSE.txt",
            "Copyright": "Copyright 2000-2016 by David Turner, Robert Wilhelm, and Werner Lemberg."
        },
        {
            "Id": "smooth-scaling-algorithm",
            "Name": "Smooth Scaling Algorithm",
            "QtUsage": "Used in Qt Gui (QImage::transformed() functions).",
            "License": "BSD 2-clause \\"Simplified\\" License and Imlib2 License",
            "LicenseFile": "QIMAGETRANSFORM_LICENSE.txt",
            "Copyright": "Copyright (C) 2004, 2005 Daniel M. Duley.
        (C) Carsten Haitzler and various contributors.
        (C) Willem Monsuwe <willem@stack.nl>"
        },
        {
            "Id": "xserverhelper",
            "Name": "X Server helper",
            "QtUsage": "Used in Qt GUI (QRegion).",
            "License": "X11 License and Historical Permission Notice and Disclaimer",
            "LicenseFile": "XCONSORTIUM_LICENSE.txt",
            "Copyright": "Copyright (c) 1987, 1988 X Consortium
    Copyright 1987, 1988 by Digital Equipment Corporation,
        Maynard, Massachusetts."
        }
    ]
    ''')
PCRE2 = textwrap.dedent('''\
    [
        {
            "Id": "pcre2",
            "Name": "PCRE2",
            "QtUsage": "Optionally used in Qt Core (QRegularExpression).",
            "Version": "10.42",
            "License": "BSD 3-clause \\"New\\" or \\"Revised\\" License",
            "LicenseFile": "LICENCE",
            "Copyright": "Copyright (c) 1997-2022 University of Cambridge
    Copyright (c) 2010-2020 Zoltan Herczeg"
        },
        {
            "Id": "pcre2-sljit",
            "Name": "PCRE2 - Stack-less Just-In-Time Compiler",
            "QtUsage": "Optionally used in Qt Core (QRegularExpression).",
            "License": "BSD 2-clause \\"Simplified\\" License",
            "LicenseFiles": ["LICENCE-SLJIT", "sljit/NOTICE"],
            "Copyright": "Copyright (c) Zoltan Herczeg"
        }
    ]
    ''')
ZLIB = textwrap.dedent('''\
    {
        "Id": "zlib",
        "Name": "Data Compression Library (zlib)",
        "QtUsage": "Optionally used in Qt Core and development tools.",
        "Version": "1.2.13",
        "License": "zlib License",
        "LicenseFile": "LICENSE",
        "Copyright": "(C) 1995-2022 Jean-loup Gailly and Mark Adler"
    }
    ''')
MD4 = textwrap.dedent('''\
    {
        "Id": "md4",
        "Name": "MD4",
        "QtUsage": "Used in Qt Core (QCryptographicHash)."
    }
    ''')
MD4C = textwrap.dedent('''\
    {
        "Id": "md4c",
        "Name": "MD4C",
        "QtUsage": "Optionally used in QTextDocument if configured with textmarkdownreader.",
        "License": "MIT License",
        "LicenseFile": "LICENSE.md",
        "Version": "0.4.8",
        "Copyright": "Copyright © 2016-2020 Martin Mitáš"
    }
    ''')


def freetype_attributions():
    entries = []
    for id_ in ("freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf"):
        entries.append(textwrap.indent(textwrap.dedent(f'''\
            {{
                "Id": "{id_}",
                "Name": "Left out {id_}",
                "License": "Freetype Project License",
                "LicenseFile": "LICENSE.txt",
                "Copyright": "Copyright (c) the holder of {id_}
            Copyright (c) another holder of {id_}"
            }}'''), "    "))
    return "[\n" + ",\n".join(entries) + "\n]\n"


KEPT = {
    # id: (name, copyright lines, licence texts)
    "grayraster": ("Anti-aliasing rasterizer from FreeType 2",
                   ["Copyright 2000-2016 by David Turner, Robert Wilhelm, and Werner Lemberg."],
                   ["The FreeType Project LICENSE (the freetype folder's)"]),
    "smooth-scaling-algorithm": ("Smooth Scaling Algorithm",
                                 ["Copyright (C) 2004, 2005 Daniel M. Duley.",
                                  "(C) Carsten Haitzler and various contributors.",
                                  "(C) Willem Monsuwe <willem@stack.nl>"],
                                 ["qimagetransform.cpp was contributed by Daniel M. Duley"]),
    "xserverhelper": ("X Server helper",
                      ["Copyright (c) 1987, 1988 X Consortium",
                       "Copyright 1987, 1988 by Digital Equipment Corporation,",
                       "Maynard, Massachusetts."],
                      ["Permission to use, copy, modify (X Consortium)"]),
    "pcre2": ("PCRE2",
              ["Copyright (c) 1997-2022 University of Cambridge",
               "Copyright (c) 2010-2020 Zoltan Herczeg"],
              ["PCRE2 LICENCE: BSD"]),
    "pcre2-sljit": ("PCRE2 - Stack-less Just-In-Time Compiler",
                    ["Copyright (c) Zoltan Herczeg"],
                    ["SLJIT LICENCE: BSD 2-clause", "sljit NOTICE kept beside"]),
    "zlib": ("Data Compression Library (zlib)",
             ["(C) 1995-2022 Jean-loup Gailly and Mark Adler"],
             ["zlib licence: provided 'as-is'"]),
    "md4": ("MD4", [], []),
}


def write(path: pathlib.Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def make_fixture(root: pathlib.Path, left_out=tuple(LEFT_OUT)) -> None:
    """A licences folder as build-qt.sh collects it."""
    src = root / "src"
    write(root / "LICENSES" / "LGPL-3.0-only.txt", "GNU LESSER GENERAL PUBLIC LICENSE\n")
    write(root / "debian" / "copyright", "Format: https://www.debian.org/doc/packaging-manuals/"
          "copyright-format/1.0/\nFiles: *\nCopyright: The Qt Company Ltd.\n")
    painting = src / "gui" / "painting"
    write(painting / "qt_attribution.json", PAINTING)
    write(painting / "QIMAGETRANSFORM_LICENSE.txt",
          "qimagetransform.cpp was contributed by Daniel M. Duley\n\n")
    write(painting / "XCONSORTIUM_LICENSE.txt", "Permission to use, copy, modify (X Consortium)\n")
    pcre2 = src / "3rdparty" / "pcre2"
    write(pcre2 / "qt_attribution.json", PCRE2)
    write(pcre2 / "LICENCE", "PCRE2 LICENCE: BSD\n")
    write(pcre2 / "LICENCE-SLJIT", "SLJIT LICENCE: BSD 2-clause\n")
    # Named as sljit/NOTICE, kept beside the attribution.
    write(pcre2 / "NOTICE", "sljit NOTICE kept beside\n")
    write(src / "3rdparty" / "zlib" / "qt_attribution.json", ZLIB)
    write(src / "3rdparty" / "zlib" / "LICENSE", "zlib licence: provided 'as-is'\n")
    write(src / "3rdparty" / "md4" / "qt_attribution.json", MD4)
    md4c = src / "3rdparty" / "md4c"
    write(md4c / "qt_attribution.json", MD4C)
    write(md4c / "LICENSE.md", "The MIT License of md4c\n")
    freetype = src / "3rdparty" / "freetype"
    write(freetype / "qt_attribution.json", freetype_attributions())
    write(freetype / "LICENSE.txt", "The FreeType Project LICENSE (the freetype folder's)\n")
    for id_ in left_out:
        folder = src / "left-out" / id_
        write(folder / "qt_attribution.json", textwrap.dedent(f'''\
            {{
                "Id": "{id_}",
                "Name": "Left out {id_}",
                "License": "Left-out Licence",
                "LicenseFile": "LICENSE",
                "Copyright": "Copyright (c) the holder of {id_}
            Copyright (c) another holder of {id_}"
            }}
            '''))
        write(folder / "LICENSE", f"the licence text of {id_}\n")


def normalised(text: str) -> str:
    return " ".join(text.split())


class QtNotices(unittest.TestCase):
    def run_script(self, root: pathlib.Path):
        output = root.parent / "Qt-third-party.txt"
        run = subprocess.run([sys.executable, SCRIPT, str(root), str(output)],
                             capture_output=True, text=True, check=False)
        return run, output

    def notices(self, **fixture):
        with tempfile.TemporaryDirectory() as temp:
            root = pathlib.Path(temp) / "licenses"
            make_fixture(root, **fixture)
            run, output = self.run_script(root)
            self.assertEqual(run.returncode, 0, run.stderr)
            return output.read_bytes()

    def sections(self, data: bytes):
        """The text before the first section, and each section by its heading:
        a line underlined with "=" on the next, up to the next such heading."""
        lines = data.decode("utf-8").replace("\r\n", "\n").split("\n")
        starts = [i for i in range(len(lines) - 1)
                  if lines[i] and lines[i + 1] == "=" * len(lines[i])]
        header = "\n".join(lines[:starts[0]] if starts else lines).strip()
        sections = {}
        for at, end in zip(starts, starts[1:] + [len(lines)]):
            self.assertNotIn(lines[at], sections, "two sections of one name")
            sections[lines[at]] = "\n".join(lines[at:end]).strip()
        return header, sections

    def test_every_line_ends_with_cr_lf(self):
        data = self.notices()
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a line feed without CR")
        self.assertNotIn(b"\r\r", data)

    def test_the_header_says_what_the_file_is(self):
        header, _ = self.sections(self.notices())
        self.assertEqual(header, "Third-party code inside Qt's DLLs and plugins, as Qt's source "
                         "lists it.\nQt itself is under the GNU LGPL version 3 "
                         "(Qt-LGPL-3.0-only.txt).")

    def test_a_component_left_out_gets_no_section(self):
        data = self.notices().decode("utf-8")
        _, sections = self.sections(data.encode("utf-8"))
        self.assertNotIn("MD4C", sections)
        for word in ("MD4C", "Martin Mitáš", "The MIT License of md4c", "0.4.8",
                     "textmarkdownreader"):
            self.assertNotIn(word, data)
        for id_ in LEFT_OUT + LEFT_OUT_BELOW:
            self.assertNotIn(f"Left out {id_}", sections)
            self.assertNotIn(f"holder of {id_}", data)
            self.assertNotIn(f"the licence text of {id_}", data)

    def test_every_component_kept_gets_its_section_in_folder_order(self):
        _, sections = self.sections(self.notices())
        self.assertEqual(list(sections), [
            # src/3rdparty/md4, pcre2 and zlib, then src/gui/painting, each file in its order.
            "MD4",
            "PCRE2", "PCRE2 - Stack-less Just-In-Time Compiler",
            "Data Compression Library (zlib)",
            "Anti-aliasing rasterizer from FreeType 2", "Smooth Scaling Algorithm",
            "X Server helper",
        ])
        for name, section in sections.items():
            self.assertEqual(section.split("\n")[1], "=" * len(name), name)

    def test_every_copyright_line_of_a_component_kept_is_carried(self):
        _, sections = self.sections(self.notices())
        for id_, (name, copyrights, _) in KEPT.items():
            section = normalised(sections[name])
            if not copyrights:
                self.assertNotIn("Copyright:", section, id_)
                continue
            at = section.find("Copyright: " + normalised(copyrights[0]))
            self.assertGreaterEqual(at, 0, f"{id_}: {copyrights[0]}\n{sections[name]}")
            for line in copyrights[1:]:
                found = section.find(normalised(line), at)
                self.assertGreater(found, at, f"{id_}: {line}\n{sections[name]}")
                at = found
            # Each copyright line once, and only there.
            for line in copyrights:
                self.assertEqual(section.count(normalised(line)), 1, f"{id_}: {line}")

    def test_the_fields_of_a_component_kept_are_labelled_on_one_line_each(self):
        _, sections = self.sections(self.notices())
        self.assertEqual(sections["PCRE2"].split("\n")[:6], [
            "PCRE2", "=====",
            "Used: Optionally used in Qt Core (QRegularExpression).",
            "Version: 10.42",
            'Licence: BSD 3-clause "New" or "Revised" License',
            "Copyright: Copyright (c) 1997-2022 University of Cambridge "
            "Copyright (c) 2010-2020 Zoltan Herczeg",
        ])
        # A field the attribution has not is not written, not even empty.
        self.assertEqual(sections["MD4"], "MD4\n===\nUsed: Used in Qt Core (QCryptographicHash).")

    def test_every_licence_file_of_a_component_kept_is_carried_whole(self):
        _, sections = self.sections(self.notices())
        for id_, (name, _, licences) in KEPT.items():
            # After the labelled fields and a blank line, in the order named.
            body = sections[name].split("\n\n", 1)[1] if "\n\n" in sections[name] else ""
            self.assertEqual(normalised(body), normalised(" ".join(licences)), id_)

    def test_a_missing_licence_file_fails_and_names_it(self):
        with tempfile.TemporaryDirectory() as temp:
            root = pathlib.Path(temp) / "licenses"
            make_fixture(root)
            (root / "src" / "3rdparty" / "zlib" / "LICENSE").unlink()
            run, output = self.run_script(root)
            self.assertNotEqual(run.returncode, 0)
            self.assertEqual(run.stderr.strip(), f"{root / 'src' / '3rdparty' / 'zlib'}: "
                             "licence file LICENSE of zlib is missing")
            self.assertFalse(output.exists())

    def test_a_left_out_id_the_source_does_not_have_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            root = pathlib.Path(temp) / "licenses"
            make_fixture(root, left_out=[i for i in LEFT_OUT if i not in ("pixman", "cycle")])
            run, output = self.run_script(root)
            self.assertNotEqual(run.returncode, 0)
            self.assertEqual(run.stderr.strip(), "left-out ids not in the source: cycle, pixman")
            self.assertFalse(output.exists())

    def test_the_same_folder_gives_the_same_bytes(self):
        self.assertEqual(self.notices(), self.notices())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
