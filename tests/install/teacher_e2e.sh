#!/usr/bin/env bash
# The teacher's guide (docs/teachers.md) followed from end to end: the
# installed pelorin-make builds a ten-word, one-drill lesson and its pack from
# the installed starter tables, whose signs are given by their codes alone;
# pelorin-check finds it clean; the installed tutor shows its words under
# Xvfb; a hand edit is packed again with pelorin-pack; and the lesson is published in a page in
# another folder than the program, on a plain server, in headless Chromium.
# The last step needs the web site (scripts/build.sh web); without it the
# test reports itself skipped (status 77) after the desktop steps.
# Usage: teacher_e2e.sh BUILD_DIR SOURCE_DIR SITE_DIR
source "$(dirname "$0")/../e2e/lib.sh"
build=$(realpath "$1")
source_dir=$(realpath "$2")
site=$3

cmake --install "$build" --prefix "$E2E_TMP/prefix" >"$E2E_TMP/install.log" ||
    e2e_fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
bin="$E2E_TMP/prefix/bin"
starter="$E2E_TMP/prefix/share/pelorin-make/starter"
[ -x "$bin/pelorin-make" ] || e2e_fail "pelorin-make is not installed in $bin"
[ -f "$starter/vocabulary.tsv" ] || e2e_fail "the starter tables are not installed in $starter"

# --- make the lesson from a copy of the starter tables ----------------------------
cp -r "$starter" "$E2E_TMP/family"
lesson="$E2E_TMP/family-lesson"
"$bin/pelorin-make" "$E2E_TMP/family" "$lesson" >"$E2E_TMP/make.out" 2>"$E2E_TMP/make.err" ||
    e2e_fail "pelorin-make failed: $(cat "$E2E_TMP/make.err")"
summary=$(cat "$E2E_TMP/make.out")
# The starter's sign table gives no code points: pelorin-make finds them.
! grep -q "U+" "$starter/signs.tsv" || e2e_fail "the starter sign table still gives code points"
# Every drill of the tutor's drill table, in the menu's order; only Vocabulary has a table.
drill_rows=$(grep -v '^#' "$source_dir/screens/drills.tsv" | grep . | sort -t $'\t' -k10,10n -s)
entries=$(cut -f2 <<<"$drill_rows" | sed 's/\.tsv$//' |
    sed '/^vocabulary$/!s/$/ 0 (no table)/; s/^vocabulary$/vocabulary 10/' | paste -sd, - | sed 's/,/, /g')
expected="pelorin-make: wrote $lesson and $lesson/lessons.tar: 15 signs drawn; entries: $entries;"
[[ "$summary" == "$expected"* ]] || e2e_fail "pelorin-make said '$summary', expected it to start '$expected'"
[ "$(wc -l <"$E2E_TMP/make.out")" -eq 1 ] || e2e_fail "pelorin-make's summary is not one line: $summary"
# Only the pictures of its 15 signs (a sign the drill shows at sizes far apart has a second one,
# <code>-2.gif), each named by the glyph list.
pictures=$(ls "$lesson/glyphs" | grep '\.gif$' | sort)
[ "$(sed 's/-[0-9]*\.gif$/.gif/' <<<"$pictures" | sort -u | wc -l)" -eq 15 ] ||
    e2e_fail "the lesson does not hold the pictures of just its 15 signs: $(echo $pictures)"
[ "$pictures" == "$(sed 's|^glyphs/||' "$lesson/glyphs/glyphs.txt" | sort)" ] ||
    e2e_fail "the lesson's pictures are not those its glyph list names"

# --- look at one word as the drill shows it, and print the word list ------------------
word="$E2E_TMP/mother.png"
"$bin/pelorin-make" --show 'G14:X1-B1' "$E2E_TMP/family" "$word" >"$E2E_TMP/show.out" 2>"$E2E_TMP/show.err" ||
    e2e_fail "pelorin-make --show failed: $(cat "$E2E_TMP/show.err")"
grep -q "^pelorin-make: wrote $word: \"G14:X1-B1\" as the Vocabulary drill shows it" "$E2E_TMP/show.out" ||
    e2e_fail "pelorin-make --show said: $(cat "$E2E_TMP/show.out")"
# A PNG the size of the drill's glyph area, with the signs' dark ink in it.
[ "$(identify -format '%m %w %h' "$word")" == "PNG 432 104" ] ||
    e2e_fail "--show wrote no 432 x 104 PNG: $(identify "$word" 2>&1)"
ink=$(e2e_count_colour "$word" 0 0 432 104 42 32 24 12)
[ "$ink" -gt 100 ] || e2e_fail "the picture --show wrote holds no signs ($ink pixels of ink)"
"$bin/pelorin-make" --word-list "$E2E_TMP/family" "$lesson" >"$E2E_TMP/list.out" 2>"$E2E_TMP/list.err" ||
    e2e_fail "pelorin-make --word-list failed: $(cat "$E2E_TMP/list.err")"
grep -q " and $lesson/word-list.html: 15 signs drawn" "$E2E_TMP/list.out" ||
    e2e_fail "pelorin-make --word-list does not name the list: $(cat "$E2E_TMP/list.out")"
for meaning in man woman wife son daughter father mother brother sister child; do
    grep -q "<td>$meaning</td>" "$lesson/word-list.html" || e2e_fail "the word list lacks '$meaning'"
done
grep -q '<img src="glyphs/G14.gif"' "$lesson/word-list.html" || e2e_fail "the word list does not show the lesson's pictures"

# --- check it -----------------------------------------------------------------------
status=0
"$bin/pelorin-check" "$lesson" >"$E2E_TMP/check.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || e2e_fail "pelorin-check found problems (status $status): $(head -n 20 "$E2E_TMP/check.out")"
# The other drills are left out on purpose: a note each.
left_out=$(($(wc -l <<<"$drill_rows") - 1))
notes="$left_out notes"
[ "$left_out" -eq 1 ] && notes="1 note"
grep -qx "No problems found. $notes below." "$E2E_TMP/check.out" ||
    e2e_fail "pelorin-check does not say the lesson is clean: $(head -n 12 "$E2E_TMP/check.out")"
grep -q "^Vocabulary drill vocabulary.txt: 10 words$" "$E2E_TMP/check.out" ||
    e2e_fail "pelorin-check does not see the ten words"
# Pointed at the tables instead, it names pelorin-make.
status=0
"$bin/pelorin-check" "$E2E_TMP/family" >/dev/null 2>"$E2E_TMP/tables.err" || status=$?
[ "$status" -eq 2 ] && grep -q "pelorin-make" "$E2E_TMP/tables.err" ||
    e2e_fail "pelorin-check on the tables folder: status $status, '$(cat "$E2E_TMP/tables.err")'"

# --- run it -------------------------------------------------------------------------
# The tables themselves are no lesson: the launcher says which program makes one.
status=0
(cd / && PELORIN_LESSONS="$E2E_TMP/family" "$bin/pelorin") >/dev/null 2>"$E2E_TMP/launch.err" || status=$?
[ "$status" -eq 1 ] && grep -q "pelorin-make" "$E2E_TMP/launch.err" ||
    e2e_fail "the tutor on the tables folder: status $status, '$(cat "$E2E_TMP/launch.err")'"
e2e_start_x
# As the guide runs it: the lesson named on the command line.
e2e_start_tutor / "$bin/pelorin" -- "$lesson"
[ "$(cat "$E2E_TMP/err")" = "pelorin: opening the lesson in $lesson (named on the command line)" ] ||
    e2e_fail "the launcher does not say it opens the lesson: $(cat "$E2E_TMP/err")"
menu=$(e2e_shot)
# The Vocabulary button, then the drill's glyph area holds the signs' dark ink.
xdotool mousemove $((ox + 324)) $((oy + 274)) click 1
sleep 1
xdotool mousemove $((ox + 5)) $((oy + 390))
sleep 0.5
drill=$(e2e_shot)
[ "$(e2e_diff_pixels "$menu" "$drill" "$ox" "$oy" 450 400)" -gt 1000 ] || e2e_fail "Vocabulary did not open"
ink=$(e2e_count_colour "$drill" $((ox + 9)) $((oy + 92)) 432 104 42 32 24 12)
[ "$ink" -gt 100 ] || e2e_fail "the Vocabulary drill shows no signs ($ink pixels of ink)"
e2e_close_window "$win"
wait "$app" || e2e_fail "the tutor ended with a failure"
# The guide's menu entry for one lesson is a valid desktop entry that starts the launcher on it.
sed -n '/^```ini$/,/^```$/p' "$source_dir/docs/teachers.md" | sed '1d;$d' >"$E2E_TMP/pharaohs.desktop"
grep -qx "Exec=pelorin /srv/lessons/pharaohs" "$E2E_TMP/pharaohs.desktop" ||
    e2e_fail "the guide's menu entry does not start pelorin on the lesson: $(cat "$E2E_TMP/pharaohs.desktop")"
desktop-file-validate "$E2E_TMP/pharaohs.desktop" >"$E2E_TMP/validate" 2>&1 && [ ! -s "$E2E_TMP/validate" ] ||
    e2e_fail "desktop-file-validate on the guide's menu entry: $(cat "$E2E_TMP/validate")"

# --- the pack: pelorin-make wrote it with the files; a hand edit is packed again ---
[ -f "$lesson/lessons.tar" ] || e2e_fail "pelorin-make wrote no lessons.tar"
tar -tf "$lesson/lessons.tar" >"$E2E_TMP/packed.list" || e2e_fail "lessons.tar is no tar archive"
grep -qx "vocabulary.txt" "$E2E_TMP/packed.list" || e2e_fail "lessons.tar lacks vocabulary.txt: $(head -n 5 "$E2E_TMP/packed.list")"
grep -q "lessons.tar" "$E2E_TMP/check.out" && e2e_fail "pelorin-check finds fault with the pack pelorin-make wrote: $(grep lessons.tar "$E2E_TMP/check.out")"
echo "L:A sentence added by hand." >>"$lesson/introduction.txt"
"$bin/pelorin-check" "$lesson" >"$E2E_TMP/check-edited.out" 2>&1 || true
grep -q "lessons.tar" "$E2E_TMP/check-edited.out" ||
    e2e_fail "pelorin-check does not warn about the pack after a hand edit: $(head -n 12 "$E2E_TMP/check-edited.out")"
"$bin/pelorin-pack" "$lesson" >"$E2E_TMP/pack.out" 2>"$E2E_TMP/pack.err" ||
    e2e_fail "pelorin-pack failed: $(cat "$E2E_TMP/pack.err")"
grep -q "^Packed [0-9]* files" "$E2E_TMP/pack.out" || e2e_fail "pelorin-pack said: $(cat "$E2E_TMP/pack.out")"
[ ! -s "$E2E_TMP/pack.err" ] || e2e_fail "pelorin-pack left files out: $(cat "$E2E_TMP/pack.err")"
"$bin/pelorin-check" "$lesson" >"$E2E_TMP/check2.out" ||
    e2e_fail "pelorin-check finds problems with the packed lesson: $(head -n 5 "$E2E_TMP/check2.out")"
grep -q "lessons.tar" "$E2E_TMP/check2.out" && e2e_fail "the pack still does not match: $(grep lessons.tar "$E2E_TMP/check2.out")"

# --- publish it ---------------------------------------------------------------------
if [ ! -f "$site/pelorin.html" ] || ! command -v chromium >/dev/null 2>&1; then
    echo "teacher: made, checked and run; the web page was not tried: no site in $site (scripts/build.sh web)"
    exit 77
fi
PELORIN_TEST_LESSONS="$lesson" /usr/bin/python3 "$source_dir/tests/web/web_test.py" "$site" "$E2E_TMP/web" \
    --only teacher-page >"$E2E_TMP/web.out" 2>&1 || e2e_fail "the published page: $(tail -n 30 "$E2E_TMP/web.out")"
grep -q "^ok   teacher-page" "$E2E_TMP/web.out" || e2e_fail "the published page was not tried: $(cat "$E2E_TMP/web.out")"
echo "teacher: made, checked, run and published"
