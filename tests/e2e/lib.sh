# Shared helpers of the end-to-end tests: a private X server, waiting for a
# window, reading screenshot pixels. Source it; call e2e_start_x first.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_TMP=$(mktemp -d)
E2E_PIDS=()

e2e_cleanup() {
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_LAST_SHOT:-}" ] && [ -f "$E2E_LAST_SHOT" ] && [ -n "${E2E_KEEP:-}" ]; then
        cp "$E2E_LAST_SHOT" "$E2E_KEEP" && echo "last screenshot kept in $E2E_KEEP" >&2
    fi
    exit 1
}

# Starts Xvfb on the first free display number from 90 on.
e2e_start_x() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        E2E_PIDS+=("$!")
        export DISPLAY=":$n"
        for _ in $(seq 1 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        e2e_fail "Xvfb did not start on :$n"
    done
    e2e_fail "no free X display"
}

# Waits until a window with the title is mapped; prints its id.
e2e_wait_window() {
    local title=$1 id
    for _ in $(seq 1 100); do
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
# (NAME=VALUE ...), and waits until its main menu is on the screen. Sets app
# (its process), win (its main window) and ox, oy (the window's origin).
e2e_start_tutor() {
    local dir=$1 program=$2
    shift 2
    (cd "$dir" && exec env PELORIN_ANNOUNCE_READY=1 "$@" "$program") >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    app=$!
    E2E_PIDS+=("$app")
    for _ in $(seq 1 100); do
        grep -q "^pelorin: main menu shown$" "$E2E_TMP/out" 2>/dev/null && break
        kill -0 "$app" 2>/dev/null || e2e_fail "$program ended during start-up: $(cat "$E2E_TMP/err")"
        sleep 0.1
    done
    grep -q "^pelorin: main menu shown$" "$E2E_TMP/out" || e2e_fail "$program never showed its main menu"
    win=$(e2e_wait_window "^Pelorin$")
    read -r ox oy <<<"$(e2e_window_origin "$win")"
}
