#!/usr/bin/python3
"""windows/NOTICES.txt.in against windows/Package.cmake, which configures it
into the packages' Licenses/NOTICES.txt, read as text, so that it runs in the
Linux suite without the Windows build:

    notices_template_test.py WINDOWS_DIR

- every @NAME@ of the template is one that the Windows build's CMake code
  (windows/, cmake/) sets: configure_file with @ONLY leaves a name it does
  not know empty, and the notice would read "built from Debian's source
  package , configured with";
- the licence files the template names are exactly those Package.cmake puts
  beside it in Licenses/, and NOTICES.txt itself is none of them.
The Windows suite (tests/windows/package_test.py notices) checks the same
folder as packaged.
"""
import pathlib
import re
import sys
import unittest

WINDOWS = None  # set from the command line

# Set by CMake itself for the project.
CMAKE_VARIABLES = {"PROJECT_VERSION"}


def template() -> str:
    return (WINDOWS / "NOTICES.txt.in").read_text(encoding="utf-8")


def package() -> str:
    return (WINDOWS / "Package.cmake").read_text(encoding="utf-8")


def build_scripts() -> str:
    """The Windows build's CMake code, where the names it configures with are set."""
    files = sorted(WINDOWS.glob("*.cmake")) + [WINDOWS / "CMakeLists.txt"]
    files += sorted((WINDOWS.parent / "cmake").glob("*.cmake"))
    return "\n".join(f.read_text(encoding="utf-8") for f in files)


def defined(cmake: str) -> set:
    names = set(re.findall(r"\bset\(\s*(\w+)", cmake))
    names |= set(re.findall(r'\blist\(\s*JOIN\s+\w+\s+(?:"[^"]*"|\S+)\s+(\w+)\s*\)', cmake))
    names |= set(re.findall(r"\bquillbrook_debian_source\(\s*\S+\s+(\w+)\s*\)", cmake))
    return names


def licence_files(cmake: str) -> set:
    """The files Package.cmake writes into Licenses/, NOTICES.txt aside."""
    copied = set(re.findall(r'"[^"=]+=([\w.-]+)"', cmake.split("set(copied_notices", 1)[1]
                            .split(")", 1)[0]))
    written = set(re.findall(r"\$\{notices_dir\}/([\w.-]+\.txt)", cmake))
    return (copied | written) - {"NOTICES.txt"}


class NoticesTemplate(unittest.TestCase):
    def test_every_placeholder_is_set_by_the_package_script(self):
        placeholders = set(re.findall(r"@(\w+)@", template()))
        self.assertTrue(placeholders, "the template has no placeholder at all")
        unknown = placeholders - defined(build_scripts()) - CMAKE_VARIABLES
        self.assertEqual(unknown, set(), "placeholders that the Windows build does not set")

    def test_the_licence_files_named_are_those_the_package_puts_beside_it(self):
        text = re.sub(r"@\w+@", "", template())
        named = set(re.findall(r"[\w.-]+\.txt", text))
        self.assertNotIn("NOTICES.txt", named)
        written = licence_files(package())
        self.assertGreaterEqual(len(written), 8, sorted(written))
        self.assertEqual(named - written, set(), "named in NOTICES.txt.in, not in Licenses/")
        self.assertEqual(written - named, set(), "in Licenses/, not named in NOTICES.txt.in")

    def test_the_template_is_configured_into_the_licences_folder_with_only_at_names(self):
        self.assertRegex(package(), r"configure_file\(\$\{CMAKE_CURRENT_LIST_DIR\}/NOTICES\.txt\.in"
                         r" \$\{notices_dir\}/NOTICES\.txt @ONLY\)")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    WINDOWS = pathlib.Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
