#!/usr/bin/env bash
# Configures and builds Pelorin with CMake and Ninja.
#   scripts/build.sh [release|debug|asan|tsan|fuzz|headless|web] [extra CMake options...]
# Each kind has its own build folder, build/<kind>, so switching kinds never rebuilds the others.
# headless builds the tutor for the headless system (PELORIN_SYSTEM=headless): no display and none
# of the desktop's libraries.
# web builds the tutor for the browser with Emscripten and assembles a static site in build/web/site
# (or in $PELORIN_WEB_DIR/site).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

kind=${1:-release}
(( $# > 0 )) && shift

# The browser build: Debian's Emscripten (its ports would need downloads, so none are used),
# stb for fonts and pictures, node for Emscripten's own tools, and headless Chromium to try the site.
build_web() {
  scripts/setup.sh emscripten libstb-dev nodejs chromium python3-websocket
  # Emscripten's optimiser runs on node and needs Debian's node modules above -O0.
  export NODE_PATH=/usr/share/nodejs

  # PELORIN_WEB_DIR builds elsewhere, e.g. to try a change beside the usual site.
  local dir=${PELORIN_WEB_DIR:-build/web}
  # The fonts the program carries under /fonts: Latin-1 subsets of Noto Sans.
  local fonts=$dir/fonts
  mkdir -p "$fonts"
  # CMake needs the fonts folder absolute; PELORIN_WEB_DIR may be either.
  fonts=$(cd "$fonts" && pwd)
  scripts/web-fonts.sh "$fonts"

  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELORIN_BUILD_TESTS=OFF -DPELORIN_BUILD_BENCH=OFF -DPELORIN_WEB_FONTS_DIR="$fonts" "$@"
  cmake --build "$dir" --parallel "$(nproc)" --target pelorin-web

  # The site: the page, the program and the lesson pack, all in one folder that any web server can serve.
  local site=$dir/site program=$dir/tools/web
  rm -rf "$site"
  mkdir -p "$site"
  # content/ holds lessons.tar too, the lesson in one file that the tutor asks for first: pelorin-make
  # writes it with the files, so the two never drift.
  cp -R content/. "$site"/
  cp tools/web/pelorin.html tools/web/coi-sw.js "$site"/
  # The page script takes its drill files from the drill table.
  local drills
  drills=$(scripts/drill-files.sh | sed "s/.*/'&'/" | paste -sd, - | sed 's/,/, /g')
  sed "s|/\* @DRILL_FILES@ \*/ null|[$drills]|" tools/web/pelorin-start.js >"$site"/pelorin-start.js
  if ! grep -q "var DRILL_FILES = \['" "$site"/pelorin-start.js; then
    echo "build.sh: the page script's drill files were not filled in" >&2
    exit 1
  fi
  cp "$program"/pelorin.js "$program"/pelorin.wasm "$program"/pelorin.data "$site"/
  if [[ -f "$program"/pelorin.worker.js ]]; then cp "$program"/pelorin.worker.js "$site"/; fi
  echo "build.sh: the site is in $site (scripts/serve-web.sh serves it)"
}

if [[ "$kind" == web ]]; then
  build_web "$@"
  exit 0
fi

case "$kind" in
  release) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  debug)   options=(-DCMAKE_BUILD_TYPE=Debug) ;;
  asan)    options=(-DCMAKE_BUILD_TYPE=Debug -DPELORIN_SANITIZE=ON) ;;
  tsan)    options=(-DCMAKE_BUILD_TYPE=Debug -DPELORIN_TSAN=ON) ;;
  fuzz)    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_FUZZ=ON -DPELORIN_BUILD_BENCH=OFF) ;;
  headless) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SYSTEM=headless) ;;
  *)
    echo "usage: scripts/build.sh [release|debug|asan|tsan|fuzz|headless|web] [extra CMake options...]" >&2
    exit 2
    ;;
esac

cmake -S . -B "build/$kind" -G Ninja "${options[@]}" "$@"
# One job a core: the machines this is built on have from 2 to 15 cores and memory to spare for each.
cmake --build "build/$kind" --parallel "$(nproc)"
