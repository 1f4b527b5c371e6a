#!/usr/bin/env bash
# Runs one drawscript case file: "options:", "script:" and optional
# "setup:" (a shell command run first), "stdin:" (yes: the script comes on
# standard input), "filter:" (a shell pipeline over the output, which may run
# "$DRAWSCRIPT" again), "status:" and "stderr:" lines, then a line "---" and
# the exact expected output. Standard error must be empty unless "stderr:"
# gives it, so a sanitizer's report or a stray warning fails the case.
# Everything runs in a fresh temporary directory.
set -uo pipefail
drawscript=$1
case_file=$2
options=$(sed -n 's/^options: *//p' "$case_file")
script=$(sed -n 's/^script: *//p' "$case_file")
setup=$(sed -n 's/^setup: *//p' "$case_file")
stdin=$(sed -n 's/^stdin: *//p' "$case_file")
filter=$(sed -n 's/^filter: *//p' "$case_file")
status=$(sed -n 's/^status: *//p' "$case_file")
errors=$(sed -n 's/^stderr: *//p' "$case_file")
expected=$(sed '1,/^---$/d' "$case_file")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
export DRAWSCRIPT=$drawscript
# Qt warns on standard error without a runtime directory of its own.
export XDG_RUNTIME_DIR=$tmp/.runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ -n "$setup" ]; then bash -c "$setup" || { echo "setup failed"; exit 1; }; fi
if [ "$stdin" = yes ]; then
  # shellcheck disable=SC2086
  printf '%s\n' "$script" | "$drawscript" $options >out.txt 2>err.txt
else
  # shellcheck disable=SC2086
  "$drawscript" $options -e "$script" >out.txt 2>err.txt
fi
rc=$?
if [ "$rc" != "${status:-0}" ]; then
  echo "exit status $rc, expected ${status:-0}"; cat err.txt; exit 1
fi
if [ "$(cat err.txt)" != "$errors" ]; then
  echo "standard error differs:"; diff <(echo "$errors") err.txt; exit 1
fi
if [ -n "$filter" ]; then
  actual=$(bash -c "$filter" <out.txt)
else
  actual=$(cat out.txt)
fi
if [ "$actual" != "$expected" ]; then
  echo "output differs:"; diff <(echo "$expected") <(echo "$actual"); exit 1
fi
