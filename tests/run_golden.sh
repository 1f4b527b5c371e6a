#!/usr/bin/env bash
# Runs one golden script with quva in the script's own directory and compares
# standard output with NAME.out and standard error with NAME.err (empty when
# the file is absent). NAME.args, when present, holds quva's arguments, one a
# line: $SCRIPT stands for the script's name and $TEXT for its contents (for
# -e); without either the script's name comes after them. The exit status
# must be 1 when NAME.err holds an error, else 0, unless NAME.status holds
# the status expected (a warning may fail a run).
set -u
quva=$1
script=$2
dir=$(dirname "$script")
base=$(basename "$script" .qvs)
cd "$dir" || exit 2

args=()
named=0
if [ -f "$base.args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '$SCRIPT') args+=("$base.qvs"); named=1 ;;
      '$TEXT') args+=("$(cat "$base.qvs")"); named=1 ;;
      *) args+=("$line") ;;
    esac
  done < "$base.args"
fi
[ $named = 1 ] || args+=("$base.qvs")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=offscreen
for d in DATA SCRIPT GRAPH PROJECT UTILITY; do export QUVA_${d}_DIR=.; done
export QUVA_TEMP_DIR="$work"
"$quva" "${args[@]}" >"$work/out" 2>"$work/err"
status=$?

expected_err=/dev/null
[ -f "$base.err" ] && expected_err="$base.err"
# A reported error fails the run; warnings do not.
want=0
grep -q ': error ' "$expected_err" && want=1
[ -f "$base.status" ] && want=$(cat "$base.status")
fail=0
if [ $status != $want ]; then
  echo "quva ended with status $status, not $want"
  fail=1
fi
if ! diff -u --label "$base.out (expected)" --label "stdout" "$base.out" "$work/out"; then fail=1; fi
if ! diff -u --label "$base.err (expected)" --label "stderr" "$expected_err" "$work/err"; then fail=1; fi
exit $fail
