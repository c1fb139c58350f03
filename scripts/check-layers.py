#!/usr/bin/env python3
"""Checks that every #include keeps to the layers of the source tree, and that
every build list is explicit.

    scripts/check-layers.py [ROOT]

Each folder of the program is one layer and may include only the layers below
it: platform, korvane, lesson, screens, shell, then tools. Inside platform/,
the portable files include nothing of a system's folder, and one system's
folder nothing of another's, except the units that platform/systems.txt (the
list the build reads too) says it uses. A system library's headers (SDL, curl,
Emscripten and the others) appear only in the folder of the system that uses
them, in the tests and benchmarks of that folder (tests/platform/X/, bench/X/),
and in tools/.

No CMakeLists.txt globs its sources (file(GLOB ...) builds whatever lies in a
folder and hides a file gone missing), and every .cpp file under a layer's
folder, tests/ or bench/ is named by a CMakeLists.txt.

Prints each offence as "file:line: why" and exits 1 when there is one.
"""
import os
import re
import sys

LAYERS = ["platform", "korvane", "lesson", "screens", "shell", "tools"]
# System headers by the folder allowed to include them.
SYSTEM_HEADERS = [
    (re.compile(r"^(SDL2?/|SDL[_.])"), "desktop", "SDL"),
    (re.compile(r"^curl/"), "desktop", "curl"),
    (re.compile(r"^(gif_lib\.h|jpeglib\.h|jerror\.h|png\.h|fontconfig/)"), "desktop", "a picture or font library"),
    (re.compile(r"^emscripten[/.]"), "web", "Emscripten"),
    (re.compile(r"^stb/"), "stb", "stb"),
]
SOURCE_DIRS = LAYERS + ["tests", "bench"]
# Folders whose CMakeLists.txt files are read, besides the root's.
BUILD_DIRS = SOURCE_DIRS + ["packaging"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
GLOB = re.compile(r"\bfile\s*\(\s*GLOB(_RECURSE)?\b", re.IGNORECASE)
LISTED = re.compile(r"[A-Za-z0-9_${}./+-]+\.cpp\b")
# The system folders of platform/ and the units each may use: platform/systems.txt.
SYSTEMS = {}


def read_systems(root):
    """platform/systems.txt: "folder kind uses..." a line, # for comments."""
    systems = {}
    with open(os.path.join(root, "platform", "systems.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) >= 2:
                systems[words[0]] = set(words[2:])
    return systems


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


def cmake_lists(root):
    """Every CMakeLists.txt of the tree, the root's first, outside build folders."""
    yield "CMakeLists.txt"
    for top in BUILD_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" in files:
                yield os.path.relpath(os.path.join(folder, "CMakeLists.txt"), root)


def build_list_offences(root):
    """Globs in the CMake files, and .cpp files that none of them names."""
    listed = set()
    for rel in cmake_lists(root):
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            continue
        here = os.path.dirname(rel)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                code = line.split("#", 1)[0]
                if GLOB.search(code):
                    yield rel, number, "file(GLOB) builds whatever lies in the folder: list the sources"
                for name in LISTED.findall(code):
                    for prefix, base in (("${CMAKE_CURRENT_SOURCE_DIR}/", here), ("${PROJECT_SOURCE_DIR}/", "")):
                        if name.startswith(prefix):
                            name = os.path.join(base, name[len(prefix):])
                            break
                    else:
                        name = os.path.join(here, name)
                    listed.add(os.path.normpath(name))
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                rel = os.path.relpath(os.path.join(folder, file), root)
                if file.endswith(".cpp") and os.path.normpath(rel) not in listed:
                    yield rel, 1, "no CMakeLists.txt lists this source, so it is never built"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    SYSTEMS.update(read_systems(root))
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
    broken_lists = 0
    for rel, number, why in build_list_offences(root):
        print(f"{rel}:{number}: {why}")
        broken_lists += 1
    if found:
        print(f"check-layers: {found} include(s) break the layers", file=sys.stderr)
    if broken_lists:
        print(f"check-layers: {broken_lists} problem(s) with the build lists", file=sys.stderr)
    return 1 if found or broken_lists else 0


if __name__ == "__main__":
    sys.exit(main())
