#!/usr/bin/env bash
# The 2D graph's frame and plot area drawn to a picture: three pixels, then
# the whole picture against tests/pictures/graph2d-frame.png.
set -uo pipefail
gprobe=$1
pngcmp=$2
reference=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
cat >script.txt <<'LINES'
set . 1860 4
set . 1861 3
new Graph2D G1
set G1 1166 {0.25, 0.25}
set G1 1167 {3.5, 2.5}
set G1 1341 {0.5, 0.5}
set G1 1014 {2.5, 1.5}
framestyle G1 frame 1 0 1 0 7 0
framestyle G1 plot 1 0 1 0 14 0
png g2d.png 384 288 96
pixel 192 144
pixel 48 240
pixel 10 278
LINES
"$gprobe" <script.txt >out.txt 2>err.txt || { echo "gprobe failed"; cat err.txt; exit 1; }
[ -s err.txt ] && { echo "standard error:"; cat err.txt; exit 1; }
expected=$'ffff00\nc0c0c0\nffffff'
if [ "$(cat out.txt)" != "$expected" ]; then
  echo "output differs:"; diff <(echo "$expected") out.txt; exit 1
fi
"$pngcmp" g2d.png "$reference" 0.5 g2d-diff.png
