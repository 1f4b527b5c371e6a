#!/usr/bin/env bash
# Runs one golden script with quva in the script's own directory and compares
# standard output with NAME.out and standard error with NAME.err (empty when
# the file is absent). NAME.args holds extra quva arguments, one line.
set -u
quva=$1
script=$2
dir=$(dirname "$script")
base=$(basename "$script" .qvs)
cd "$dir" || exit 2

args=()
if [ -f "$base.args" ]; then
  read -r -a args < "$base.args"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=offscreen
for d in DATA SCRIPT GRAPH PROJECT UTILITY; do export QUVA_${d}_DIR=.; done
export QUVA_TEMP_DIR="$work"
"$quva" "${args[@]}" "$base.qvs" >"$work/out" 2>"$work/err"
status=$?

fail=0
if [ $status -gt 1 ]; then
  echo "quva ended with status $status"
  fail=1
fi
if ! diff -u --label "$base.out (expected)" --label "stdout" "$base.out" "$work/out"; then fail=1; fi
expected_err=/dev/null
[ -f "$base.err" ] && expected_err="$base.err"
if ! diff -u --label "$base.err (expected)" --label "stderr" "$expected_err" "$work/err"; then fail=1; fi
exit $fail
