#!/usr/bin/env bash
# Prints the tutor's drill files, one a line, in the main menu's order: the
# drill table screens/drills.tsv is the one list of drills, and the scripts,
# the page and the tests take theirs from it.
set -euo pipefail
table="$(dirname "${BASH_SOURCE[0]}")/../screens/drills.tsv"
grep -v '^#' "$table" | sort -t $'\t' -k10,10n -s | cut -f1
