#!/usr/bin/env bash
# Writes the printed-number target's seeds: fuzz/make-printed-seeds.sh OUT_DIR.
# Each is the outline (the count - 1, then per bookmark: parent + 1, page, top / 4,
# token count - 1 and the title's words) and the pages' words (a word of
# fuzz_printed.cpp's vocabulary and its flags: 1 a new line, 2 the next page,
# 4 to 28 the font, 32 a gap, 64 no box (with 1: a new line on the same baseline),
# 128 raw bytes), as decimal bytes.
set -euo pipefail
out=$1
mkdir -p "$out"
bytes() { for b in "$@"; do printf "\\x$(printf %02x "$b")"; done; }
# Numbered chapters and a section, a page number, "Chapter 2" above its title.
bytes 2 \
  0 0 0 0 18  1 0 0 0 14  0 1 0 0 15 \
  0 16 18 16  4 9 14 8  39 1 22 0 \
  11 18 1 16 15 17 > "$out/chapters"
# A contents line with leaders, a hyphenated title, Han without spaces, other
# digits, a running head with a page number, destinations' tops.
bytes 4 \
  0 0 30 0 18  0 0 60 0 15  0 1 0 1 27 28  0 2 0 0 30  0 4 0 0 14 \
  0 1 18 0 21 0 22 0  2 25 16 16 17 17 \
  22 21 15 16 \
  3 19 27 16 28 16 \
  29 3 30 16 \
  15 3 22 0 3 1 15 16 > "$out/contents"
# Parts in roman, appendices in letters, the ambiguous I, V, X and C.
bytes 6 \
  0 0 0 0 14  1 0 0 0 15  0 1 0 0 31  0 1 0 0 39  0 2 0 0 30  5 2 0 0 14  0 3 0 0 15 \
  13 16 8 16 14 16  13 17 9 16 15 16 \
  12 18 5 16 31 16  12 17 7 16 39 16 \
  8 18 30 16  26 9 14 8  36 1 15 0 > "$out/roman-letters"
# Raw bytes with spaces and no boxes, parents that come after their children.
bytes 2 \
  2 0 10 3 1 2 3 4  0 0 0 1 14 15  2 4 0 0 0 \
  3 129 65 32 66 46 2 1 14 65 20 64 0 1 14 0 \
  255 128 1 2 3 4 5 6 7 8 > "$out/raw"
# A number in a block of its own beside its title, after it in the reading order.
bytes 0 \
  0 0 0 0 14 \
  14 17 25 81 39 1 > "$out/beside"
