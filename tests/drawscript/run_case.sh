#!/usr/bin/env bash
# Runs one drawscript case file: "options:", "script:" and optional
# "filter:" (a shell pipeline over the output), "status:" and "stderr:" lines,
# then a
# line "---" and the exact expected output.
set -uo pipefail
drawscript=$1
case_file=$2
options=$(sed -n 's/^options: *//p' "$case_file")
script=$(sed -n 's/^script: *//p' "$case_file")
filter=$(sed -n 's/^filter: *//p' "$case_file")
status=$(sed -n 's/^status: *//p' "$case_file")
errors=$(sed -n 's/^stderr: *//p' "$case_file")
expected=$(sed '1,/^---$/d' "$case_file")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
# shellcheck disable=SC2086
"$drawscript" $options -e "$script" >out.txt 2>err.txt
rc=$?
if [ "$rc" != "${status:-0}" ]; then
  echo "exit status $rc, expected ${status:-0}"; cat err.txt; exit 1
fi
if [ -n "$errors" ] && [ "$(grep -v '^QStandardPaths' err.txt)" != "$errors" ]; then
  echo "standard error differs:"; cat err.txt; exit 1
fi
if [ -n "$filter" ]; then
  actual=$(bash -c "$filter" <out.txt)
else
  actual=$(cat out.txt)
fi
if [ "$actual" != "$expected" ]; then
  echo "output differs:"; diff <(echo "$expected") <(echo "$actual"); exit 1
fi
