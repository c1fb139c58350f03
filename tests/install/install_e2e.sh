#!/usr/bin/env bash
# The installed tree: cmake --install into a scratch prefix, which is then
# moved, since the launcher must not depend on where it was installed. The
# installed tutor starts from another directory and shows its main menu, with
# the installed lessons or those PELORIN_LESSONS names; a missing lesson
# folder is refused; which lesson the launcher opens (a folder or a pack named,
# PELORIN_LESSONS, the current folder, the installed lessons) and what it
# refuses; the other programs, manual pages, desktop entry and icon
# are in place and well-formed.
# Usage: install_e2e.sh BUILD_DIR SOURCE_DIR VERSION BUILT_TUTOR
source "$(dirname "$0")/../e2e/lib.sh"
build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
built_tutor=$(realpath "$4")
small="$source_dir/tests/data/tutor"

cmake --install "$build" --prefix "$E2E_TMP/first" >"$E2E_TMP/install.log" ||
    e2e_fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
mv "$E2E_TMP/first" "$E2E_TMP/moved"
prefix="$E2E_TMP/moved"
bin="$prefix/bin"
share="$prefix/share"

# --- files ----------------------------------------------------------------------
for program in pelorin pelorin-check pelorin-pack pelorin-make; do
    [ -x "$bin/$program" ] || e2e_fail "$bin/$program is not installed as a program"
done
[ -x "$prefix/libexec/pelorin/pelorin" ] || e2e_fail "the tutor is not in libexec/pelorin"
diff -r "$source_dir/content" "$share/pelorin" >"$E2E_TMP/diff" ||
    e2e_fail "the installed lesson pack differs from content/: $(head -n 5 "$E2E_TMP/diff")"

got=$("$bin/pelorin-check" --version)
[ "$got" = "pelorin-check $version" ] || e2e_fail "installed pelorin-check --version says '$got', not 'pelorin-check $version'"
# The installed inspector reads the installed pack (status 2 would mean it cannot).
status=0
"$bin/pelorin-check" "$share/pelorin" >/dev/null 2>&1 || status=$?
[ "$status" -le 1 ] || e2e_fail "pelorin-check cannot read the installed lesson pack (status $status)"

# --- a lesson folder that is not there -------------------------------------------
# Relative and absolute names, from a directory where neither exists.
for missing in "no-such-lessons" "$E2E_TMP/no-such-lessons"; do
    status=0
    (cd / && PELORIN_LESSONS=$missing "$bin/pelorin") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
    [ "$status" -eq 1 ] || e2e_fail "PELORIN_LESSONS=$missing: status $status, expected 1"
    grep -q "PELORIN_LESSONS" "$E2E_TMP/err" && grep -qF "$missing" "$E2E_TMP/err" ||
        e2e_fail "PELORIN_LESSONS=$missing: the message does not name the variable and the folder: $(cat "$E2E_TMP/err")"
done
# A pack removed after installing is reported too, instead of a tutor with no lessons.
mv "$share/pelorin" "$share/pelorin.away"
status=0
(cd / && "$bin/pelorin") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
[ "$status" -eq 1 ] && grep -qF "$share/pelorin" "$E2E_TMP/err" ||
    e2e_fail "without the installed pack: status $status, message '$(cat "$E2E_TMP/err")'"
mv "$share/pelorin.away" "$share/pelorin"

# --- manual pages -----------------------------------------------------------------
pages=(pelorin pelorin-check pelorin-pack pelorin-make)
[ -x "$bin/pelorin-host" ] && pages+=(pelorin-host)
for page in "${pages[@]}"; do
    file="$share/man/man1/$page.1.gz"
    [ -f "$file" ] || e2e_fail "no manual page $file"
    warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || e2e_fail "groff warns about $page.1: $warnings"
    zcat "$file" | groff -man -Tascii -P-cbou 2>/dev/null >"$E2E_TMP/$page.txt"
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$file" 2>"$E2E_TMP/man.err" >/dev/null || e2e_fail "man -l $page.1 fails: $(cat "$E2E_TMP/man.err")"
    fi
    if command -v lexgrog >/dev/null 2>&1; then
        # What whatis and apropos will index; it fails on a malformed NAME section.
        lexgrog "$file" | grep -qF "\"$page - " || e2e_fail "lexgrog finds no NAME line for $page: $(lexgrog "$file")"
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO"; do
        grep -qx "$section" "$E2E_TMP/$page.txt" || e2e_fail "$page.1 has no $section section"
    done
    [ "$(grep -c "Pelorin $version" "$E2E_TMP/$page.txt")" -ge 1 ] || e2e_fail "$page.1 does not carry version $version"
done
# Every option a program lists in its --help is explained on its page.
for program in pelorin-check pelorin-pack pelorin-make pelorin-host; do
    [ -x "$bin/$program" ] || continue
    for option in $("$bin/$program" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        grep -qF -- "$option" "$E2E_TMP/$program.txt" || e2e_fail "$program --help lists $option, its manual page does not"
    done
done

# --- desktop entry and icon -------------------------------------------------------
entry="$share/applications/org.pelorin.Pelorin.desktop"
[ -f "$entry" ] || e2e_fail "no desktop entry $entry"
desktop-file-validate "$entry" >"$E2E_TMP/validate" 2>&1 || e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/validate")"
[ ! -s "$E2E_TMP/validate" ] || e2e_fail "desktop-file-validate has remarks: $(cat "$E2E_TMP/validate")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$bin/${exec_line%% *}" ] || e2e_fail "the desktop entry starts '$exec_line', which is not in bin/"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
icon="$share/icons/hicolor/48x48/apps/$icon_name.png"
[ -f "$icon" ] || e2e_fail "the desktop entry's icon $icon_name is not installed as $icon"
[ "$(identify -format '%m %wx%h' "$icon")" = "PNG 48x48" ] || e2e_fail "the icon is not a 48 x 48 PNG"
# The icon is the lesson pack's ankh; a changed picture needs a new icon.
differing=$(compare -metric AE "$source_dir/content/square2.gif" "$icon" null: 2>&1 || true)
[ "$differing" = "0" ] || e2e_fail "the icon differs from content/square2.gif in $differing pixels; regenerate packaging/org.pelorin.Pelorin.png"

# --- the installed tutor on a display ---------------------------------------------
e2e_start_x

# Opens the introduction and prints a screenshot of its first page.
introduction_shot() {
    xdotool mousemove $((ox + 225)) $((oy + 138)) click 1
    sleep 0.6
    e2e_shot
}

stop_tutor() {
    local status=0
    e2e_close_window "$win"
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || e2e_fail "the tutor ended with status $status ($1)"
}

page_differs() {  # shot_a shot_b -> differing pixels in the introduction's text
    e2e_diff_pixels "$1" "$2" $((ox + 45)) $((oy + 48)) 380 290
}

# The installed lessons, started from the root directory.
e2e_start_tutor / "$bin/pelorin"
menu=$(e2e_shot)
text=$(e2e_count_colour "$menu" $((ox + 67)) $((oy + 10)) 316 50 148 115 99 8)
[ "$text" -gt 40 ] || e2e_fail "no title or tips text on the installed tutor's main menu ($text pixels)"
colours=$(e2e_colours_in "$menu" $((ox + 158)) $((oy + 120)) 134 36)
[ "$colours" -gt 8 ] || e2e_fail "the Introduction button is not drawn on the installed tutor's menu ($colours colours)"
installed_page=$(introduction_shot)
stop_tutor "installed lessons"

# The small lesson folder, as the built tutor shows it when started inside it.
e2e_start_tutor "$small" "$built_tutor"
small_page=$(introduction_shot)
stop_tutor "built tutor in the small folder"
[ "$(page_differs "$installed_page" "$small_page")" -gt 100 ] ||
    e2e_fail "the small folder's introduction looks like the installed one; the comparison below would prove nothing"

# PELORIN_LESSONS, relative to the caller's directory, through a symbolic link
# to the launcher as a packager's or a user's bin folder would hold it.
ln -s "$bin/pelorin" "$E2E_TMP/linked-pelorin"
e2e_start_tutor "$(dirname "$small")" "$E2E_TMP/linked-pelorin" PELORIN_LESSONS="$(basename "$small")"
chosen_page=$(introduction_shot)
stop_tutor "PELORIN_LESSONS"
[ "$(page_differs "$small_page" "$chosen_page")" -eq 0 ] ||
    e2e_fail "with PELORIN_LESSONS the introduction is not the small folder's"

# --- which lesson the launcher opens ------------------------------------------------
# One case a line: what it shows, where the launcher starts, PELORIN_LESSONS
# (empty: unset), what must open (folder:PATH, pack:PATH, installed, or
# refused), the introduction page it must show (for refused: words of the
# message), the reason the launcher must give, then the launcher's arguments.
# Each opened case checks the launcher's line, the tutor's own working
# directory and the page it shows.
lessons="$E2E_TMP/my lessons"
mkdir -p "$lessons" "$E2E_TMP/elsewhere" "$E2E_TMP/only-pack"
cp -r "$small" "$lessons/-pharaohs"
tar -C "$small" -cf "$lessons/pharaohs lesson.tar" .
cp "$lessons/pharaohs lesson.tar" "$E2E_TMP/only-pack/lessons.tar"
ln -s "$lessons/pharaohs lesson.tar" "$E2E_TMP/linked.tar"
cp -r "$share/pelorin-make/starter" "$E2E_TMP/tables"
echo "not a lesson pack" >"$E2E_TMP/notes.tar"
launch_case() {
    local what=$1 dir=$2 from_env=$3 opened=$4 page=$5 reason=$6
    shift 6
    if [ "$opened" = refused ]; then
        local status=0
        (cd "$dir" && PELORIN_LESSONS=$from_env "$bin/pelorin" "$@") >/dev/null 2>"$E2E_TMP/err" || status=$?
        [ "$status" -eq 1 ] && [ "$(wc -l <"$E2E_TMP/err")" -eq 1 ] && grep -q "^pelorin: .*$page" "$E2E_TMP/err" ||
            e2e_fail "$what: status $status, '$(cat "$E2E_TMP/err")', expected status 1 and one line with '$page'"
        return 0
    fi
    local folder line tutor cwd shot
    case $opened in
        folder:*) folder=${opened#folder:}; line="pelorin: opening the lesson in $folder ($reason)" ;;
        pack:*) line="pelorin: opening the lesson pack ${opened#pack:} ($reason)" ;;
        installed) folder=$share/pelorin; line="pelorin: opening the installed lessons in $folder ($reason)" ;;
    esac
    e2e_start_tutor "$dir" "$bin/pelorin" PELORIN_LESSONS="$from_env" -- "$@"
    [ "$(cat "$E2E_TMP/err")" = "$line" ] || e2e_fail "$what: the launcher said '$(cat "$E2E_TMP/err")', not '$line'"
    tutor=$(xdotool getwindowpid "$win")
    cwd=$(readlink "/proc/$tutor/cwd")
    if [ -n "${folder:-}" ]; then
        [ "$cwd" = "$(realpath "$folder")" ] || e2e_fail "$what: the tutor runs in $cwd, not in $folder"
    else
        [ "$(readlink "$cwd/lessons.tar")" = "${opened#pack:}" ] ||
            e2e_fail "$what: the tutor's folder $cwd does not link lessons.tar to the pack: $(ls -l "$cwd")"
    fi
    shot=$(introduction_shot)
    stop_tutor "$what"
    [ "$(page_differs "$page" "$shot")" -eq 0 ] || e2e_fail "$what: the introduction is not the expected lesson's"
    [ -n "${folder:-}" ] || [ ! -e "$cwd" ] || e2e_fail "$what: the launcher left its folder $cwd behind"
}
launch_case "a named folder" "$E2E_TMP/elsewhere" "" "folder:$lessons/-pharaohs" "$small_page" "named on the command line" "$lessons/-pharaohs"
launch_case "a named folder with a leading -" "$lessons" "" "folder:$lessons/-pharaohs" "$small_page" "named on the command line" -- -pharaohs
launch_case "a named pack of another name" "$lessons" "" "pack:$lessons/pharaohs lesson.tar" "$small_page" "named on the command line" "pharaohs lesson.tar"
launch_case "a named pack through a link" "$E2E_TMP/elsewhere" "" "pack:$E2E_TMP/linked.tar" "$small_page" "named on the command line" "$E2E_TMP/linked.tar"
launch_case "a named folder before PELORIN_LESSONS" "$share/pelorin" "$share/pelorin" "folder:$lessons/-pharaohs" "$small_page" "named on the command line" "$lessons/-pharaohs"
launch_case "PELORIN_LESSONS before the current folder" "$lessons/-pharaohs" "$share/pelorin" "folder:$share/pelorin" "$installed_page" "PELORIN_LESSONS names it"
launch_case "the current folder, a lesson" "$lessons/-pharaohs" "" "folder:$lessons/-pharaohs" "$small_page" "the current folder"
launch_case "the current folder, holding only the pack" "$E2E_TMP/only-pack" "" "folder:$E2E_TMP/only-pack" "$small_page" "the current folder"
launch_case "the current folder, no lesson" "$E2E_TMP/elsewhere" "" installed "$installed_page" "no lesson named, and the current folder is no lesson"
launch_case "the current folder, lesson tables" "$E2E_TMP/tables" "" installed "$installed_page" "no lesson named, and the current folder is no lesson"
launch_case "a named folder of lesson tables" "$E2E_TMP/elsewhere" "" refused "looks like lesson tables .*pelorin-make" "" "$E2E_TMP/tables"
launch_case "a named file that is no pack" "$E2E_TMP/elsewhere" "" refused "\"$E2E_TMP/notes.tar\" is a file, not a lesson folder nor a lesson pack" "" "$E2E_TMP/notes.tar"
launch_case "a named folder that is no lesson" "$lessons" "" refused "holds none of the lesson files" "" "$E2E_TMP/elsewhere"
launch_case "a name that is nothing" "$lessons" "" refused "there is no folder or file" "" "no-such-lesson"
launch_case "PELORIN_LESSONS naming no lesson" "$lessons" "$E2E_TMP/elsewhere" refused "PELORIN_LESSONS names no lesson: .*holds none of the lesson files" ""

echo "install: all checks passed"
