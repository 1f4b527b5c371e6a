#!/usr/bin/env bash
# Runs one gprobe case file: its "script:" lines, in order, are gprobe's
# input; optional "args:" (gprobe's options), "setup:" (a shell command run
# first), "status:" and
# "stderr:" lines, and "env: NAME=VALUE" lines (exported for gprobe, with
# @FIXTURES@ standing for the test libraries' directory, $QUVA_FIXTURES);
# then a line "---" and the exact expected output. Standard
# error must be empty unless "stderr:" gives it, so a sanitizer's report
# fails the case. Everything runs in a fresh temporary directory.
set -uo pipefail
gprobe=$1
case_file=$2
args=$(sed -n '1,/^---$/s/^args: *//p' "$case_file")
setup=$(sed -n '1,/^---$/s/^setup: *//p' "$case_file")
status=$(sed -n '1,/^---$/s/^status: *//p' "$case_file")
errors=$(sed -n '1,/^---$/s/^stderr: *//p' "$case_file")
expected=$(sed '1,/^---$/d' "$case_file")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed -n '1,/^---$/s/^script: \{0,1\}//p' "$case_file" >"$tmp/script.txt"
cd "$tmp"
if [ -n "$setup" ]; then bash -c "$setup" || { echo "setup failed"; exit 1; }; fi
while IFS= read -r assignment; do
  [ -n "$assignment" ] && export "${assignment//@FIXTURES@/${QUVA_FIXTURES:-}}"
done < <(sed -n '1,/^---$/s/^env: *//p' "$case_file")
# shellcheck disable=SC2086
"$gprobe" $args <script.txt >out.txt 2>err.txt
rc=$?
if [ "$rc" != "${status:-0}" ]; then
  echo "exit status $rc, expected ${status:-0}"; cat err.txt; exit 1
fi
if [ "$(cat err.txt)" != "$errors" ]; then
  echo "standard error differs:"; diff <(echo "$errors") err.txt; exit 1
fi
if [ "$(cat out.txt)" != "$expected" ]; then
  echo "output differs:"; diff <(echo "$expected") out.txt; exit 1
fi
