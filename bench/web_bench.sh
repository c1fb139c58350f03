#!/usr/bin/env bash
# Measures the tutor in a web page beside the desktop host (bench/web_bench.py), in a private Xvfb
# display for pelorin-host.
#   bench/web_bench.sh [NATIVE_BUILD_DIR] [RUNS]      (NATIVE_BUILD_DIR: build/release; RUNS: 5)
# Needs the site from scripts/build.sh web and pelorin-host from the native build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/release}
runs=${2:-5}
[ -f build/web/site/pelorin.html ] || { echo "web_bench.sh: no site; run scripts/build.sh web" >&2; exit 1; }
[ -x "$build/tools/pelorin-host" ] || { echo "web_bench.sh: no $build/tools/pelorin-host" >&2; exit 1; }
source tests/e2e/lib.sh
export PYTHONDONTWRITEBYTECODE=1
e2e_start_x
# Debian's python3, which has the websocket module that scripts/build.sh web installs.
/usr/bin/python3 bench/web_bench.py build/web/site "$build/tools/pelorin-host" "$runs"
