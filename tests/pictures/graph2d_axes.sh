#!/usr/bin/env bash
# A 2D graph's axes with ticks, grid lines, tick labels and titles, and a
# reference line, drawn to a picture: the gallery's answer and three
# pixels, then the whole picture against tests/pictures/graph2d-axes.png.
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
set G1 1167 {4, 3}
set G1 1341 {0.8, 0.6}
set G1 1014 {2.9, 2.1}
framestyle G1 frame 0 0 1 0 15 0
framestyle G1 plot 1 0 1 0 15 0
set G1\Axis2dX1 1024 0
set G1\Axis2dX1 1020 10
set G1\Axis2dX1 1247 1
set G1\Axis2dY1 1024 0
set G1\Axis2dY1 1020 100
title G1\Axis2dX1\XAxisTitle "Time (s)"
title G1\Axis2dY1\YAxisTitle Signal
gallery 41266 R1 in G1
set G1\R1 1876 50
set G1\R1 1227 Auto
set G1\R1 1236 1
set G1\R1 1233 1
set G1\R1 1237 12
png p3.png 480 360 120
pixel 270 162
pixel 270 288
pixel 287 99
LINES
"$gprobe" <script.txt >out.txt 2>err.txt || { echo "gprobe failed"; cat err.txt; exit 1; }
[ -s err.txt ] && { echo "standard error:"; cat err.txt; exit 1; }
# The red reference line at 50 over the grid line at 5, the X axis line,
# the plot's white between grid lines.
expected=$'ReferenceLine\nff0000\n000000\nffffff'
if [ "$(cat out.txt)" != "$expected" ]; then
  echo "output differs:"; diff <(echo "$expected") out.txt; exit 1
fi
"$pngcmp" p3.png "$reference" 1.0 p3-diff.png
