#!/usr/bin/env bash
# Extreme inputs, too large to keep as golden files and made when the case
# runs: each ends within the time limit with its messages and exit status 1,
# never a signal, a sanitizer report, a hang or unbounded memory.
# Usage: bad_input.sh QUVA CASE [sanitized]
# Memory is capped by ulimit -v; a sanitized quva reserves terabytes of
# address space for its shadow memory, so there the sanitizer's own limit
# on resident memory stands in for it.
set -u
quva=$1
name=$2
sanitized=${3:-}
limit_mb=1024
time_limit=60

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
script=$name.qvs
stdin=/dev/null
out=""       # the exact standard output
args=()      # quva's arguments; the script's name when empty
expect=()    # one extended regular expression for each line of standard error
# How deep the machine stack lets the compiler nest depends on the build
# and on where the stack begins: where the code table fills first, or the
# statement's guard trips before the expression's, standard error is one of
# these lines alone instead.
alone=()

repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }       # repeat CHAR COUNT
words() { yes "$1" | head -n "$2" | tr -d '\n'; }          # words TEXT COUNT

case $name in
  braces)  # statements nested by recursion
    { repeat '{' 50000; repeat '}' 50000; } >"$script"
    expect=('^braces\.qvs: error 586: Expression too deeply nested$')
    alone=('^braces\.qvs:1:[0-9]+: error 75: Internal error: CORE_TABLE too large$') ;;
  nested_loops)  # a condition nested as deep stops the compile after its statement
    { echo 'LONG x = 0;'; words '{ if (x) while (x) do ' 15000; echo 'x++;'; words ' while (x); }' 15000; } >"$script"
    expect=('^nested_loops\.qvs: error 586: Expression too deeply nested$'
            '^nested_loops\.qvs:2: error 302: Statement failed: (\{ |if \(x\) |while \(x\) |do ){10}')
    alone=('^nested_loops\.qvs:2:[0-9]+: error 75: Internal error: CORE_TABLE too large$'
           '^nested_loops\.qvs: error 586: Expression too deeply nested$') ;;
  full_code_table)  # every level's error recovery would read the rest again
    { echo 'LONG x = 0;'; words 'while (x < 1) ' 50000; echo 'x++;'; } >"$script"
    expect=('^full_code_table\.qvs:2:[0-9]+: error 75: Internal error: CORE_TABLE too large$') ;;
  blank_lines)  # a LINE_NUMBER for each line fills the code table
    { repeat '\n' 10000000; echo 'Print "end".;'; } >"$script"
    expect=('^blank_lines\.qvs:[0-9]+:0: error 75: Internal error: CORE_TABLE too large$') ;;
  long_statement)  # a failed statement of 8 MB is read back whole
    { printf 'LONG = '; repeat a 8000000; echo ';'; } >"$script"
    expect=('^long_statement\.qvs:1:6: error 133: Name expected in declaration$'
            '^long_statement\.qvs:1: error 302: Statement failed: LONG = a{1000}') ;;
  include_zero)
    echo '#include "/dev/zero"' >"$script"
    expect=('^include_zero\.qvs:1: error 346: There is a problem reading the file "/dev/zero": it holds more than 64 MB\.$'
            '^include_zero\.qvs:1: error 302: Statement failed: #include "/dev/zero"$') ;;
  include_urandom)
    echo '#include "/dev/urandom"' >"$script"
    expect=('^include_urandom\.qvs:1: error 346: There is a problem reading the file "/dev/urandom": it holds more than 64 MB\.$'
            '^include_urandom\.qvs:1: error 302: Statement failed: #include "/dev/urandom"$') ;;
  run_zero)  # the file is refused, an error that ends the running script
    printf 'ExecuteScriptFile("/dev/zero");\nPrint "after".;\n' >"$script"
    expect=('^run_zero\.qvs:1: error 346: There is a problem reading the file "/dev/zero": it holds more than 64 MB\.$'
            '^run_zero\.qvs:1: warning 346: WARNING: The program file \(history file\) "/dev/zero" could not be found ') ;;
  endless_pipe)
    args=(/dev/stdin)
    stdin=pipe
    expect=('^/dev/stdin: error 346: There is a problem reading the file "/dev/stdin": it holds more than 64 MB\.$'
            '^/dev/stdin: warning 346: WARNING: The program file \(history file\) "/dev/stdin" could not be found ') ;;
  *)
    echo "unknown case $name"
    exit 2 ;;
esac
[ ${#args[@]} = 0 ] && args=("$script")

export QT_QPA_PLATFORM=offscreen
for d in DATA SCRIPT GRAPH PROJECT UTILITY; do export QUVA_${d}_DIR=.; done
export QUVA_TEMP_DIR="$work"
if [ -n "$sanitized" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$limit_mb"
else
  ulimit -v $((limit_mb * 1024))
fi
if [ "$stdin" = pipe ]; then
  yes 'Print 1.;' | timeout "$time_limit" "$quva" "${args[@]}" >out 2>err
  status=${PIPESTATUS[1]}
else
  timeout "$time_limit" "$quva" "${args[@]}" <"$stdin" >out 2>err
  status=$?
fi

fail=0
[ "$status" = 1 ] || { echo "exit status $status, not 1 (124: over ${time_limit} s)"; fail=1; }
[ "$(cat out)" = "$out" ] || { echo "standard output:"; head -c 300 out; echo; fail=1; }
lines=$(wc -l <err)
if [ "$lines" = 1 ]; then
  for pattern in "${alone[@]}"; do
    [[ $(cat err) =~ $pattern ]] && expect=("$pattern")
  done
fi
if [ "$lines" != ${#expect[@]} ]; then
  echo "$lines lines of standard error, not ${#expect[@]}:"
  head -n 5 err | cut -c1-200
  fail=1
else
  i=0
  while IFS= read -r line; do
    if ! [[ $line =~ ${expect[$i]} ]]; then
      echo "line $((i + 1)): ${line:0:200}"
      echo "  does not match ${expect[$i]}"
      fail=1
    fi
    i=$((i + 1))
  done <err
fi
exit $fail
