#!/usr/bin/env bash
# Fails when the build asked pkg-config for a desktop library or a program
# links one in.
#   no_system_libraries.sh CMakeCache.txt PROGRAM...
set -euo pipefail
cache=$1
shift
# The desktop's libraries, as pkg-config modules and as shared objects.
modules='SDL2|SDL2_TTF|GIF|JPEG|PNG|FONTCONFIG|CURL'
objects='^lib(SDL2|SDL2_ttf|curl|gif|jpeg|png|png16|fontconfig|freetype)[-.]'
failed=0
if asked=$(grep -E "^(pkgcfg_lib_|__pkg_config_checked_)($modules)[_:]" "$cache"); then
  printf 'asked for at configure time:\n%s\n' "$asked"
  failed=1
fi
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if [[ -z $needed ]]; then
    echo "$program: readelf found no NEEDED entries, so nothing was checked"
    failed=1
  fi
  if bad=$(grep -E "$objects" <<<"$needed"); then
    printf '%s links in:\n%s\n' "$program" "$bad"
    failed=1
  fi
  echo "$program needs: $(tr '\n' ' ' <<<"$needed")"
done
exit $failed
