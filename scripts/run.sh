#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the tutor with its bundled lesson pack.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh
scripts/build.sh release

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no DISPLAY is set; the tutor needs a desktop session (or try: xvfb-run scripts/run.sh)" >&2
fi

# The tutor reads its lessons from the working directory.
cd content
exec ../build/release/shell/pelorin "$@"
