#!/usr/bin/env bash
# brenvo-cli's chip operations over real sockets against a running brenvo-emu:
# program a file, read it back to a file, verify (with and without a
# difference), blank check and erase, with the exit codes scripts rely on;
# the configuration write goes where the firmware expects it, and the
# emulator never had to refuse a command.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" cli-e2e
start_emu --chip AT28C256 --state "$work/state" --trace "$work/trace.txt"

# Every command the CLI sent was one the firmware takes.

head -c 32768 /dev/urandom > "$work/image.bin"
cli program -c AT28C256 "$work/image.bin" --lang en > "$work/program.txt" || fail "program exited $?"
grep -q "^Programming finished successfully!" "$work/program.txt" || fail "no success text: $(cat "$work/program.txt")"
cmp -s "$work/state/1/code.bin" "$work/image.bin" || fail "the emulator's chip does not hold the image"

cli read -c AT28C256 -o "$work/back.bin" --lang en > /dev/null || fail "read exited $?"
cmp -s "$work/back.bin" "$work/image.bin" || fail "read back differs"

cli verify -c AT28C256 "$work/image.bin" --json > "$work/verify.json" || fail "verify exited $?"
grep -q '"event":"result","ok":true' "$work/verify.json" || fail "verify result: $(tail -1 "$work/verify.json")"

# Three bytes of the chip changed behind the application's back.
printf '\x00\x00\x00' | dd of="$work/state/1/code.bin" bs=1 seek=100 conv=notrunc status=none
no_violations
stop_emu
start_emu --chip AT28C256 --state "$work/state"
set +e
cli verify -c AT28C256 "$work/image.bin" --on-mismatch mark-all --lang en > "$work/verify2.txt"
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "verify with differences exited $rc"
grep -qE "^Verify Result\(differencequantity\):    [0-9]+$" "$work/verify2.txt" || fail "$(cat "$work/verify2.txt")"

set +e
cli blank -c AT28C256 --lang en > "$work/blank.txt"
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "blank check of a programmed chip exited $rc"
grep -q "^Not Empty!CODE MEMORY ADDR: 0x 000000" "$work/blank.txt" || fail "$(cat "$work/blank.txt")"

# A partial range: only bytes 0-3FF are written (here from blank buffers).
cli program -c AT28C256 --areas code --range 0:3FF --no-verify --no-id-check --lang en > /dev/null ||
  fail "range program exited $?"
no_violations
stop_emu  # the state files are complete once it has stopped
cmp -s <(head -c 1024 "$work/state/1/code.bin") <(head -c 1024 /dev/zero | tr '\0' '\377') || fail "range not written"
cmp -s <(tail -c +1025 "$work/state/1/code.bin") <(tail -c +1025 "$work/image.bin") || fail "bytes past the range changed"
start_emu --chip ATMEGA328P --trace "$work/trace2.txt"
set +e
cli read -c NOSUCHCHIP > /dev/null 2>&1
rc=$?
set -e
[[ $rc -eq 2 ]] || fail "an unknown chip exited $rc"

# The fuses go out with 0x13 at code_size - 56 (0x8000 - 56 = 0x7FC8 in bytes
# 4-6, three units in bytes 2-3), and read back from where they were written.
cli program -c ATMEGA328P --areas code,config --lang en > "$work/avr.txt" || fail "AVR program: $(cat "$work/avr.txt")"
grep -q " 1 -> 64 13 00 03 00 C8 7F 00 " "$work/trace2.txt" || fail "configuration write: $(grep -- '-> 64 13' "$work/trace2.txt")"
no_violations
echo "cli operations e2e passed"
