#!/usr/bin/env bash
# Configures and builds Pelorin with CMake and Ninja.
#   scripts/build.sh [release|debug|asan|tsan|fuzz] [extra CMake options...]
# Each kind has its own build folder, build/<kind>, so switching kinds never rebuilds the others.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

kind=${1:-release}
(( $# > 0 )) && shift

case "$kind" in
  release) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  debug)   options=(-DCMAKE_BUILD_TYPE=Debug) ;;
  asan)    options=(-DCMAKE_BUILD_TYPE=Debug -DPELORIN_SANITIZE=ON) ;;
  tsan)    options=(-DCMAKE_BUILD_TYPE=Debug -DPELORIN_TSAN=ON) ;;
  fuzz)    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_FUZZ=ON -DPELORIN_BUILD_BENCH=OFF) ;;
  *)
    echo "usage: scripts/build.sh [release|debug|asan|tsan|fuzz] [extra CMake options...]" >&2
    exit 2
    ;;
esac

cmake -S . -B "build/$kind" -G Ninja "${options[@]}" "$@"
# Two jobs: the machines this is built on have two cores, and more jobs only add memory pressure.
cmake --build "build/$kind" --parallel 2
