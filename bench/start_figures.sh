#!/usr/bin/env bash
# Every start figure beside its target in one run (bench/start_figures.py): the web page against the
# desktop stand-alone start, pelorin-host, the bare SDL2 program and the repaint, on the whole machine and
# pinned to two cores, in a private Xvfb display.
#   bench/start_figures.sh [NATIVE_BUILD_DIR] [RUNS]      (NATIVE_BUILD_DIR: build/release; RUNS: 9)
# Needs the site from scripts/build.sh web and the benchmarks and pelorin-host from the native build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/release}
runs=${2:-9}
[ -f build/web/site/pelorin.html ] || { echo "start_figures.sh: no site; run scripts/build.sh web" >&2; exit 1; }
for program in tools/pelorin-host bench/startup_bench bench/platform_bench; do
    [ -x "$build/$program" ] || { echo "start_figures.sh: no $build/$program" >&2; exit 1; }
done
source tests/e2e/lib.sh
export PYTHONDONTWRITEBYTECODE=1
e2e_start_x
# Debian's python3, which has the websocket module that scripts/build.sh web installs.
/usr/bin/python3 bench/start_figures.py "$build" build/web/site "$runs"
