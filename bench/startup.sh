#!/usr/bin/env bash
# Measures the tutor's start-up in a private Xvfb display.
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/release}
runs=${2:-15}
source tests/e2e/lib.sh
e2e_start_x
"$build/bench/startup_bench" "$build/shell/pelorin" content "$runs"
