#!/usr/bin/env bash
# The tutor on a real X display: it starts in a lesson folder, shows the main
# menu, goes to every screen and back, opens and closes the About box three
# ways, judges answers in green and red, and ends with status 0.
# Usage: tutor_e2e.sh PATH_TO_pelorin LESSON_PACK SMALL_LESSON_FOLDER
source "$(dirname "$0")/lib.sh"
tutor=$(realpath "$1")
pack=$(realpath "$2")
small=$(realpath "$3")

e2e_start_x

# A click at a point of the 450 x 400 main window.
# Clicks are spaced well apart so that two never make a double click.
click_at() {
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
    sleep 0.6
}

# The title line tells the screens apart.
title_shot() { e2e_shot; }
title_differs() {  # shot_a shot_b -> number of differing pixels in the title line
    e2e_diff_pixels "$1" "$2" $((ox + 67)) $((oy + 10)) 316 28
}

ends_with_status_0() {
    local status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || e2e_fail "the tutor ended with status $status ($1)"
}

# --- the bundled lesson pack -------------------------------------------------
e2e_start_tutor "$pack" "$tutor"
menu=$(e2e_shot)
# The title and the tips line in the text colour, the seven rings drawn.
text=$(e2e_count_colour "$menu" $((ox + 67)) $((oy + 10)) 316 50 148 115 99 8)
[ "$text" -gt 40 ] || e2e_fail "no title or tips text on the main menu ($text pixels)"
colours=$(e2e_colours_in "$menu" $((ox + 158)) $((oy + 120)) 134 36)
[ "$colours" -gt 8 ] || e2e_fail "the Introduction button is not drawn ($colours colours)"

# A button that a screen switch hides under the pointer forgets that it was
# pointed at: after Vocabulary, then Main, with the pointer moved out of the
# window, the main menu looks as it does with the pointer never on it.
pointer_out() {
    # A corner of the screen the 450 x 400 window does not cover.
    if [ $((ox + 450)) -lt 1014 ] && [ $((oy + 400)) -lt 758 ]; then
        xdotool mousemove 1018 762
    else
        xdotool mousemove 2 2
    fi
    sleep 0.6
}
vocabulary_and_tips_differ() {  # shot_a shot_b -> differing pixels of the Vocabulary button and the tips line
    echo $(( $(e2e_diff_pixels "$1" "$2" $((ox + 256)) $((oy + 256)) 135 36) +
             $(e2e_diff_pixels "$1" "$2" $((ox + 45)) $((oy + 44)) 360 30) ))
}
pointer_out
untouched=$(e2e_shot)
xdotool mousemove $((ox + 324)) $((oy + 274))
sleep 0.6
pointed=$(e2e_shot)
# The comparison below can see the pointed-at ring and the tip.
[ "$(vocabulary_and_tips_differ "$untouched" "$pointed")" -gt 100 ] ||
    e2e_fail "pointing at Vocabulary changes neither its ring nor the tips line"
click_at 324 274
click_at 70 368
pointer_out
left=$(e2e_shot)
[ "$(title_differs "$untouched" "$left")" -eq 0 ] || e2e_fail "Main on the Vocabulary drill did not show the main menu"
differing=$(vocabulary_and_tips_differ "$untouched" "$left")
[ "$differing" -eq 0 ] ||
    e2e_fail "after Vocabulary, Main and leaving: Vocabulary or the tips line still shows the pointer ($differing pixels)"

# Every screen has its own title; Main brings the same main menu back.
#              button on the menu   Main button on that screen
for screen in "225 138" "126 206" "324 206" "126 274" "324 274"; do
    read -r bx by <<<"$screen"
    click_at "$bx" "$by"
    shot=$(e2e_shot)
    [ "$(title_differs "$menu" "$shot")" -gt 50 ] || e2e_fail "the button at ($bx,$by) did not change the screen"
    click_at 70 368
    back=$(e2e_shot)
    [ "$(title_differs "$menu" "$back")" -eq 0 ] || e2e_fail "Main from the screen of ($bx,$by) did not show the main menu"
done

# The introduction pages forward and back.
click_at 225 138
first=$(e2e_shot)
click_at 276 368
second=$(e2e_shot)
[ "$(e2e_diff_pixels "$first" "$second" $((ox + 45)) $((oy + 48)) 380 290)" -gt 100 ] || e2e_fail "Next did not turn the page"
click_at 154 368
again=$(e2e_shot)
[ "$(e2e_diff_pixels "$first" "$again" $((ox + 45)) $((oy + 48)) 380 290)" -eq 0 ] || e2e_fail "Previous did not return to the first page"
click_at 70 368

# The About box closes with Escape, with Close and with its close box.
for way in escape close closebox; do
    click_at 72 368
    about=$(e2e_wait_window "About Tutor")
    case $way in
        escape) xdotool key --window "$about" Escape ;;
        close) read -r ax ay <<<"$(e2e_window_origin "$about")"; xdotool mousemove $((ax + 130)) $((ay + 253)) click 1 ;;
        closebox) e2e_close_window "$about" ;;
    esac
    e2e_wait_no_window "About Tutor"
    # The About button counts its click as ending when the box closes, and
    # takes a press within 200 ms of that for a bounce.
    sleep 0.4
done

# The Exit button ends the tutor.
click_at 378 368
ends_with_status_0 "Exit on the main menu"

# --- answers, on the small lesson folder ---------------------------------------
# Its Determinants drill has one word, so every answer is right; its
# Transliteration drill is empty, so every answer is wrong.
e2e_start_tutor "$small" "$tutor"
click_at 324 206
click_at 121 260
shot=$(e2e_shot)
green=$(e2e_count_colour "$shot" $((ox + 45)) $((oy + 196)) 360 40 0 140 80 8)
[ "$green" -gt 20 ] || e2e_fail "no green message after a right answer ($green pixels)"
sleep 1.6
shot=$(e2e_shot)
green=$(e2e_count_colour "$shot" $((ox + 45)) $((oy + 196)) 360 40 0 140 80 8)
[ "$green" -eq 0 ] || e2e_fail "the green message stayed after its pause ($green pixels)"
click_at 70 368

click_at 126 274
click_at 329 300
shot=$(e2e_shot)
red=$(e2e_count_colour "$shot" $((ox + 45)) $((oy + 196)) 360 40 200 0 0 8)
[ "$red" -gt 20 ] || e2e_fail "no red message after a wrong answer ($red pixels)"

# The window's close box ends the tutor from a drill screen.
e2e_close_window "$win"
ends_with_status_0 "close box on a drill"
echo "tutor: all checks passed"
