#!/usr/bin/env bash
# Starts the tutor of the headless system in a lesson folder and waits for it
# to say that its main menu reached the display.
#   tutor_main_menu.sh PELORIN LESSON_FOLDER
set -euo pipefail
tutor=$1
lesson=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/out"
(cd "$lesson" && PELORIN_ANNOUNCE_READY=1 exec "$tutor") >"$work/out" 2>"$work/err" &
pid=$!
# Each line the tutor prints, until the main menu's; the end of its output
# (the tutor stopped) ends the wait too.
shown=0
while IFS= read -r line; do
  echo "$line"
  if [[ $line == "pelorin: main menu shown" ]]; then
    shown=1
    break
  fi
done <"$work/out"
if (( shown == 0 )); then
  echo "the tutor ended without showing its main menu; its errors:"
  cat "$work/err"
  exit 1
fi
# Still running once the menu is up: it waits for input rather than ending.
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the tutor ended right after showing its main menu"
  cat "$work/err"
  exit 1
fi
