#!/usr/bin/env bash
# brenvo-cli test over real sockets against brenvo-emu: a good 7400 passes
# with its four lines, a stuck output fails its unit with exit 1, a chip in
# backwards ends with the overcurrent verdict, --json gives one event per
# line, and a chip without a tester is a usage error.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" logic-e2e
start_emu --chip 7400

run() {
  set +e
  "$bin/brenvo-cli" test "$@" > "$work/out.txt" 2> "$work/err.txt"
  rc=$?
  set -e
}

run -c 7400 --lang en
[[ $rc -eq 0 ]] || fail "a good 7400 exited $rc: $(cat "$work/out.txt" "$work/err.txt")"
diff <(grep '^  ' "$work/out.txt") <(printf '  Logic Unit %d Test Normal!\n' 1 2 3 4) > /dev/null || fail "$(cat "$work/out.txt")"
[[ $(tail -1 "$work/out.txt") == "Test Result:  Normal!" ]] || fail "verdict: $(tail -1 "$work/out.txt")"

ctl fault logic-stuck=6/1
run -c 7400 --lang en
[[ $rc -eq 1 ]] || fail "a stuck gate exited $rc"
grep -qx '  Logic Unit 2 Test Error!' "$work/out.txt" || fail "$(cat "$work/out.txt")"
[[ $(grep -c 'Test Error!' "$work/out.txt") -eq 1 ]] || fail "more than one unit failed: $(cat "$work/out.txt")"

ctl clear
ctl insert 7493
run -c 7493 --json
[[ $rc -eq 0 ]] || fail "7493 exited $rc"
[[ $(grep -c '"event":"log"' "$work/out.txt") -eq 3 ]] || fail "$(cat "$work/out.txt")"
grep -q '"event":"result","ok":true' "$work/out.txt" || fail "$(tail -1 "$work/out.txt")"

"$bin/brenvo-emu" ctl 1 insert 7400 --reversed > /dev/null
run -c 7400 --lang en
[[ $rc -eq 1 ]] || fail "a reversed chip exited $rc"
grep -q "^The programmer's overcurrent protection tripped" "$work/out.txt" || fail "$(cat "$work/out.txt")"

run -c AT28C256
[[ $rc -eq 2 ]] || fail "a memory chip exited $rc"
# Every command the CLI sent was one the firmware takes.
stats=$("$bin/brenvo-emu" ctl 1 stats) || fail "no statistics: $stats"
grep -qx "violations: 0" <<<"$stats" || fail "protocol violations: $stats"
echo "cli logic test e2e passed"
