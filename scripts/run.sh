#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the tutor with its bundled lesson pack.
# Until the tutor is built, starts the platform's demonstration window instead.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh
scripts/build.sh release

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no DISPLAY is set; the window needs a desktop session (or try: xvfb-run scripts/run.sh)" >&2
fi

if [[ -x build/release/shell/pelorin ]]; then
  # The tutor reads its lessons from the working directory.
  cd content
  exec ../build/release/shell/pelorin "$@"
elif [[ -x build/release/tools/pelorin-demo ]]; then
  exec build/release/tools/pelorin-demo tools/demo "$@"
else
  echo "run.sh: neither build/release/shell/pelorin nor build/release/tools/pelorin-demo was built" >&2
  exit 1
fi
