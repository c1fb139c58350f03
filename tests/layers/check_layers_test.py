#!/usr/bin/env python3
"""The layer check on small planted trees: each offence is reported with its
file and line and fails the check; what the layers and the build lists allow
passes. Every tree has the real list of system folders unless a case plants
its own."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
with open(os.path.join(os.path.dirname(os.path.abspath(CHECK)), "..", "platform", "systems.txt")) as f:
    SYSTEMS_TXT = f.read()

# (file, line to plant, expected report or None when the include is allowed)
CASES = [
    ("korvane/button.h", '#include "shell/pelorin.h"', 'korvane/button.h:2: korvane/ may not include "shell/pelorin.h"'),
    ("lesson/words.cpp", '#include "screens/mainpanel.h"', "lesson/words.cpp:2: lesson/ may not include"),
    ("platform/window.cpp", '#include "korvane/layout.h"', "platform/window.cpp:2: platform/ may not include"),
    ("screens/menu.cpp", "#include <SDL.h>", "screens/menu.cpp:2: <SDL.h> is SDL's"),
    ("platform/toolkit.cpp", "#include <SDL_ttf.h>", "platform/toolkit.cpp:2: <SDL_ttf.h> is SDL's"),
    ("platform/web/fetch.cpp", "#include <curl/curl.h>", "platform/web/fetch.cpp:2: <curl/curl.h> is curl's"),
    ("platform/desktop/x.cpp", "#include <emscripten/emscripten.h>", "is Emscripten's"),
    ("tests/shell/x_test.cpp", "#include <SDL.h>", "tests/shell/x_test.cpp:2: <SDL.h> is SDL's"),
    ("platform/font.cpp", '#include "platform/desktop/sdl_keys.h"', "portable platform code may not include"),
    ("platform/desktop/y.cpp", '#include "platform/web/web_keys.h"', "platform/desktop/ may not include"),
    ("shell/pelorin.cpp", '#include "platform/stb/picture_stb.h"', "shell/ may not include"),
    # Allowed: a lower layer, a system's own headers, the stb decoders in the
    # browser's folder, tests of a system folder, and tools.
    ("shell/pelorin.cpp", '#include "korvane/layout.h"', None),
    ("platform/desktop/sdl_backend.cpp", "#include <SDL.h>", None),
    ("platform/web/picture_web.cpp", '#include "platform/stb/picture_stb.h"', None),
    ("tests/platform/desktop/keys_test.cpp", "#include <SDL.h>", None),
    ("tools/lessonmaker/render.cpp", "#include <SDL_ttf.h>", None),
    ("tests/shell/loadframe_test.cpp", '#include "shell/loadframe.h"', None),
]

# Build lists: (files of the tree, expected report or None when it passes).
# Planted .cpp files are empty; what matters is whether a CMakeLists.txt names them.
BUILD_CASES = [
    ({"korvane/CMakeLists.txt": "file(GLOB SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)\n"
                                "add_library(korvane STATIC ${SOURCES})\n", "korvane/a.cpp": ""},
     "korvane/CMakeLists.txt:1: file(GLOB) builds whatever lies in the folder"),
    ({"tests/CMakeLists.txt": "add_executable(t shell/a_test.cpp)\n  file( glob_recurse MORE *.cpp)\n",
      "tests/shell/a_test.cpp": ""},
     "tests/CMakeLists.txt:2: file(GLOB)"),
    ({"korvane/CMakeLists.txt": "add_library(korvane STATIC\n  a.cpp)\n", "korvane/a.cpp": "", "korvane/b.cpp": ""},
     "korvane/b.cpp:1: no CMakeLists.txt lists this source"),
    ({"tests/CMakeLists.txt": "add_executable(shell_tests shell/a_test.cpp)\n",
      "tests/shell/a_test.cpp": "", "tests/shell/b_test.cpp": ""},
     "tests/shell/b_test.cpp:1: no CMakeLists.txt lists this source"),
    # A name in a comment builds nothing.
    ({"lesson/CMakeLists.txt": "add_library(lesson STATIC a.cpp)  # b.cpp comes later\n",
      "lesson/a.cpp": "", "lesson/b.cpp": ""},
     "lesson/b.cpp:1: no CMakeLists.txt lists this source"),
    # A folder no CMakeLists.txt reaches at all.
    ({"tools/CMakeLists.txt": "add_executable(t a.cpp)\n", "tools/a.cpp": "", "tools/extra/c.cpp": ""},
     "tools/extra/c.cpp:1: no CMakeLists.txt lists this source"),
    # Listed from a parent folder, through the source-folder variables, or in a variable's list.
    ({"CMakeLists.txt": "add_executable(x ${PROJECT_SOURCE_DIR}/bench/desktop/bare.cpp)\n",
      "bench/desktop/bare.cpp": "",
      "tests/CMakeLists.txt": "add_executable(d platform/desktop/keys_test.cpp\n"
                              "  ${CMAKE_CURRENT_SOURCE_DIR}/shell/a_test.cpp)\n"
                              "set(FUZZ_SOURCES\n  drill_fuzz.cpp)\n",
      "tests/platform/desktop/keys_test.cpp": "", "tests/shell/a_test.cpp": "", "tests/drill_fuzz.cpp": ""},
     None),
    # The system folders come from platform/systems.txt.
    ({"platform/systems.txt": "desktop system\nterm system stb\nstb unit\n",
      "platform/CMakeLists.txt": "add_library(platform STATIC term/cells.cpp)\n",
      "platform/term/cells.cpp": '#include "platform/stb/picture_stb.h"\n'},
     None),
    ({"platform/systems.txt": "desktop system\nterm system\nstb unit\n",
      "platform/CMakeLists.txt": "add_library(platform STATIC term/cells.cpp)\n",
      "platform/term/cells.cpp": '#include "platform/stb/picture_stb.h"\n'},
     'platform/term/cells.cpp:1: platform/term/ may not include "platform/stb/picture_stb.h"'),
]


def plant(root, files):
    """Writes the files, with the real system list unless one is given."""
    files = {"platform/systems.txt": SYSTEMS_TXT, **files}
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def judge(what, root, expected):
    run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    if expected is None:
        ok = run.returncode == 0 and run.stdout == ""
    else:
        ok = run.returncode == 1 and expected in run.stdout
    if not ok:
        print(f"FAIL {what}: exit {run.returncode}, output {run.stdout!r}, expected {expected!r}")
    return ok


failures = 0
for path, include, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        files = {path: "// planted\n" + include + "\n"}
        # A planted source is listed beside it, so that only its include is judged.
        if path.endswith(".cpp"):
            files[os.path.join(os.path.dirname(path), "CMakeLists.txt")] = f"add_library(x {os.path.basename(path)})\n"
        plant(root, files)
        failures += not judge(f"{path} with {include}", root, expected)

for files, expected in BUILD_CASES:
    with tempfile.TemporaryDirectory() as root:
        plant(root, files)
        failures += not judge(f"tree {sorted(files)}", root, expected)

total = len(CASES) + len(BUILD_CASES)
print(f"{total - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
