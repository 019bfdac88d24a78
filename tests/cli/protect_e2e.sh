#!/usr/bin/env bash
# brenvo-cli protect and the voltage options of program over real sockets
# against brenvo-emu: a flash with sector protection reads, locks and
# unlocks sectors; a locked sector stops Program at its first address and an
# unlocked one programs and verifies; clear empties every lock; a link that
# fails ends the command with its message; a DataFlash protect register and
# AVR calibration bytes come from the chip; the voltage choices reach the
# transaction header and only the chip's values are taken; a GAL programmed
# with --protect-chip reads back secured. The emulator never had to refuse a
# command.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" protect-e2e
start_emu --chip AM29F002BT --trace "$work/trace.txt"

# The state printed for one sector: `sector SEC3 LOCK`.
sector() { grep -qE "^$1 +$2\$" "$work/out.txt" || fail "$1 not $2 in: $(cat "$work/out.txt")"; }
# 256 KiB without a single 0xFF, so a locked byte always shows.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(i % 251 for i in range(0x40000)))' > "$work/image.bin"

expect 0 protect -c AM29F002BT --read
[[ $(grep -c ' NO$' "$work/out.txt") -eq 7 ]] || fail "not 7 unlocked sectors: $(cat "$work/out.txt")"
expect 0 protect -c AM29F002BT --lock 3,5
sector SEC3 LOCK
sector SEC5 LOCK
expect 0 protect -c AM29F002BT --unlock 5
sector SEC5 NO
sector SEC3 LOCK
expect 1 program -c AM29F002BT "$work/image.bin" --lang en
has "ERROR!  Address:0x030000   Buffer Data:0x$(printf '%02X' $((0x30000 % 251)))   Verify:0xFF"
expect 0 protect -c AM29F002BT --unlock 3
expect 0 program -c AM29F002BT "$work/image.bin" --lang en
expect 0 verify -c AM29F002BT "$work/image.bin" --lang en
expect 0 protect -c AM29F002BT --lock 0,1,2
expect 0 protect -c AM29F002BT --clear
[[ $(grep -c ' NO$' "$work/out.txt") -eq 7 ]] || fail "clear left a lock: $(cat "$work/out.txt")"

# Usage errors name what is allowed; nothing is sent for them.
expect 2 protect -c AM29F002BT --lock 7
has "sector numbers 0 to 6"
expect 2 protect -c AM29F002BT --lock 1 --unlock 1
expect 2 protect -c W25Q80DV --read
has "has no sector protection"

# Link failures end the command with the device text.
ctl fault timeout
expect 1 protect -c AM29F002BT --read --lang en
has "not available"
ctl clear
ctl fault vanish=3
expect 1 protect -c AM29F002BT --lock 1 --lang en
has "not available"
ctl plug
for _ in $(seq 100); do [[ -S "$BRENVO_DEVICE_DIR/emu-01" ]] && break; sleep 0.05; done
ctl clear
no_violations

# DataFlash protect register and AVR calibration bytes.
ctl insert AT45DB321D
expect 0 protect -c AT45DB321D
has "protect register: disabled"
has "address: 0xFF"
expect 0 protect -c AT45DB321D --register enable --address 1f
has "protect register: enabled"
has "address: 0x1F"
expect 2 protect -c AT45DB321D --address 123
ctl insert ATmega8
expect 0 protect -c ATmega8 --read
has "9A "

# Voltage choices: only the list's texts, and they travel in the header.
ctl insert AM27C256
head -c 32768 "$work/image.bin" > "$work/eprom.bin"
expect 2 program -c AM27C256 "$work/eprom.bin" --vpp 99V
has "--vpp: one of 10.00V, 12.50V, 13.50V, 14.00V, 16.00V, 21.00V"
expect 2 program -c AM27C256 "$work/eprom.bin" --pulse 300us
has "25us, 50us, 100us, 200us, 500us, 1000us"
expect 2 program -c AM27C256 "$work/eprom.bin" --protect-chip
: > "$work/trace.txt"
expect 0 program -c AM27C256 "$work/eprom.bin" --vpp 21.00V --vdd 3.30V --vcc 4.50V --pulse 500us --lang en
header=$(awk '$3 == "->" && $5 == "03" { print; exit }' "$work/trace.txt")
[[ -n $header ]] || fail "no transaction header in the trace"
read -r -a h <<<"$header"
[[ ${h[9]:0:1} == 2 && ${h[12]} == 25 && ${h[13]}${h[14]} == F401 ]] ||
  fail "header does not carry the choices: $header"

# A GAL programmed with --protect-chip reads back secured (its array all 0).
ctl insert GAL16V8D
fixture=$(dirname "$0")/../fixtures/jedec/GAL16V8_hand.jed
expect 0 program -c GAL16V8D "$fixture" --lang en
expect 0 verify -c GAL16V8D "$fixture" --lang en
expect 0 program -c GAL16V8D "$fixture" --protect-chip --lang en
has "Programming Lock bit"
expect 1 verify -c GAL16V8D "$fixture" --lang en
no_violations
echo "cli protect e2e passed"
