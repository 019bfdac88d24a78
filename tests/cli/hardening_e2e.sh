#!/usr/bin/env bash
# brenvo-cli and brenvo-emu against doubtful inputs and shared programmers,
# over real sockets: files that cannot be right are not programmed without
# --force, a FIFO or a device is never waited on or read for ever, a second
# process on a programmer is told it is in use and changes nothing,
# --programmer picks a programmer by serial, a 32 MiB chip programs and reads
# back both halves at their own addresses, the emulator never had to refuse a
# command, and its trace never writes through a planted symbolic link.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" hardening
mkdir -p "$BRENVO_HOME"
# Runs a command that must fail with exit 1 and name `pattern` on its output.
expect_refusal() {
  local pattern=$1; shift
  [[ $1 == cli ]] && { shift; set -- "$bin/brenvo-cli" "$@"; }
  set +e
  timeout 20 "$@" > "$work/out.txt" 2>&1
  local rc=$?
  set -e
  [[ $rc -eq 1 ]] || fail "$* exited $rc: $(cat "$work/out.txt")"
  grep -qF -- "$pattern" "$work/out.txt" || fail "$*: no '$pattern' in: $(cat "$work/out.txt")"
}

start_emu --programmers 2 --chip AT28C256 --state "$work/state" --serial SER-A
blank=$(head -c 32768 /dev/zero | tr '\0' '\377' | md5sum)

# Files that cannot be right: refused by program, the chip untouched.
: > "$work/empty.hex"
head -c 300 /dev/zero > "$work/nuls.hex"
printf ':10000000000102030405060708090A0B0C0D0E0F78\r\n' > "$work/cut.hex"
head -c 32868 /dev/urandom > "$work/big.bin"
expect_refusal "empty.hex: the file holds no data to load." cli program -c AT28C256 "$work/empty.hex" --lang en
expect_refusal "nuls.hex: the file holds no data to load." cli program -c AT28C256 "$work/nuls.hex" --lang en
expect_refusal "cut.hex: the Intel HEX file has no end-of-file record" cli program -c AT28C256 "$work/cut.hex" --lang en
grep -qF -- "--force" "$work/out.txt" || fail "the refusal does not say how to go on"
expect_refusal "big.bin: the file is larger than the area; 100 bytes were not loaded." \
  cli program -c AT28C256 "$work/big.bin" --lang en
stop_emu
[[ ! -e "$work/state/1/code.bin" || $(md5sum < "$work/state/1/code.bin") == "$blank" ]] ||
  fail "a refused program changed the chip"
start_emu --programmers 2 --chip AT28C256 --state "$work/state" --serial SER-A
cli program -c AT28C256 "$work/big.bin" --force --lang en > "$work/out.txt" 2>&1 || fail "--force did not program"
grep -qF "100 bytes were not loaded" "$work/out.txt" || fail "--force does not say what it found"

# A FIFO or a device is refused at once, never waited on or read for ever.
mkfifo "$work/fifo.hex"
expect_refusal "fifo.hex: not a regular file" cli program -c AT28C256 "$work/fifo.hex" --lang en
expect_refusal "/dev/zero: not a regular file" cli load -c AT28C256 /dev/zero --format hex
mkfifo "$BRENVO_HOME/language.dat" "$BRENVO_HOME/config.dat"
timeout 20 "$bin/brenvo-cli" read -c AT28C256 -o "$work/read.bin" > /dev/null 2>&1 ||
  fail "a FIFO as a settings file stopped a read"
rm "$BRENVO_HOME/language.dat" "$BRENVO_HOME/config.dat"

# One programmer, one process: a read while a program runs is refused as
# "in use" and exits 1; the program is not disturbed.
head -c 32768 /dev/urandom > "$work/image.bin"
start_emu --programmers 2 --chip AT28C256 --state "$work/state" --serial SER-A --latency-us 8000
cli program -c AT28C256 "$work/image.bin" --lang en > "$work/program.txt" 2>&1 &
program=$!
sleep 1  # let it open the programmer first
for _ in $(seq 200); do
  cli programmers > "$work/list.txt" 2>&1 || true
  grep -q "emu-01  (in use by another program)" "$work/list.txt" && break
  sleep 0.05
done
grep -q "emu-01  (in use by another program)" "$work/list.txt" || fail "the program never showed as in use"
expect_refusal "is in use by another program." cli read -c AT28C256 -o "$work/torn.bin" --lang en
wait "$program" || fail "the program was disturbed: $(cat "$work/program.txt")"
[[ ! -e "$work/torn.bin" ]] || fail "the refused read wrote a file"
cli read -c AT28C256 -o "$work/back.bin" --lang en > /dev/null || fail "read after the program"
cmp -s "$work/back.bin" "$work/image.bin" || fail "the programmed image differs"

# --programmer SERIAL: the second programmer, whatever its slot; two
# processes on two programmers at once both succeed.
head -c 32768 /dev/urandom > "$work/second.bin"
cli program -c AT28C256 "$work/second.bin" --programmer SER-A-2 --lang en > "$work/p2.txt" 2>&1 &
second=$!
cli verify -c AT28C256 "$work/image.bin" --programmer SER-A --lang en > "$work/v1.txt" 2>&1 ||
  fail "verify on SER-A beside a program on SER-A-2: $(cat "$work/v1.txt")"
wait "$second" || fail "program on SER-A-2: $(cat "$work/p2.txt")"
cli read -c AT28C256 -o "$work/back2.bin" --slot 2 > /dev/null || fail "read of slot 2"
cmp -s "$work/back2.bin" "$work/second.bin" || fail "--programmer did not reach SER-A-2"
expect_refusal "No free programmer has the serial NOPE (serials found: SER-A, SER-A-2)." \
  cli read -c AT28C256 --programmer NOPE --lang en

no_violations 1
no_violations 2

# A 32 MiB chip: addresses above 16 MiB reach the upper half (bits 24-31 in
# byte 1 of the code blocks, checked by the emulator against its chip), so
# two different halves program and read back as they are, never the lower
# half twice.
start_emu --chip MX25L25635F
head -c 16777216 /dev/urandom > "$work/low.bin"
head -c 16777216 /dev/urandom > "$work/high.bin"
cat "$work/low.bin" "$work/high.bin" > "$work/big32.bin"
cli program -c MX25L25635F "$work/big32.bin" --lang en > "$work/out.txt" 2>&1 ||
  fail "program of 32 MiB: $(cat "$work/out.txt")"
cli read -c MX25L25635F -o "$work/back32.bin" --lang en > "$work/out.txt" 2>&1 ||
  fail "read of 32 MiB: $(cat "$work/out.txt")"
[[ $(stat -c %s "$work/back32.bin") -eq 33554432 ]] || fail "the read is not 32 MiB"
cmp -s -n 16777216 "$work/back32.bin" "$work/low.bin" || fail "the lower half differs"
tail -c 16777216 "$work/back32.bin" | cmp -s - "$work/high.bin" || fail "the upper half differs"
no_violations 1
rm -f "$work"/low.bin "$work"/high.bin "$work"/big32.bin "$work"/back32.bin

# The trace is never written through a symbolic link.
stop_emu
echo keep > "$work/victim.txt"
ln -s "$work/victim.txt" "$work/trace.txt"
set +e
"$bin/brenvo-emu" --chip AT28C256 --trace "$work/trace.txt" > "$work/emu.txt" 2>&1
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "the emulator followed the link (exit $rc)"
grep -q "cannot open trace file" "$work/emu.txt" || fail "$(cat "$work/emu.txt")"
[[ $(cat "$work/victim.txt") == keep ]] || fail "the link's target was changed"
echo "cli hardening e2e passed"
