#!/usr/bin/env bash
# Sets up, builds and runs every test: first a release build (unit, GUI and end-to-end tests),
# then the headless system's build (no display, no system library), a build with AddressSanitizer
# and UndefinedBehaviorSanitizer (all but the end-to-end tests), the threaded paths under
# ThreadSanitizer, a short run of every fuzz target, and the web build in headless Chromium.
# Exits non-zero if any build or any test fails.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh

# A test that hangs must not eat the whole time budget; tests that need longer set their own TIMEOUT.
ctest_common=(--output-on-failure --timeout 300)
failed=()

scripts/build.sh release -DPELORIN_WERROR=ON
# End-to-end tests each drive a real X server and compare screenshots, so they run one at a time
# and without another test competing for the two cores.
ctest --test-dir build/release "${ctest_common[@]}" --parallel 2 --no-tests=error -LE e2e ||
  failed+=("release tests")
ctest --test-dir build/release "${ctest_common[@]}" -L e2e ||
  failed+=("release end-to-end tests")

# The headless system: the tutor and the tools built with none of the desktop's libraries, checked
# on the programs themselves, and the tutor started up to its main menu.
scripts/build.sh headless -DPELORIN_WERROR=ON
ctest --test-dir build/headless "${ctest_common[@]}" --no-tests=error ||
  failed+=("headless system tests")

# The sanitizer build uses clang, so every run also proves the code builds warning-free with both compilers.
CC=clang CXX=clang++ scripts/build.sh asan -DPELORIN_WERROR=ON -DPELORIN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan "${ctest_common[@]}" --parallel 2 --no-tests=error -LE e2e ||
  failed+=("AddressSanitizer/UBSan tests")

# The threads of the tutor (loading, answer checks, caret blink) under ThreadSanitizer: answers
# on two drills within their pause, Skip during the pause, the loading window's hand-overs,
# pictures read and decoded ahead of the loading window, a stand-alone lesson's pack read by the loader
# threads, the queue between the page and the program, the cache of what drawing makes from pictures.
CC=clang CXX=clang++ scripts/build.sh tsan -DPELORIN_WERROR=ON -DPELORIN_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan "${ctest_common[@]}" --parallel 2 --no-tests=error \
    -R "DrillTest|LoadFrameTest|AboutTest|InputField|LoadImage|Thread|PicturesAhead|ImageLoading|PageQueue|PictureCache|LocalLesson" ||
  failed+=("ThreadSanitizer tests")

# Every parser of outside input is fuzzed for a short while (clang's libFuzzer).
CC=clang CXX=clang++ scripts/build.sh fuzz -DPELORIN_WERROR=ON
ctest --test-dir build/fuzz "${ctest_common[@]}" -L fuzz ||
  failed+=("fuzz targets")

# The tutor in a real browser: the web build, then headless Chromium against the site on a loopback
# server, with the release build's desktop main menu as the reference frame. Screenshots of every
# case stay in build/web/test-output.
scripts/build.sh web
# The site's lesson pack holds the bundled lesson as it is (pelorin-check compares it file by file).
build/release/tools/pelorin-check --problems build/web/site >build/web/pack-check.txt ||
  failed+=("the site's lesson pack (build/web/pack-check.txt)")
timeout --kill-after=10 1800 tests/web/run.sh build/web/site build/release/shell/pelorin build/web/test-output ||
  failed+=("browser tests")
# The teacher's guide once more, now with the site: its last step publishes the lesson in a page.
ctest --test-dir build/release "${ctest_common[@]}" -R '^install[.]teacher$' ||
  failed+=("the teacher's guide with the web page")

if (( ${#failed[@]} > 0 )); then
  printf 'test.sh: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
