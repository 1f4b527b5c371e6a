#!/usr/bin/env bash
# pngcmp's checks on small pictures: a 4 x 4 white one, the same with one
# pixel's red channel off by 255 (RMS 36.8061), and a 5 x 4 one.
set -u
pngcmp=$1
here=$2
fail=0
check() {  # check NAME STATUS OUTPUT -- ARGS...
  local name=$1 want=$2 output=$3
  shift 4
  local out status
  out=$("$pngcmp" "$@" 2>/dev/null)
  status=$?
  if [ "$status" != "$want" ] || [ "$out" != "$output" ]; then
    echo "FAIL $name: status $status (want $want), output \"$out\" (want \"$output\")"
    fail=1
  fi
}
cd "$(mktemp -d)" || exit 2
check same 0 '' -- "$here/white.png" "$here/white.png" 0 d0.png
[ -e d0.png ] && { echo "FAIL same: a difference was written"; fail=1; }
check within 0 '' -- "$here/one_off.png" "$here/white.png" 40 d1.png
[ -e d1.png ] && { echo "FAIL within: a difference was written"; fail=1; }
check above 1 'rms 36.8061' -- "$here/one_off.png" "$here/white.png" 30 d2.png
# The difference, ten times as large: the one pixel full red.
check difference 0 '' -- d2.png "$here/one_off_diff.png" 0 d3.png
check sizes 2 '' -- "$here/wide.png" "$here/white.png" 1 d4.png
check missing 2 '' -- nothing.png "$here/white.png" 1 d5.png
for tol in x -1 '' 1e; do
  check "tolerance-$tol" 2 '' -- "$here/white.png" "$here/white.png" "$tol" d6.png
done
check arguments 2 '' -- "$here/white.png" "$here/white.png" 1
exit $fail
