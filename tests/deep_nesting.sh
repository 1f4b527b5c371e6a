#!/usr/bin/env bash
# An expression nested 100000 parentheses deep ends with one 586 and the
# failed statement's 302, not with a crash.
set -u
quva=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
{
  printf 'LONG x = '
  head -c 100000 /dev/zero | tr '\0' '('
  printf 1
  head -c 100000 /dev/zero | tr '\0' ')'
  printf ';'
} >deep.qvs
"$quva" deep.qvs >out 2>err
status=$?
fail=0
[ $status = 1 ] || { echo "exit status $status, not 1"; fail=1; }
[ -s out ] && { echo "standard output is not empty"; fail=1; }
[ "$(wc -l <err)" = 2 ] || { echo "not two message lines:"; cut -c1-120 err; fail=1; }
[ "$(sed -n 1p err)" = "deep.qvs: error 586: Expression too deeply nested" ] || { echo "first line:"; sed -n 1p err; fail=1; }
sed -n 2p err | grep -q '^deep.qvs:1: error 302: ' || { echo "second line:"; sed -n 2p err | cut -c1-120; fail=1; }
exit $fail
