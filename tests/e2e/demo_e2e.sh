#!/usr/bin/env bash
# The demonstration window on a real X display: it draws its panels, text and
# pictures, answers a click and a key, and ends with status 0 when closed.
# Usage: demo_e2e.sh PATH_TO_pelorin-demo PICTURE_FOLDER
source "$(dirname "$0")/lib.sh"
demo=$1
pictures=$2

e2e_start_x
"$demo" "$pictures" &
app=$!
win=$(e2e_wait_window "Pelorin platform demonstration")
read -r ox oy <<<"$(e2e_window_origin "$win")"

# The first frame: panel faces, the ankh (dark ink, scaled) over the stretched
# backdrop, and the backdrop showing through the ankh's transparent corners.
# The pictures load in the background: wait until the ankh has arrived.
e2e_wait_pixel $((ox + 140)) $((oy + 242)) 80 50 20 8 50 "scaled ankh" >/dev/null
shot=$(e2e_wait_pixel $((ox + 25)) $((oy + 25)) 240 230 200 0 50 "pointer panel face")
e2e_expect_pixel "$shot" $((ox + 235)) $((oy + 25)) 200 220 240 0 "key panel face"
read -r br bg bb <<<"$(e2e_pixel "$shot" $((ox + 95)) $((oy + 185)))"
[ "$br" -gt 150 ] && [ "$bg" -gt 120 ] && [ "$bb" -gt 80 ] || e2e_fail "backdrop behind the ankh's transparent corner is ($br $bg $bb)"
colours=$(e2e_colours_in "$shot" $((ox + 22)) $((oy + 95)) 300 20)
[ "$colours" -gt 4 ] || e2e_fail "no text drawn in the Dialog line ($colours colours)"
colours=$(e2e_colours_in "$shot" $((ox + 22)) $((oy + 130)) 300 24)
[ "$colours" -gt 4 ] || e2e_fail "no text drawn in the Arial line ($colours colours)"

# A click turns the pointer panel green; a key turns the key panel blue.
xdotool mousemove $((ox + 100)) $((oy + 50)) click 1
e2e_wait_pixel $((ox + 25)) $((oy + 25)) 0 140 80 0 50 "pointer panel after a click" >/dev/null
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key --window "$win" a
e2e_wait_pixel $((ox + 235)) $((oy + 25)) 0 0 200 0 50 "key panel after a key" >/dev/null

# The close box ends the program with status 0.
e2e_close_window "$win"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || e2e_fail "the demonstration ended with status $status"
echo "demonstration window: all checks passed"
