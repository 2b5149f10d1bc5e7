#!/usr/bin/env python3
"""Fails when a preset that builds what users get turns compiler warnings
into errors, or a test build does not.

A newer compiler's new warning (GCC 12's false -Wrestrict at -O3, say) must
never break a user's or packager's build: the program as a user builds it
(`release`) and the Windows program with its zip and MSI (`windows`) leave
QUILLBROOK_WERROR off, and `./dev.sh test` turns it on for its own Windows
build on the command line. The developer and matrix builds keep it on, so
that a warning still stops our own work.
"""
import json
import os
import sys

USERS_BUILDS = {"release", "windows"}


def resolved(presets, name):
    """The cache variables of preset NAME, its own over those it inherits
    (the first preset named in `inherits` wins over later ones)."""
    preset = presets[name]
    inherits = preset.get("inherits", [])
    variables = {}
    for parent in reversed([inherits] if isinstance(inherits, str) else inherits):
        variables.update(resolved(presets, parent))
    variables.update(preset.get("cacheVariables", {}))
    return variables


def problems(root):
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as file:
        listed = json.load(file)["configurePresets"]
    presets = {p["name"]: p for p in listed}
    found = []
    for name, preset in presets.items():
        if preset.get("hidden"):
            continue
        werror = resolved(presets, name).get("QUILLBROOK_WERROR", "OFF")
        if name in USERS_BUILDS and werror != "OFF":
            found.append(f"{name}: builds what users get, yet warnings stop it")
        if name not in USERS_BUILDS and werror != "ON":
            found.append(f"{name}: a test build, yet warnings do not stop it")
    for name in USERS_BUILDS - presets.keys():
        found.append(f"{name}: no such preset")
    with open(os.path.join(root, "dev.sh"), encoding="utf-8") as file:
        script = file.read()
    if '-DQUILLBROOK_WERROR="$werror"' not in script or "test_windows ON" not in script:
        found.append("dev.sh: the test run's Windows build does not turn warnings into errors")
    return found


def main():
    found = problems(sys.argv[1])
    for problem in found:
        print("FAIL:", problem)
    if not found:
        print("ok: warnings stop only the test builds")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
