#!/usr/bin/env bash
# Configuration by name over real sockets against a running brenvo-emu:
# program ATmega328P fuses and lock bits, PIC16F84A and PIC16F628A
# configuration words and a user ID, a W25Q80DV status register, each read
# back from the chip (the emulator's state files and `read --show-config`)
# and verified; bad names and values are usage errors that list what is valid.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" config-e2e
start_emu --chip ATmega328P --state "$work/state" --trace "$work/trace.txt"

emuctl() { "$bin/brenvo-emu" ctl "$@" > /dev/null; }
# The first N bytes of one of the chip's state files, as upper-case hex.
cells() { head -c "$2" "$work/state/1/$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
# Every command the CLI sent was one the firmware takes.

# --- ATmega328P: the fuses as avrdude users know them (lfuse E2, efuse FD), lock LB1.
cli program -c ATmega328P --areas config,lock --set CKDIV8=1 --set CKSEL=2 --set BODLEVEL=5 --set LB1=0 \
  --lang en > "$work/avr.txt" || fail "AVR program exited $?: $(cat "$work/avr.txt")"
grep -q "^Programming finished successfully!" "$work/avr.txt" || fail "$(cat "$work/avr.txt")"
[[ $(cells config.bin 3) == E2D9FD ]] || fail "AVR fuses on the chip: $(cells config.bin 3)"
[[ $(cells lock.bin 1) == FE ]] || fail "AVR lock on the chip: $(cells lock.bin 1)"
cli read -c ATmega328P --areas config,lock --show-config --lang en > "$work/avr-read.txt" || fail "AVR read exited $?"
grep -q "^  CKSEL = 2 (0010)" "$work/avr-read.txt" || fail "read back: $(cat "$work/avr-read.txt")"
grep -q "^  Low  Fuse: 0xE2" "$work/avr-read.txt" || fail "summary: $(cat "$work/avr-read.txt")"
grep -q "^  Lock Bits: 0xFE" "$work/avr-read.txt" || fail "summary: $(cat "$work/avr-read.txt")"
cli verify -c ATmega328P --areas config,lock --bytes E2D9FD --bytes lock:FE --json > "$work/avr-verify.json" ||
  fail "verify of the same bytes exited $?"
# An extended fuse with bits the part does not have (0x05, as many avrdude
# lines write it) reads back as FD: Verify tells.
set +e
cli verify -c ATmega328P --areas config --bytes E2D905 --lang en > "$work/avr-verify2.txt"
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "verify of refused bits exited $rc"
grep -qE "^Verify Result\(differencequantity\): +1$" "$work/avr-verify2.txt" || fail "$(cat "$work/avr-verify2.txt")"

# --- PIC16F84A: code protection on (the ten CP bits), watchdog off, HS oscillator.
no_violations
emuctl 1 insert PIC16F84A
cli program -c PIC16F84A --areas config,userid --set CP=0 --set WDTEN=0 --set FOSC=2 --set "USER ID0=1234" \
  --lang en > "$work/pic84.txt" || fail "PIC16F84A program exited $?: $(cat "$work/pic84.txt")"
[[ $(cells config.bin 2) == 0A00 ]] || fail "PIC16F84A word on the chip: $(cells config.bin 2)"
[[ $(cells userid.bin 2) == 3412 ]] || fail "PIC16F84A user ID on the chip: $(cells userid.bin 2)"
cli read -c PIC16F84A --areas config,userid --show-config --lang en > "$work/pic84-read.txt" || fail "read exited $?"
grep -q "Config Word (2007H): 0x000A" "$work/pic84-read.txt" || fail "$(cat "$work/pic84-read.txt")"
grep -q "USER ID0 (2000H): 0x1234" "$work/pic84-read.txt" || fail "$(cat "$work/pic84-read.txt")"

# --- PIC16F628A: internal oscillator, MCLR off, from a HEX file's word (3F70) changed by name.
no_violations
emuctl 1 insert PIC16F628A
printf ':02400E00703F01\n:00000001FF\n' > "$work/628.hex"
cli program -c PIC16F628A "$work/628.hex" --areas config --set MCLRE=0 --set FOSC=4 --lang en > "$work/pic628.txt" ||
  fail "PIC16F628A program exited $?: $(cat "$work/pic628.txt")"
[[ $(cells config.bin 2) == 503F ]] || fail "PIC16F628A word on the chip: $(cells config.bin 2)"
cli verify -c PIC16F628A "$work/628.hex" --areas config --set MCLRE=0 --set FOSC=4 --lang en > /dev/null ||
  fail "PIC16F628A verify exited $?"

# --- W25Q80DV: all blocks protected, SRP0 and QE, then read back.
no_violations
emuctl 1 insert W25Q80DV
cli program -c W25Q80DV --areas config --set BP=7 --set SRP0=1 --set QE=1 --lang en > "$work/w25.txt" ||
  fail "W25Q80DV program exited $?: $(cat "$work/w25.txt")"
[[ $(cells config.bin 2) == 9C02 ]] || fail "W25Q80DV status on the chip: $(cells config.bin 2)"
cli read -c W25Q80DV --areas config --show-config --lang en > "$work/w25-read.txt" || fail "read exited $?"
grep -q "^  BP = 7 (111)" "$work/w25-read.txt" || fail "$(cat "$work/w25-read.txt")"
grep -q "Status register Bytes: 0x9C 0x02" "$work/w25-read.txt" || fail "$(cat "$work/w25-read.txt")"
no_violations

# --- Usage errors: exit 2 and the valid names, values or choices.
expect_usage() {
  local want=$1
  shift
  set +e
  "$bin/brenvo-cli" "$@" > /dev/null 2> "$work/err.txt"
  local rc=$?
  set -e
  [[ $rc -eq 2 ]] || fail "$* exited $rc"
  grep -qF -- "$want" "$work/err.txt" || fail "$*: $(cat "$work/err.txt")"
}
expect_usage "the settings of ATmega328P are: CKDIV8, CKOUT, SUT, CKSEL" config -c ATmega328P --set NOSUCH=1
expect_usage "(0-15)" program -c ATmega328P --set CKSEL=16
expect_usage "0 \"NO Lock Bit\" | 1 \"Lock LB1\"" config -c ATtiny15L --set "Lock Bit Byte=everything"
expect_usage "is not a whole number of bytes" verify -c W25Q80DV --bytes 9C0
echo "cli config e2e passed"
