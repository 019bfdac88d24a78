#!/usr/bin/env bash
# brenvo-cli program --slots against four programmers of a running brenvo-emu:
# the image on every listed slot at once with per-slot results; a fault on one
# programmer (gone, silent) fails that slot alone while the others finish and
# verify, and the exit code says so; --repeat programs the next chip put into
# a socket and stops on SIGINT with the running count; bad slot lists, an
# SRAM and --repeat alone are refused.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" multi-e2e
start_emu --programmers 4 --chip AT28C256 --state "$work/state" --latency-us 100
run=
trap 'kill $run 2>/dev/null || true; wait $run 2>/dev/null || true; stop_emu; rm -rf "$work"' EXIT

ctl() { "$bin/brenvo-emu" ctl "$@" > /dev/null || fail "ctl $*"; }  # ctl PROGRAMMER ...
holds() { cmp -s "$work/state/$1/code.bin" "$2"; }

head -c 32768 /dev/urandom > "$work/one.bin"
cli program -c AT28C256 --slots all "$work/one.bin" --json > "$work/all.json" || fail "program --slots all exited $?"
for k in 1 2 3 4; do
  grep -q "\"event\":\"result\",\"slot\":$k,\"ok\":true" "$work/all.json" || fail "slot $k: $(grep result "$work/all.json")"
  holds $k "$work/one.bin" || fail "chip $k does not hold the image"
done
grep -q '"event":"log","slot":3,"text":"Programming Successful! "' "$work/all.json" || fail "no per-slot log"

# Faults on one programmer: the others finish and verify.
for fault in vanish=100 timeout; do
  head -c 32768 /dev/urandom > "$work/two.bin"
  ctl 3 fault "$fault"
  set +e
  cli program -c AT28C256 --slots 1,2,3,4 "$work/two.bin" --lang en > "$work/fault.txt"
  rc=$?
  set -e
  [[ $rc -eq 1 ]] || fail "$fault: exit $rc"
  grep -q "^\[3\] FAILED: " "$work/fault.txt" || fail "$fault: slot 3 not failed: $(cat "$work/fault.txt")"
  for k in 1 2 4; do
    grep -q "^\[$k\] ok: Programming Successful!" "$work/fault.txt" || fail "$fault: slot $k: $(cat "$work/fault.txt")"
    holds $k "$work/two.bin" || fail "$fault: chip $k does not hold the image"
  done
  grep -q "^Programmed: 3  Failed: 1$" "$work/fault.txt" || fail "$fault: count: $(tail -1 "$work/fault.txt")"
  "$bin/brenvo-emu" ctl 3 clear > /dev/null
  "$bin/brenvo-emu" ctl 3 plug > /dev/null 2>&1 || true
done
for k in 1 2 4; do
  "$bin/brenvo-emu" ctl $k stats | grep -qx "violations: 0" || fail "protocol violations on $k"
done

# Production: every chip put into socket 1 or 2 is programmed until Ctrl+C; a
# chip with an ID tells an empty socket from an erased chip.
head -c 65536 /dev/urandom > "$work/flash.bin"
ctl 1 insert SST27SF512
ctl 2 insert SST27SF512
"$bin/brenvo-cli" program -c SST27SF512 --slots 1,2 --repeat "$work/flash.bin" --lang en > "$work/repeat.txt" 2>&1 &
run=$!
wait_for() { for _ in $(seq 400); do grep -q "$1" "$work/repeat.txt" && return 0; sleep 0.05; done; fail "no '$1': $(cat "$work/repeat.txt")"; }
wait_for "^Programmed: 2  Failed: 0$"
ctl 1 insert SST27SF512
wait_for "^Programmed: 3  Failed: 0$"
holds 1 "$work/flash.bin" || fail "the new chip in socket 1 was not programmed"
ctl 2 insert none
sleep 1
grep -q "Failed: [1-9]" "$work/repeat.txt" && fail "an empty socket was programmed: $(cat "$work/repeat.txt")"
ctl 2 insert SST27SF512
wait_for "^Programmed: 4  Failed: 0$"
holds 2 "$work/flash.bin" || fail "the new chip in socket 2 was not programmed"
kill -INT $run
set +e
wait $run
rc=$?
set -e
[[ $rc -eq 0 ]] || fail "repeat ended with $rc: $(cat "$work/repeat.txt")"

set +e
cli program -c AT28C256 --slots 1,5 "$work/one.bin" > /dev/null 2>&1; [[ $? -eq 2 ]] || fail "--slots 1,5 accepted"
cli program -c AT28C256 --repeat "$work/one.bin" > /dev/null 2>&1; [[ $? -eq 2 ]] || fail "--repeat alone accepted"
cli program -c 6264 --slots all > "$work/sram.txt" 2>&1; [[ $? -eq 2 ]] || fail "an SRAM accepted"
set -e
grep -q "Not Support This kind of Device for multi prog.!" "$work/sram.txt" || fail "$(cat "$work/sram.txt")"
echo "cli multi e2e passed"
