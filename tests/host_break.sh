#!/usr/bin/env bash
# Ctrl-C stops a script spinning in a tight loop, or in a loop of
# recursive calls, with the user-break message. The test waits until quva
# catches SIGINT, sends one and waits for quva to end; it times nothing.
set -u
quva=$(realpath "$1")
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
printf 'LONG i;\nfor (i = 0; i >= 0; i++) {}\n' >spin.qvs
printf 'LONG down(LONG n) { if (n <= 0) return 0; return down(n - 1); }\nLONG i;\nfor (i = 0; i >= 0; i++) down(20);\n' >recurse.qvs

# Runs the script, breaks it and checks how it ended; 0 when as it should.
break_run() {
  local name=$1
  "$quva" "$name.qvs" >out 2>err &
  pid=$!
  caught() {  # SIGINT is signal 2: bit 1 of the caught set
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask & 2) != 0))
}
for _ in $(seq 600); do caught || ! kill -0 "$pid" 2>/dev/null && break; sleep 0.05; done
caught || { echo "quva never caught SIGINT"; return 1; }
# Past the compile of the script and into the loop.
sleep 0.5
kill -INT "$pid"
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  echo "quva did not stop at the break"
  return 1
fi
wait "$pid"
status=$?
pid=
fail=0
[ $status = 1 ] || { echo "exit status $status, not 1"; fail=1; }
[ -s out ] && { echo "standard output is not empty"; fail=1; }
[ "$(cat err)" = "$name.qvs: error 20273: User break" ] || { echo "standard error:"; cat err; fail=1; }
return $fail
}

fail=0
for name in spin recurse; do
  break_run "$name" || { echo "($name.qvs)"; fail=1; }
done
exit $fail
