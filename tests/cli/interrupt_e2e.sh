#!/usr/bin/env bash
# brenvo-cli on SIGINT and SIGTERM over a real socket: the running operation
# stops at its next block, the programmer's transaction is closed (the last
# command the emulator sees), the output says what was done, and the exit
# status is 1.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" cli-interrupt
# 2 ms per transfer: a read of the 1 MiB chip takes seconds, so it is still
# running when the signal comes.
start_emu --chip W25Q80DV --latency-us 2000 --trace "$work/trace.txt"

# Commands sent to the programmer since trace line $1.
commands_since() { tail -n +"$(($1 + 1))" "$work/trace.txt" | awk '$3 == "->" { print $5 }'; }

for signal in INT TERM; do
  start=$(wc -l < "$work/trace.txt")
  "$bin/brenvo-cli" read -c W25Q80DV --lang en > "$work/out.txt" 2> "$work/err.txt" &
  cli=$!
  # Wait until the code area is being read, then interrupt.
  for _ in $(seq 400); do
    [[ $(commands_since "$start" | grep -c '^21$') -ge 10 ]] && break
    sleep 0.025
  done
  kill -"$signal" "$cli"
  set +e
  wait "$cli"
  rc=$?
  set -e
  [[ $rc -eq 1 ]] || fail "SIG$signal: exit status $rc; $(cat "$work/out.txt" "$work/err.txt")"
  grep -q "^Interrupted: Reading Code Memory\.\.\.$" "$work/out.txt" || fail "SIG$signal: no step named: $(cat "$work/out.txt")"
  grep -q "^  Read Stpped!$" "$work/out.txt" || fail "SIG$signal: no stop line: $(cat "$work/out.txt")"
  grep -q "^SIG$signal received: .* the last step had done [0-9]* of 1048576\.$" "$work/out.txt" ||
    fail "SIG$signal: nothing says what was done: $(cat "$work/out.txt")"
  blocks=$(commands_since "$start" | grep -c '^21$' || true)
  [[ $blocks -lt 2048 ]] || fail "SIG$signal: the whole chip was read ($blocks blocks)"
  last=$(commands_since "$start" | tail -n 1)
  [[ $last == 04 ]] || fail "SIG$signal: the last command was $last, not the transaction close"
done
stats=$("$bin/brenvo-emu" ctl 1 stats) || fail "no statistics: $stats"
grep -qx "violations: 0" <<<"$stats" || fail "protocol violations: $stats"
echo "cli interrupt e2e passed"
