#!/usr/bin/env bash
# A hostile lesson folder on a real X display: a GIF crafted to break a
# decoder, a GIF and a PNG that declare enormous sizes, a FIFO and a link to
# /dev/zero, each named as a glyph and as a fixed picture. The tutor reaches
# its main menu, every drill opens, Escape ends it with status 0, and its peak
# memory stays under 200 MB. Then the same folder from a loopback web server
# through pelorin-host.
# Usage: hostile_e2e.sh PATH_TO_pelorin PATH_TO_pelorin-host LESSON_PACK
source "$(dirname "$0")/lib.sh"
tutor=$(realpath "$1")
host=$(realpath "$2")
pack=$(realpath "$3")
readonly max_rss_kb=$((200 * 1024))

e2e_start_x

# --- the folder: the bundled pack with hostile pictures mixed in --------------
folder="$E2E_TMP/hostile"
cp -r "$pack" "$folder"
python3 - "$folder" <<'EOF'
import struct, sys, zlib
folder = sys.argv[1]

def write(name, data):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(data)

# Makes one GIF decoder free a pointer it never allocated.
crafted = bytes.fromhex("4749463839610c58370000000000000000000021f90401000001002c000000000c00"
                        "0800000210841fa9872c009a403c737667cb02003b")
# 30000 x 30000 pixels declared in a few bytes.
gif_bomb = (b"GIF89a" + struct.pack("<HHBBB", 30000, 30000, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, 30000, 30000, 0) + b"\x02\x02\x44\x01\x00\x3b")

# A valid PNG of 20000 x 20000 black pixels: 400 MB of pixels in 400 KB.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 20000
packer = zlib.compressobj(9)
row = b"\0" * (side + 1)
idat = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
png_bomb = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))

for name, data in [("crafted", crafted), ("gifbomb", gif_bomb), ("pngbomb", png_bomb)]:
    write(f"glyphs/{name}.gif", data)
EOF
mkfifo "$folder/glyphs/fifo.gif"
ln -s /dev/zero "$folder/glyphs/zero.gif"
hostile=(crafted gifbomb pngbomb fifo zero)

# The hostile glyphs follow the pack's; the Vocabulary drill shows only them.
first=$(($(grep -c . "$folder/glyphs/glyphs.txt") + 1))
for name in "${hostile[@]}"; do echo "glyphs/$name.gif" >>"$folder/glyphs/glyphs.txt"; done
{
    for i in 0 1 2 3 4; do
        echo "W:meaning $i"
        echo "H:hint $i"
        echo "B:$((first + i)):0:0:50:100:$((first + (i + 1) % 5)):50:0:50:100"
    done
} >"$folder/vocabulary.txt"

# And each of them stands in for fixed pictures: a button ring, backgrounds, the icon.
cp "$folder/glyphs/crafted.gif" "$folder/bigring.gif"
cp "$folder/glyphs/crafted.gif" "$folder/square2.gif"
cp "$folder/glyphs/gifbomb.gif" "$folder/giza2.jpg"
cp "$folder/glyphs/pngbomb.gif" "$folder/perfume.jpg"
rm "$folder/hap2.jpg" "$folder/thut2.jpg"
mkfifo "$folder/hap2.jpg"
ln -s /dev/zero "$folder/thut2.jpg"

# --- checks shared by both runs -------------------------------------------------
click_at() {
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
    sleep 0.6
}

title_differs() {  # shot_a shot_b
    e2e_diff_pixels "$1" "$2" $((ox + 67)) $((oy + 10)) 316 28
}

# Opens each drill from the main menu and comes back with Main.
every_drill_opens() {
    local menu shot back
    menu=$(e2e_shot)
    #              Phonetics  Determinants  Transliteration  Vocabulary
    for button in "126 206" "324 206" "126 274" "324 274"; do
        read -r bx by <<<"$button"
        click_at "$bx" "$by"
        shot=$(e2e_shot)
        [ "$(title_differs "$menu" "$shot")" -gt 50 ] || e2e_fail "$1: the drill at ($bx,$by) did not open"
        kill -0 "$app" 2>/dev/null || e2e_fail "$1: ended on the drill at ($bx,$by): $(cat "$E2E_TMP/err")"
        click_at 70 368
        back=$(e2e_shot)
        [ "$(title_differs "$menu" "$back")" -eq 0 ] || e2e_fail "$1: Main did not bring the main menu back"
    done
}

# The most memory the process has held, in kB.
peak_rss_kb() { awk '/^VmHWM:/{print $2}' "/proc/$app/status"; }

check_peak() {  # what kb
    echo "hostile: $1 peak memory $(($2 / 1024)) MB"
    [ "$2" -lt "$max_rss_kb" ] || e2e_fail "$1 held $(($2 / 1024)) MB at its peak"
}

# --- stand-alone ----------------------------------------------------------------
started=$(date +%s%N)
e2e_start_tutor "$folder" "$tutor"
echo "hostile: stand-alone main menu after $((($(date +%s%N) - started) / 1000000)) ms"
every_drill_opens "stand-alone"
peak=$(peak_rss_kb)
xdotool key Escape
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || e2e_fail "Escape ended the tutor with status $status"
check_peak "stand-alone" "$peak"

# --- hosted, from a loopback web server -------------------------------------------
e2e_start_lesson_server "$folder"

# The server blocks on the FIFOs for ever; a short fetch time keeps the run short.
PELORIN_ANNOUNCE_READY=1 "$host" --fetch-timeout 3 "http://127.0.0.1:$port/" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
app=$!
for _ in $(seq 1 100); do
    grep -qxF "pelorin-host: status Start Pelorin" "$E2E_TMP/out" && break
    sleep 0.1
done
page=$(e2e_wait_window "^Pelorin host - ")
read -r px py <<<"$(e2e_window_origin "$page")"
started=$(date +%s%N)
xdotool mousemove $((px + 100)) $((py + 30)) click 1
for _ in $(seq 1 600); do
    grep -qxF "pelorin-host: status Pelorin is Running" "$E2E_TMP/out" && break
    kill -0 "$app" 2>/dev/null || e2e_fail "pelorin-host ended while loading: $(cat "$E2E_TMP/err")"
    sleep 0.1
done
grep -qxF "pelorin-host: status Pelorin is Running" "$E2E_TMP/out" || e2e_fail "pelorin-host never showed the main menu"
echo "hostile: hosted main menu after $((($(date +%s%N) - started) / 1000000)) ms"
win=$(e2e_wait_window "^Pelorin$")
read -r ox oy <<<"$(e2e_window_origin "$win")"
every_drill_opens "hosted"
peak=$(peak_rss_kb)
xdotool key Escape
for _ in $(seq 1 50); do
    grep -qxF "pelorin-host: status Redisplay Pelorin" "$E2E_TMP/out" && break
    sleep 0.1
done
grep -qxF "pelorin-host: status Redisplay Pelorin" "$E2E_TMP/out" || e2e_fail "Escape did not put the tutor away"
e2e_close_window "$page"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || e2e_fail "pelorin-host ended with status $status"
check_peak "hosted" "$peak"
echo "hostile: all checks passed"
