#!/usr/bin/env bash
# The Debian package that cpack makes from a build tree: its control data
# names the libraries and the font the tutor needs, it holds the installed
# files under /usr and nothing else, and the programs unpacked from it run
# from there.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$tmp/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$tmp/out/pelorin_${version}_${arch}.deb"
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"), only: $(ls "$tmp/out")"

# --- control data -------------------------------------------------------------------
while read -r name expected; do
    got=$(dpkg-deb -f "$deb" "$name")
    [ "$got" = "$expected" ] || fail "the package's $name is '$got', not '$expected'"
done <<EOF
Package pelorin
Version $version
Architecture $arch
Section education
EOF
dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' ||
    fail "the maintainer '$(dpkg-deb -f "$deb" Maintainer)' is not 'Name <address>'"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "the package has no long description"

# Each library the tutor is linked with must be a dependency, under the name of
# the package that holds it on this system (the names change between releases).
dpkg-deb -x "$deb" "$tmp/root"
depends=" $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g' | tr '\n' ' ') "
needed=(fonts-noto-core)
for soname in libSDL2-2.0.so.0 libSDL2_ttf-2.0.so.0 libgif.so.7 libjpeg.so.62 libpng16.so.16 libfontconfig.so.1 \
              libcurl.so.4; do
    path=$(ldd "$tmp/root/usr/libexec/pelorin/pelorin" | awk -v so="$soname" '$1 == so {print $3}')
    [ -n "$path" ] || fail "the tutor is not linked with $soname"
    # With merged /usr, dpkg may know the file under either name.
    owner=$( (dpkg -S "$(readlink -f "$path")" || dpkg -S "$path") 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || fail "no package holds $path"
    needed+=("$owner")
done
for package in "${needed[@]}"; do
    [[ "$depends" == *" $package "* ]] || fail "Depends lacks $package: $(dpkg-deb -f "$deb" Depends)"
done

# --- contents ----------------------------------------------------------------------
dpkg-deb -c "$deb" >"$tmp/listing"
awk '{print $NF}' "$tmp/listing" | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$tmp/paths"
outside=$(grep -vE '^/usr(/|$)' "$tmp/paths" || true)
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
foreign=$(awk '$2 != "root/root"' "$tmp/listing")
[ -z "$foreign" ] || fail "files not owned by root: $foreign"

expected_programs=(/usr/bin/pelorin /usr/bin/pelorin-check /usr/bin/pelorin-make /usr/libexec/pelorin/pelorin)
pages=(pelorin pelorin-check pelorin-make)
if [ -x "$build/tools/pelorin-host" ]; then
    expected_programs+=(/usr/bin/pelorin-host)
    pages+=(pelorin-host)
fi
for program in "${expected_programs[@]}"; do
    grep -qE "^-rwxr-xr-x .* \.$program\$" "$tmp/listing" || fail "the package has no program $program"
done
expected_files=(/usr/share/applications/org.pelorin.Pelorin.desktop
                /usr/share/icons/hicolor/48x48/apps/org.pelorin.Pelorin.png)
for page in "${pages[@]}"; do expected_files+=("/usr/share/man/man1/$page.1.gz"); done
while IFS= read -r lesson; do
    expected_files+=("/usr/share/pelorin/${lesson#"$source_dir/content/"}")
done < <(find "$source_dir/content" -type f)
while IFS= read -r table; do
    expected_files+=("/usr/share/pelorin-make/starter/${table#"$source_dir/tools/lessonmaker/starter/"}")
done < <(find "$source_dir/tools/lessonmaker/starter" -type f)
for file in "${expected_files[@]}"; do
    grep -qxF "$file" "$tmp/paths" || fail "the package lacks $file"
done

# --- the unpacked programs ---------------------------------------------------------------
got=$("$tmp/root/usr/bin/pelorin-check" --version)
[ "$got" = "pelorin-check $version" ] || fail "the packaged pelorin-check --version says '$got'"
status=0
"$tmp/root/usr/bin/pelorin-check" "$tmp/root/usr/share/pelorin" >/dev/null 2>&1 || status=$?
[ "$status" -le 1 ] || fail "the packaged pelorin-check cannot read the packaged lessons (status $status)"
# The packaged generator builds a lesson from the packaged starter tables.
"$tmp/root/usr/bin/pelorin-make" "$tmp/root/usr/share/pelorin-make/starter" "$tmp/starter-lesson" >"$tmp/make.out" 2>&1 ||
    fail "the packaged pelorin-make cannot build the starter lesson: $(cat "$tmp/make.out")"
# Without a display the tutor itself says so: the launcher found it and the lessons. Left to choose, SDL
# falls back to drawing into memory, where the tutor would run unseen for good; the timeout only turns
# that fault into a failure instead of a hang.
for driver in x11 ""; do
    status=0
    (cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u PELORIN_LESSONS -u SDL_VIDEODRIVER ${driver:+SDL_VIDEODRIVER=$driver} \
        timeout 120 "$tmp/root/usr/bin/pelorin") >/dev/null 2>"$tmp/err" || status=$?
    [ "$status" -eq 1 ] && grep -q "^pelorin: cannot open the display" "$tmp/err" ||
        fail "the packaged launcher did not reach the tutor, or the tutor ran without a display (SDL_VIDEODRIVER '$driver', status $status): $(cat "$tmp/err")"
    grep -qxF "pelorin: opening the installed lessons in $tmp/root/usr/share/pelorin (no lesson named, and the current folder is no lesson)" "$tmp/err" ||
        fail "the packaged launcher does not say it opens the packaged lessons: $(cat "$tmp/err")"
done

echo "package: $(basename "$deb") checked"
