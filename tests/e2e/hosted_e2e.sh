#!/usr/bin/env bash
# The tutor embedded in a page, on a real X display, with the lesson pack on a
# local web server: the status button starts it over HTTP, reads "Pelorin is
# Running" once the main menu is up, "Redisplay Pelorin" once the main window
# is closed, and brings the same window back on the main menu. A drill file
# the server answers with 404, or never answers, leaves that drill empty and
# the rest working.
# Usage: hosted_e2e.sh PATH_TO_pelorin-host LESSON_PACK
source "$(dirname "$0")/lib.sh"
host=$(realpath "$1")
pack=$(realpath "$2")

e2e_start_x

# Starts the lesson server on the pack with extra options.
start_server() { e2e_start_lesson_server "$pack" "$@"; }

stop_server() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}

# Waits until the host has announced a line, at least COUNT times (default 1).
wait_line() {
    local line=$1 tenths=$2 count=${3:-1}
    for _ in $(seq 1 "$tenths"); do
        [ "$(grep -cxF "$line" "$E2E_TMP/out" || true)" -ge "$count" ] && return 0
        kill -0 "$app" 2>/dev/null || e2e_fail "the host ended while waiting for '$line': $(cat "$E2E_TMP/err")"
        sleep 0.1
    done
    e2e_fail "never saw '$line' (saw: $(tr '\n' '|' <"$E2E_TMP/out"))"
}

start_host() {
    PELORIN_ANNOUNCE_READY=1 "$host" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    app=$!
    wait_line "pelorin-host: status Start Pelorin" 100
    page=$(e2e_wait_window "^Pelorin host - ")
    read -r px py <<<"$(e2e_window_origin "$page")"
}

press_status() {
    xdotool mousemove $((px + 100)) $((py + 30)) click 1
    sleep 0.3
}

# Waits for the main menu after a press on "Start Pelorin"; sets the main
# window's id and origin.
wait_tutor() {
    wait_line "pelorin-host: status Pelorin is Running" "$1"
    win=$(e2e_wait_window "^Pelorin$")
    read -r ox oy <<<"$(e2e_window_origin "$win")"
}

click_at() {
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
    sleep 0.6
}

# Pixels of the status button's face inside its bevel with the text colours.
button_text() {  # shot r g b
    e2e_count_colour "$1" $((px + 4)) $((py + 4)) 192 52 "$2" "$3" "$4" 3
}

title_differs() {  # shot_a shot_b
    e2e_diff_pixels "$1" "$2" $((ox + 67)) $((oy + 10)) 316 28
}

# Red pixels of the answer message after pressing an answer on a drill.
answer_red() {
    local shot
    shot=$(e2e_shot)
    e2e_count_colour "$shot" $((ox + 45)) $((oy + 196)) 360 40 200 0 0 8
}

ends_with_status_0() {
    local status=0
    e2e_close_window "$page"
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || e2e_fail "the host ended with status $status ($1)"
}

# --- the lesson in one file (lessons.tar) over HTTP -----------------------------
start_server
start_host "http://127.0.0.1:$port/"
press_status
wait_tutor 600
grep -qx "200 /lessons.tar" "$server_log" || e2e_fail "the lesson pack did not come over HTTP"
# The pictures come from the pack alone; the text files are asked for all the same, once each (the
# server's may be newer than the pack's).
pictures=$(grep -cE "^[0-9a-z]+ /.*\.(gif|jpg)$" "$server_log" || true)
[ "$pictures" -eq 0 ] || e2e_fail "$pictures pictures were asked for beside the pack"
texts=$(grep -E "^[0-9a-z]+ /.*\.txt$" "$server_log" | awk '{print $2}' | sort)
wanted=$( (printf '%s\n' /glyphs/glyphs.txt /introduction.txt; "$E2E_DIR/../../scripts/drill-files.sh" | sed 's|^|/|') | sort)
[ "$texts" = "$wanted" ] ||
    e2e_fail "the text files were not asked for once each beside the pack: $(echo $texts)"
ends_with_status_0 "the packed lesson"
stop_server

# --- the whole lesson over HTTP, file by file (no pack) -------------------------
start_server --missing /lessons.tar
start_host "http://127.0.0.1:$port/"
shot=$(e2e_shot)
e2e_expect_pixel "$shot" $((px + 8)) $((py + 8)) 202 178 154 0 "start button face"
[ "$(button_text "$shot" 68 44 20)" -gt 20 ] || e2e_fail "no dark text on the start button"

press_status
wait_line "pelorin-host: status Pelorin is Loading" 50
wait_tutor 600
# The button changed only after the main menu reached the screen.
order=$(grep -nxF -e "pelorin-host: main menu shown" -e "pelorin-host: status Pelorin is Running" "$E2E_TMP/out" |
    cut -d: -f2- | tr '\n' '|')
[ "$order" = "pelorin-host: main menu shown|pelorin-host: status Pelorin is Running|" ] ||
    e2e_fail "running before the main menu was shown: $order"
grep -qx "200 /vocabulary.txt" "$server_log" || e2e_fail "the drill files did not come over HTTP"
grep -qx "200 /glyphs/glyphs.txt" "$server_log" || e2e_fail "the glyph list did not come over HTTP"
glyph_requests=$(grep -c "^200 /glyphs/.*\.gif$" "$server_log" || true)
[ "$glyph_requests" -gt 100 ] || e2e_fail "only $glyph_requests glyph pictures were fetched"
grep -v -e "^200 " -e "^404 /lessons.tar$" "$server_log" && e2e_fail "requests that failed or left the pack"

menu=$(e2e_shot)
[ "$(button_text "$menu" 68 44 20)" -gt 20 ] || e2e_fail "the running button's text is not dark again"
text=$(e2e_count_colour "$menu" $((ox + 67)) $((oy + 10)) 316 50 148 115 99 8)
[ "$text" -gt 40 ] || e2e_fail "no title or tips text on the main menu ($text pixels)"

# Closed from the Vocabulary drill, the window is hidden and the button offers it again.
click_at 324 274
drill=$(e2e_shot)
[ "$(title_differs "$menu" "$drill")" -gt 50 ] || e2e_fail "the Vocabulary button did not open the drill"
e2e_close_window "$win"
wait_line "pelorin-host: status Redisplay Pelorin" 50
e2e_wait_no_window "^Pelorin$"
kill -0 "$app" || e2e_fail "closing the main window ended the host"

press_status
wait_line "pelorin-host: status Pelorin is Running" 50 2
again=$(e2e_wait_window "^Pelorin$")
[ "$again" = "$win" ] || e2e_fail "a different window came back ($again, was $win)"
sleep 0.3
back=$(e2e_shot)
[ "$(title_differs "$menu" "$back")" -eq 0 ] || e2e_fail "the window came back on another screen than the main menu"

# Exit on the main menu hides it too.
click_at 378 368
wait_line "pelorin-host: status Redisplay Pelorin" 50 2
e2e_wait_no_window "^Pelorin$"
ends_with_status_0 "closing the host window"
stop_server

# --- a drill file that is missing, then one the server never answers ---------
for trouble in --missing --stall; do
    start_server "$trouble" /vocabulary.txt --missing /lessons.tar
    started=$(date +%s)
    start_host --fetch-timeout 3 "http://127.0.0.1:$port/index.html"
    press_status
    wait_tutor 600
    took=$(($(date +%s) - started))
    [ "$took" -le 30 ] || e2e_fail "$trouble: start-up took $took s"
    echo "hosted: start-up with $trouble /vocabulary.txt took about $took s"
    case $trouble in
        --missing) grep -qx "404 /vocabulary.txt" "$server_log" || e2e_fail "no 404 for the drill file" ;;
        --stall) grep -qx "stall /vocabulary.txt" "$server_log" || e2e_fail "the drill file was not stalled" ;;
    esac
    menu=$(e2e_shot)

    # The empty Vocabulary drill takes every answer as wrong.
    click_at 324 274
    click_at 329 300
    [ "$(answer_red)" -gt 20 ] || e2e_fail "$trouble: no red message on the empty Vocabulary drill"
    sleep 1.6
    click_at 70 368

    # The Determinants drill of the pack works: its first answer button is
    # one of four, and one of the four is right.
    click_at 324 206
    found_green=0
    for answer in "121 260" "329 260" "121 300" "329 300"; do
        read -r ax ay <<<"$answer"
        click_at "$ax" "$ay"
        shot=$(e2e_shot)
        green=$(e2e_count_colour "$shot" $((ox + 45)) $((oy + 196)) 360 40 0 140 80 8)
        if [ "$green" -gt 20 ]; then
            found_green=1
            break
        fi
        sleep 1.6
    done
    [ "$found_green" -eq 1 ] || e2e_fail "$trouble: no answer on the Determinants drill was right"
    sleep 1.6
    ends_with_status_0 "$trouble"
    stop_server
done
echo "hosted: all checks passed"
