#!/usr/bin/env bash
# brenvo-cli's testers over real sockets against a running brenvo-emu: the
# self-test of an empty socket (healthy, a driver that does not switch, an
# unplug mid-run), the 25-series detection (the chip found and selected into
# the settings file, the other pin count, an unknown ID, no programmer) and the
# SRAM test (healthy, tied address lines, a dead chip under the Unit test),
# with the exit codes scripts rely on; the emulator never had to refuse a
# command.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" testers-e2e
export BRENVO_DATA="$work/data"
mkdir -p "$BRENVO_DATA"
start_emu

# Runs the CLI, keeps its output in $work/out.txt and checks its exit code.

# Self-test.
expect 0 selftest --lang en
has "           <TEST FINISHED ......SUCCESSFUL!>"
[[ $(grep -c -- "-----------OK!" "$work/out.txt") -eq 65 ]] || fail "not 65 OK lines: $(cat "$work/out.txt")"
expect 0 selftest --json
has '"event":"result","ok":true'
ctl fault driver=0/3
expect 1 selftest --lang en
has "   No.04#-----------ERROR!"
has "            <TEST STOPPED.........ERROR!..ERROR!..ERROR!..ERROR!>"
ctl clear
no_violations

# Detection: the index is built in the data directory on first use and is
# the file the build tool writes.
ctl insert W25Q80DV
expect 0 detect --lang en
has "WINBOND:W25Q80DV"
has "Device ID: EF 40 14"
[[ -s "$BRENVO_DATA/Serial25Index.dat" ]] || fail "no index in the data directory"
if [[ -f "$bin/../share/brenvo/Serial25Index.dat" ]]; then
  cmp -s "$bin/../share/brenvo/Serial25Index.dat" "$BRENVO_DATA/Serial25Index.dat" ||
    fail "the built index differs from the one the detection builds"
fi
expect 0 detect --select --json
first=$(grep -m1 '"event":"match"' "$work/out.txt")
mfc=$(sed -E 's/.*"mfc_index":([0-9]+).*/\1/' <<<"$first")
chip=$(sed -E 's/.*"chip_index":([0-9]+).*/\1/' <<<"$first")
stored=$(od -An -tu4 -j92 -N8 "$BRENVO_HOME/config.dat" | xargs)
[[ "$stored" == "$mfc $chip" ]] || fail "config.dat holds '$stored', the first match is '$mfc $chip'"
expect 1 detect --pins 16 --lang en
has " unkown device "
ctl fault flash-id=0x123456
expect 1 detect --lang en
has " unkown device "
ctl clear
no_violations

# SRAM test.
ctl insert 62256
expect 0 test -c 62256 --lang en
expect 0 test -c 62256 --tests data,address,increase,unit --json
has '"event":"result","ok":true'
ctl fault sram-address-short=3,9
expect 1 test -c 62256 --lang en
has "03# Addr.Bus Short Circuit Test Error!"
ctl clear
ctl fault sram-dead
expect 1 test -c 62256 --tests unit --lang en
has "Address: 0000  Unit Test Error!"
ctl clear
expect 2 test -c 62256 --tests nonsense
expect 2 test -c W25Q80DV
no_violations

# The programmer unplugs itself during the self-test; then it is gone.
ctl insert none
ctl fault vanish=30
expect 1 selftest --lang en
has "            <TEST STOPPED.........ERROR!..ERROR!..ERROR!..ERROR!>"
expect 1 detect --lang en
expect 1 test -c 62256 --lang en
no_violations
echo "cli testers e2e passed"
