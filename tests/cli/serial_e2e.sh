#!/usr/bin/env bash
# Automatic serial numbers end to end over real sockets: settings made with
# `brenvo-cli serial`, three chips programmed in a row on three emulated
# programmers, each chip's state file holding its own number at the address,
# one record line per chip, the settings advanced where they came from
# (a block file, then config.dat), and the refusals and link failures that
# must not leave a chip without its record.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" serial-e2e
start_emu --programmers 3 --chip AT28C256 --state "$work/state"

at() { dd if="$1" bs=1 skip=$((0x100)) count=4 status=none; }
restart_emu() {  # the state files are complete once the emulator has stopped
  start_emu --programmers 3 --chip AT28C256 --state "$work/state"
}

# Four ASCII decimal digits at 0x100, most significant first.
cli serial -c AT28C256 --mode increment --code ascii --format dec --length 4 --start 100 --from-high \
  --value 0998 --record "$work/serials.txt" --enable --save "$work/serial.blk" --next 3 --lang en > "$work/preview.txt" ||
  fail "serial --save exited $?"
[[ $(stat -c %s "$work/serial.blk") -eq 512 ]] || fail "the block file is not 512 bytes"
[[ "$(cut -f1 "$work/preview.txt" | tr '\n' ' ')" == "0998 999 1000 " ]] || fail "preview: $(cat "$work/preview.txt")"
grep -q "CODE 0x00000100: 30 39 39 38" "$work/preview.txt" || fail "preview bytes: $(cat "$work/preview.txt")"
[[ ! -e "$work/serials.txt" ]] || fail "the preview wrote a record"

for slot in 1 2 3; do
  cli program -c AT28C256 --serial-settings "$work/serial.blk" --slot $slot --lang en > "$work/program$slot.txt" ||
    fail "program on slot $slot exited $?: $(cat "$work/program$slot.txt")"
done
restart_emu
[[ "$(at "$work/state/1/code.bin")$(at "$work/state/2/code.bin")$(at "$work/state/3/code.bin")" == "099809991000" ]] ||
  fail "chips hold $(at "$work/state/1/code.bin") $(at "$work/state/2/code.bin") $(at "$work/state/3/code.bin")"
[[ $(wc -l < "$work/serials.txt") -eq 3 ]] || fail "record: $(cat "$work/serials.txt")"
grep -qE $'^SERIAL:999  --->Succeeded at [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\r$' "$work/serials.txt" ||
  fail "record line: $(cat -A "$work/serials.txt")"
[[ "$(cli serial --settings "$work/serial.blk" --next 1 | cut -f1)" == "1001" ]] || fail "the block file did not advance"

# The saved settings: config.dat, used by --serial and advanced there.
cli serial --settings "$work/serial.blk" --save-config --next 0 || fail "--save-config exited $?"
cli program -c AT28C256 --serial --slot 1 --lang en > /dev/null || fail "program --serial exited $?"
[[ "$(cli serial --next 1 | cut -f1)" == "1002" ]] || fail "config.dat did not advance"
[[ $(wc -l < "$work/serials.txt") -eq 4 ]] || fail "no fourth record line"

# Refusals: settings for another chip, disabled settings, a record file that
# cannot be written (the chip is not programmed and the number not used).
set +e
cli program -c AT28C64B --serial --lang en > /dev/null 2> "$work/err.txt"; rc=$?
[[ $rc -eq 1 ]] && grep -q "made for another chip" "$work/err.txt" || fail "another chip: $rc $(cat "$work/err.txt")"
cli serial --settings "$work/serial.blk" --disable --save "$work/off.blk" --next 0
cli program -c AT28C256 --serial-settings "$work/off.blk" --lang en > /dev/null 2> "$work/err.txt"; rc=$?
[[ $rc -eq 1 ]] && grep -q "not enabled" "$work/err.txt" || fail "disabled: $rc $(cat "$work/err.txt")"
cli serial --settings "$work/serial.blk" --record "$work/no-folder/r.txt" --save "$work/norec.blk" --next 0
cli program -c AT28C256 --serial-settings "$work/norec.blk" --slot 2 --lang en > "$work/out.txt" 2> "$work/err.txt"; rc=$?
[[ $rc -eq 1 ]] && grep -q "Serials Record file Error!" "$work/err.txt" || fail "no record: $rc $(cat "$work/err.txt")"
[[ "$(cli serial --settings "$work/norec.blk" --next 1 | cut -f1)" == "1001" ]] || fail "a refused chip used a number"

# The programmer vanishes while the chip is programmed: the run stops with
# its message, the record says ERROR and the number is used up.
"$bin/brenvo-emu" ctl 3 fault vanish=30 > /dev/null
cli program -c AT28C256 --serial-settings "$work/serial.blk" --slot 3 --lang en > "$work/out.txt" 2>&1; rc=$?
set -e
[[ $rc -eq 1 ]] || fail "a vanished programmer exited $rc: $(cat "$work/out.txt")"
tail -1 "$work/serials.txt" | grep -q "^SERIAL:1001  --->ERROR at " || fail "last record: $(tail -1 "$work/serials.txt")"
[[ "$(cli serial --settings "$work/serial.blk" --next 1 | cut -f1)" == "1002" ]] || fail "the failed chip's number"
echo "cli serial e2e passed"
