#!/usr/bin/env bash
# The browser tests: first the desktop tutor's main menu, taken from the real program in a private X
# display, then every browser case against the built site (tests/web/web_test.py).
# Usage: tests/web/run.sh SITE_DIR PATH_TO_pelorin OUT_DIR
# Screenshots of both stay in OUT_DIR.
source "$(dirname "$0")/../e2e/lib.sh"
export PYTHONDONTWRITEBYTECODE=1
here=$(cd "$(dirname "$0")" && pwd)
site=$(realpath "$1")
program=$(realpath "$2")
out=$(mkdir -p "$3" && realpath "$3")
pack=$(realpath "$here/../../content")

[ -f "$site/pelorin.html" ] || e2e_fail "no site in $site (scripts/build.sh web builds it)"

e2e_start_x
xdotool mousemove 1000 750
e2e_start_tutor "$pack" "$program"
# The frame is taken once two shots in a row agree: the window has finished drawing.
import -window "$win" "$E2E_TMP/a.png"
for _ in $(seq 1 50); do
    sleep 0.1
    import -window "$win" "$E2E_TMP/b.png"
    same=$(compare -metric AE "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1 || true)
    [ "$same" = 0 ] && break
    mv "$E2E_TMP/b.png" "$E2E_TMP/a.png"
done
[ "$same" = 0 ] || e2e_fail "the desktop main menu kept changing"
cp "$E2E_TMP/b.png" "$out/desktop-menu.png"
e2e_stop "$app"

# Debian's python3, which has the websocket module that scripts/build.sh web installs.
/usr/bin/python3 "$here/web_test.py" "$site" "$out" --desktop-menu "$out/desktop-menu.png"
