#!/usr/bin/env bash
# Regenerates the bundled lesson pack in content/ from the tables in tools/lessons, lessons.tar included;
# pelorin-make prints what the pack holds. Run it after editing the tables and commit both.
# (Teachers making a lesson of their own run pelorin-make on their own folders: see docs/teachers.md.)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh
scripts/build.sh release >/dev/null
build/release/tools/pelorin-make tools/lessons content

# grep -c prints 0 but fails when nothing matches; an empty drill is still a count.
count() { grep -c "$1" "$2" || true; }

# A sign the drills show at sizes far apart has more than one picture: <code>-2.gif and on.
signs=$(grep -cv -- '-[0-9]*\.gif$' content/glyphs/glyphs.txt || true)
summary="content: $signs signs in $(count . content/glyphs/glyphs.txt) pictures; entries:"
for drill in $(scripts/drill-files.sh); do
  summary+=" ${drill%.txt} $(count '^W:' "content/$drill"),"
done
echo "${summary%,}; $(count '^L:' content/introduction.txt) introduction lines"
