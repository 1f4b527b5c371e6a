#!/usr/bin/env bash
# The host's command line: help, version, unknown options and files.
set -u
quva=$1
fail=0
check() {  # check NAME EXPECTED-STATUS PATTERN-OF-OUTPUT -- ARGS...
  local name=$1 want=$2 pattern=$3
  shift 4
  local out status
  out=$("$quva" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $status (want $want), output:"
    echo "$out"
    fail=1
  fi
}
cd "$(mktemp -d)" || exit 2
check help 0 '^usage: quva' -- --help
check version 0 '^quva [0-9]+\.[0-9]+\.[0-9]+$' -- --version
check nosuch 1 '"nosuch\.qvs" could not be found' -- nosuch.qvs
check unknown-option 2 'unknown option --bogus' -- --bogus
check no-arguments 2 '^usage: quva' --
check e-needs-text 2 '-e needs a script text' -- -e
check help-block-bytes 0 '--block-bytes N' -- --help
check block-bytes 0 '^ +9$' -- --block-bytes 32 -e 'FLOATCOL x = addseq(9); Print x;'
for bad in 33 0 64544 -32 12x ''; do
  check "block-bytes-$bad" 2 '--block-bytes needs a multiple of 32' -- --block-bytes "$bad" -e 'Print 1.;'
done
check block-bytes-missing 2 '--block-bytes needs a multiple of 32' -- --block-bytes
check setting-needs-value 2 '--setting needs N=V' -- --setting
check setting-bad-number 2 '--setting needs N=V' -- --setting x=1 -e 'print 1'
check setting-given 0 '' -- --setting 4160=1 -e 'print 1'
check help-edit 0 '--edit \[FILE\.\.\.\]' -- --help
check help-extension 0 '--extension PATH' -- --help
check extension-needs-path 2 '--extension needs the path of a library' -- --extension
check extension-missing 1 '^quva: cannot load the extension \./nosuch\.so' -- --extension ./nosuch.so -e 'print 1'
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quva" --edit 2>&1 >/dev/null)
status=$?
if [ "$status" != 1 ] || [ "$out" != "quva: the editor needs a display (DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen" ]; then
  echo "FAIL edit-no-display: status $status, stderr: $out"
  fail=1
fi
[ "$("$quva" --version | wc -l)" = 1 ] || { echo "FAIL version: not one line"; fail=1; }
exit $fail
