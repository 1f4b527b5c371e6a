#!/usr/bin/env bash
# Runs one golden script with quva in the script's own directory and compares
# standard output with NAME.out and standard error with NAME.err (empty when
# the file is absent). NAME.args, when present, holds quva's arguments, one a
# line: $SCRIPT stands for the script's name and $TEXT for its contents (for
# -e); without either the script's name comes after them. The exit status
# must be 1 when NAME.err holds an error, else 0, unless NAME.status holds
# the status expected (a warning may fail a run).
# Scripts that need files run in a fresh copy of the directory NAME.dir with
# the script beside them; NAME.env holds VAR=VALUE lines exported for the
# run (@FIXTURES@ in a value stands for the directory of the test libraries,
# the third argument), NAME.stdin is piped to quva, every file under NAME.want must then
# exist with that content, and the paths listed in NAME.absent must not.
set -u
quva=$1
script=$2
fixtures=${3:-}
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
source_dir=$PWD
if [ -d "$base.dir" ] || [ -d "$base.want" ]; then
  mkdir "$work/run"
  [ -d "$base.dir" ] && cp -R "$base.dir/." "$work/run/"
  cp "$base.qvs" "$work/run/"
  cd "$work/run" || exit 2
fi

export QT_QPA_PLATFORM=offscreen
for d in DATA SCRIPT GRAPH PROJECT UTILITY; do export QUVA_${d}_DIR=.; done
export QUVA_TEMP_DIR="$work"
if [ -f "$source_dir/$base.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do [ -n "$line" ] && export "${line//@FIXTURES@/$fixtures}"; done < "$source_dir/$base.env"
fi
stdin=/dev/null
[ -f "$source_dir/$base.stdin" ] && stdin="$source_dir/$base.stdin"
cat "$stdin" | "$quva" "${args[@]}" >"$work/out" 2>"$work/err"
status=$?
ran_in=$PWD
cd "$source_dir" || exit 2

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
if [ -d "$base.want" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#"$base.want/"}
    if ! diff -u --label "$rel (expected)" --label "$rel" "$file" "$ran_in/$rel"; then fail=1; fi
  done < <(find "$base.want" -type f -print0)
fi
if [ -f "$base.absent" ]; then
  while IFS= read -r rel || [ -n "$rel" ]; do
    if [ -n "$rel" ] && [ -e "$ran_in/$rel" ]; then echo "$rel exists"; fail=1; fi
  done < "$base.absent"
fi
exit $fail
