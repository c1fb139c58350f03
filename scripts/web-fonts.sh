#!/usr/bin/env bash
# Writes the fonts the web build ships into OUTDIR: Latin-1 subsets of the four
# Noto Sans files the screens are laid out with, and the fonts' licence.
#
# The tutor's strings are Latin-1, so U+0000-U+00FF (and what those glyphs are
# built from) is all it can show. The metrics text layout depends on (head,
# hhea, OS/2, hmtx) stay as they are, so lines break as on the desktop; the
# hinting is dropped, as the browser's face draws unhinted, and so are the
# layout tables, which the tutor's text drawing does not use.
#
# Usage: scripts/web-fonts.sh OUTDIR
set -euo pipefail

if (( $# != 1 )); then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
fonts=/usr/share/fonts/truetype/noto
faces=(NotoSans-Regular NotoSans-Bold NotoSans-Italic NotoSans-BoldItalic)

# pyftsubset comes with Debian's fonttools; the fonts with fonts-noto-core.
"$(dirname "${BASH_SOURCE[0]}")"/setup.sh fonttools fonts-noto-core

mkdir -p "$out"
for face in "${faces[@]}"; do
  # Written beside the target first, so an interrupted run leaves no half file.
  pyftsubset "$fonts/$face.ttf" \
    --unicodes="U+0000-00FF" \
    --no-hinting \
    --layout-features="" --drop-tables+=GSUB,GPOS,GDEF \
    --name-IDs="*" --name-languages="*" \
    --no-prune-unicode-ranges \
    --output-file="$out/$face.ttf.part"
  mv "$out/$face.ttf.part" "$out/$face.ttf"
done

# The package ships the SIL Open Font License inside its copyright file, which
# the licence asks to travel with the fonts.
licence=/usr/share/doc/fonts-noto-core/copyright
if [[ -r "$licence" ]]; then
  cp "$licence" "$out/NotoSans-LICENSE.txt"
fi
