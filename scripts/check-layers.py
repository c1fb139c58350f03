#!/usr/bin/env python3
"""Checks that every #include keeps to the layers of the source tree.

    scripts/check-layers.py [ROOT]

Each folder of the program is one layer and may include only the layers below
it: platform, korvane, lesson, screens, shell, then tools. Inside platform/,
the portable files include nothing of a system's folder, and one system's
folder nothing of another's, except that the browser's uses the stb faces and
decoders. A system library's headers (SDL, curl, Emscripten and the others)
appear only in the folder of the system that uses them, in the tests and
benchmarks of that folder (tests/platform/X/, bench/X/), and in tools/. Prints each offence as "file:line: why" and exits 1
when there is one.
"""
import os
import re
import sys

LAYERS = ["platform", "korvane", "lesson", "screens", "shell", "tools"]
# The system folders of platform/, and which others each may use.
SYSTEMS = {"desktop": set(), "web": {"stb"}, "stb": set(), "headless": set()}
# System headers by the folder allowed to include them.
SYSTEM_HEADERS = [
    (re.compile(r"^(SDL2?/|SDL[_.])"), "desktop", "SDL"),
    (re.compile(r"^curl/"), "desktop", "curl"),
    (re.compile(r"^(gif_lib\.h|jpeglib\.h|jerror\.h|png\.h|fontconfig/)"), "desktop", "a picture or font library"),
    (re.compile(r"^emscripten[/.]"), "web", "Emscripten"),
    (re.compile(r"^stb/"), "stb", "stb"),
]
SOURCE_DIRS = LAYERS + ["tests", "bench"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def system_folder(parts):
    """The system folder a path lies in: platform/X/..., tests/platform/X/... or bench/X/... (a benchmark's
    reference program written straight on the system, to hold the tutor to)."""
    if len(parts) > 2 and parts[0] == "platform" and parts[1] in SYSTEMS:
        return parts[1]
    if len(parts) > 3 and parts[0] == "tests" and parts[1] == "platform" and parts[2] in SYSTEMS:
        return parts[2]
    if len(parts) > 2 and parts[0] == "bench" and parts[1] in SYSTEMS:
        return parts[1]
    return None


def offences(path, parts, lines):
    layer = parts[0]
    home = system_folder(parts)
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, name = m.group(1) == '"', m.group(2)
        target = name.split("/")
        if quoted and target[0] in LAYERS:
            if layer in LAYERS and LAYERS.index(target[0]) > LAYERS.index(layer):
                yield number, f'{layer}/ may not include "{name}" from {target[0]}/, a higher layer'
            if target[0] == "platform" and len(target) > 2 and target[1] in SYSTEMS:
                there = target[1]
                allowed = home == there or (home is not None and there in SYSTEMS[home]) or layer in ("tests", "tools")
                if not allowed:
                    where = f"platform/{home}/" if home else f"{layer}/" if layer != "platform" else "portable platform code"
                    yield number, f'{where} may not include "{name}" from the system folder platform/{there}/'
        elif not quoted:
            for pattern, folder, library in SYSTEM_HEADERS:
                if pattern.match(name) and home != folder and layer != "tools":
                    yield number, f"<{name}> is {library}'s: only platform/{folder}/ (and its tests) may include it"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = 0
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, why in offences(rel, rel.split(os.sep), f):
                        print(f"{rel}:{number}: {why}")
                        found += 1
    if found:
        print(f"check-layers: {found} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
