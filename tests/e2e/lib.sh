# Shared helpers of the end-to-end tests: a private X server, waiting for a
# window, reading screenshot pixels. Source it; call e2e_start_x first.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_TMP=$(mktemp -d)
E2E_XVFB=

# Stops processes of this script: TERM, then KILL for any still there after
# five seconds; each is reaped before this returns.
e2e_stop() {
    [ "$#" -gt 0 ] || return 0
    kill "$@" 2>/dev/null || true
    (sleep 5 && kill -KILL "$@" 2>/dev/null) </dev/null >/dev/null 2>&1 &
    local guard=$! pid
    for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
    kill "$guard" 2>/dev/null || true
    wait "$guard" 2>/dev/null || true
}

# Ends everything the script started in the background and has not waited
# for yet (the programs, servers and Xvfb), the X server last, so that nothing
# of a test outlives it, whether it passed or failed.
e2e_cleanup() {
    local pid others=()
    for pid in $(jobs -p); do
        [ "$pid" = "$E2E_XVFB" ] || others+=("$pid")
    done
    e2e_stop "${others[@]}"
    [ -z "$E2E_XVFB" ] || e2e_stop "$E2E_XVFB"
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
# An interrupted or timed-out test still cleans up: exiting runs the trap above.
trap 'exit 130' INT
trap 'exit 143' TERM

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_LAST_SHOT:-}" ] && [ -f "$E2E_LAST_SHOT" ] && [ -n "${E2E_KEEP:-}" ]; then
        cp "$E2E_LAST_SHOT" "$E2E_KEEP" && echo "last screenshot kept in $E2E_KEEP" >&2
    fi
    exit 1
}

# Starts a private Xvfb and points DISPLAY at it. The server picks a free
# display number itself and writes it to the given descriptor once it takes
# clients, so tests started side by side never pick the same one.
e2e_start_x() {
    local numfile="$E2E_TMP/display" n=
    : >"$numfile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB=$!
    for _ in $(seq 1 100); do
        # The number is complete once its line has ended.
        if [ "$(wc -l <"$numfile")" -ge 1 ]; then
            n=$(head -n 1 "$numfile")
            break
        fi
        kill -0 "$E2E_XVFB" 2>/dev/null || e2e_fail "Xvfb ended during start-up: $(tail -n 5 "$E2E_TMP/xvfb.log")"
        sleep 0.1
    done
    [[ "$n" =~ ^[0-9]+$ ]] || e2e_fail "Xvfb named no display within 10 s: $(tail -n 5 "$E2E_TMP/xvfb.log")"
    export DISPLAY=":$n"
    xdpyinfo >/dev/null 2>&1 || e2e_fail "Xvfb on :$n takes no clients"
}

# Waits until a window with the title is mapped; prints its id.
# Up to 30 s: a loaded CI machine has been seen to need more than 10.
e2e_wait_window() {
    local title=$1 id
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "no window titled '$title'"
}

# Prints "X Y" of the window's top-left corner on the screen.
e2e_window_origin() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}'
}

# Takes a screenshot of the whole screen; prints its file name.
e2e_shot() {
    local file="$E2E_TMP/shot$RANDOM.png"
    import -window root "$file"
    E2E_LAST_SHOT=$file
    echo "$file"
}

# Prints "R G B" of one screenshot pixel.
e2e_pixel() {
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r+0.5)] %[fx:int(255*p{'"$2"','"$3"'}.g+0.5)] %[fx:int(255*p{'"$2"','"$3"'}.b+0.5)]' info:
}

# Fails unless the pixel is within TOL of the colour.
e2e_expect_pixel() {
    local file=$1 x=$2 y=$3 r=$4 g=$5 b=$6 tol=${7:-0} what=${8:-pixel}
    local got pr pg pb
    got=$(e2e_pixel "$file" "$x" "$y")
    read -r pr pg pb <<<"$got"
    if [ $(( (pr-r)*(pr-r) > tol*tol || (pg-g)*(pg-g) > tol*tol || (pb-b)*(pb-b) > tol*tol )) -eq 1 ]; then
        e2e_fail "$what at ($x,$y) is ($got), expected ($r $g $b) within $tol"
    fi
}

# Prints the number of distinct colours in a rectangle (text shows as many).
e2e_colours_in() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%k' info:
}

# Polls until the pixel has the colour or the time (in tenths) runs out.
e2e_wait_pixel() {
    local x=$1 y=$2 r=$3 g=$4 b=$5 tol=$6 tenths=$7 what=$8 shot got pr pg pb
    for _ in $(seq 1 "$tenths"); do
        shot=$(e2e_shot)
        got=$(e2e_pixel "$shot" "$x" "$y")
        read -r pr pg pb <<<"$got"
        if [ $(( (pr-r)*(pr-r) <= tol*tol && (pg-g)*(pg-g) <= tol*tol && (pb-b)*(pb-b) <= tol*tol )) -eq 1 ]; then
            echo "$shot"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "$what at ($x,$y) is ($got), expected ($r $g $b)"
}

# Asks the window to close the way a window manager's close box does.
e2e_close_window() {
    python3 "$E2E_DIR/xclose.py" "$1"
}

# Prints how many pixels of a rectangle lie within FUZZ percent of a colour.
e2e_count_colour() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 r=$6 g=$7 b=$8 fuzz=${9:-6}
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -fuzz "${fuzz}%" \
        -fill black +opaque "rgb($r,$g,$b)" -fill white -opaque "rgb($r,$g,$b)" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Prints how many pixels differ between the same rectangle of two screenshots.
e2e_diff_pixels() {
    local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6
    convert "$a" -crop "${w}x${h}+${x}+${y}" +repage "$E2E_TMP/diff_a.png"
    convert "$b" -crop "${w}x${h}+${x}+${y}" +repage "$E2E_TMP/diff_b.png"
    # compare prints the count on the error stream and fails when they differ.
    compare -metric AE "$E2E_TMP/diff_a.png" "$E2E_TMP/diff_b.png" null: 2>&1 || true
}

# Waits until no window with the title is mapped.
e2e_wait_no_window() {
    local title=$1
    for _ in $(seq 1 100); do
        xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    e2e_fail "the window '$title' is still there"
}

# Starts a tutor program in a folder, with extra environment settings
# (NAME=VALUE ...) and, after a "--", arguments for the program, and waits
# until its main menu is on the screen. Sets app (its process), win (its main
# window) and ox, oy (the window's origin).
e2e_start_tutor() {
    local dir=$1 program=$2 settings=()
    shift 2
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        settings+=("$1")
        shift
    done
    [ "$#" -eq 0 ] || shift
    (cd "$dir" && exec env PELORIN_ANNOUNCE_READY=1 "${settings[@]}" "$program" "$@") >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    app=$!
    for _ in $(seq 1 100); do
        grep -q "^pelorin: main menu shown$" "$E2E_TMP/out" 2>/dev/null && break
        kill -0 "$app" 2>/dev/null || e2e_fail "$program ended during start-up: $(cat "$E2E_TMP/err")"
        sleep 0.1
    done
    grep -q "^pelorin: main menu shown$" "$E2E_TMP/out" || e2e_fail "$program never showed its main menu"
    win=$(e2e_wait_window "^Pelorin$")
    read -r ox oy <<<"$(e2e_window_origin "$win")"
}

# Starts lesson_server.py on a folder, with its extra options (--missing PATH,
# --stall PATH); sets server (its process), port and server_log (one line per
# request).
e2e_start_lesson_server() {
    local folder=$1
    shift
    server_log="$E2E_TMP/server$RANDOM.log"
    : >"$server_log"
    python3 "$E2E_DIR/lesson_server.py" "$folder" --log "$server_log" "$@" >"$E2E_TMP/port" 2>"$E2E_TMP/server_err" &
    server=$!
    port=
    for _ in $(seq 1 50); do
        port=$(awk '/^port /{print $2}' "$E2E_TMP/port" 2>/dev/null || true)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || e2e_fail "the lesson server did not start: $(cat "$E2E_TMP/server_err")"
}
