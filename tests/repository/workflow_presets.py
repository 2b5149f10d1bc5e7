#!/usr/bin/env python3
"""Fails when a standard run has no workflow preset that configures, builds
and tests it, or when CMake does not take the presets file.

`cmake --workflow --preset NAME` runs the configure, build and test presets
of one build in turn; each of them must be the one of that build, or the
workflow builds one folder and tests another.
"""
import json
import os
import subprocess
import sys

# Each standard run: the configure preset its workflow's three steps are of.
WORKFLOWS = {
    "default": "default",
    "sanitize": "sanitize",
    "windows": "windows",
    "windows-core": "windows-core",
}
STEPS = ["configure", "build", "test"]


def problems(root):
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as file:
        presets = json.load(file)
    found = []
    kinds = {kind: {p["name"]: p for p in presets.get(f"{kind}Presets", [])} for kind in STEPS}
    workflows = {w["name"]: w for w in presets.get("workflowPresets", [])}
    for name, configure in WORKFLOWS.items():
        if name not in workflows:
            found.append(f"{name}: no workflow preset")
            continue
        steps = workflows[name]["steps"]
        kinds_run = [step["type"] for step in steps]
        if kinds_run != STEPS:
            found.append(f"{name}: its steps are {kinds_run}, not {STEPS}")
        for step in steps:
            preset = kinds[step["type"]].get(step["name"])
            if preset is None:
                found.append(f"{name}: its {step['type']} step names no preset ({step['name']})")
                continue
            of = preset["name"] if step["type"] == "configure" else preset.get("configurePreset")
            if of != configure:
                found.append(f"{name}: its {step['type']} step {step['name']} is of the "
                             f"build {of}, not {configure}")
    # CMake's own reading of the file, which checks the schema and that a
    # workflow's steps share one configure preset.
    listing = subprocess.run(["cmake", "--workflow", "--list-presets"], cwd=root,
                             capture_output=True, text=True)
    if listing.returncode != 0:
        found.append(f"cmake does not take the presets: {listing.stderr.strip()}")
    else:
        listed = {line.split('"')[1] for line in listing.stdout.splitlines() if '"' in line}
        for name in sorted(WORKFLOWS.keys() - listed):
            found.append(f"{name}: cmake --workflow --list-presets does not list it")
    return found


def main():
    found = problems(sys.argv[1])
    for problem in found:
        print("FAIL:", problem)
    if not found:
        print(f"ok: {', '.join(WORKFLOWS)} each configure, build and test one build")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
