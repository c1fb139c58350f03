#!/usr/bin/env bash
# Builds the release configuration and makes the Debian package from it;
# prints the package's path. Install it with: apt-get install ./pelorin_*.deb
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh
# Build output goes to the error stream, so that the package path is all the standard output holds.
scripts/build.sh release >&2
cpack --config build/release/CPackConfig.cmake -B build/package >build/package.log 2>&1 || {
  cat build/package.log >&2
  echo "package.sh: cpack failed" >&2
  exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/release/CPackConfig.cmake)
deb="build/package/pelorin_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "package.sh: cpack did not make $deb" >&2; exit 1; }
realpath "$deb"
