#!/usr/bin/env bash
# A table of faults through brenvo-cli against brenvo-emu: Read, Program and
# Verify on a parallel EEPROM, a serial flash and an AVR, with the programmer
# vanishing or its overcurrent protection tripping at the first, a middle and
# the last transfer of the operation, or silent from the start. Every run
# ends (no hang, no crash) with exit 0 and a right result, or exit 1 and a
# failure text and no success text; the programmer vanishing before the end,
# or anywhere in a Program (whose close is confirmed), always fails it; a
# read afterwards works; and the emulator never had to refuse a
# command. A chip of the wrong kind in the socket is never programmed.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" sweep
cli() { timeout 60 "$bin/brenvo-cli" "$@" --lang en; }
sent() { grep -c ' 1 -> ' "$work/trace.txt" || true; }

success_text='finished successfully|Verify Result: Successful'
failure_text='Transfer failed|not available|Read Error Code|overcurrent|Stopped|Stpped|Check ID Error'

for chip in AT28C256 MX25L512E ATmega8; do
  start_emu --chip "$chip" --trace "$work/trace.txt"
  size=$(( $("$bin/brenvo-cli" info "$chip" | sed -n 's/^code_size: //p') ))
  head -c "$size" /dev/urandom > "$work/image.bin"
  cli program -c "$chip" "$work/image.bin" --areas code > /dev/null || fail "$chip: clean program"

  for op in read program verify; do
    args=(-c "$chip" --areas code)
    case $op in
      read) args+=(-o "$work/out.bin") ;;
      *) args+=("$work/image.bin") ;;
    esac
    before=$(sent)
    cli "$op" "${args[@]}" > /dev/null || fail "$chip $op: clean run"
    total=$(( $(sent) - before ))
    for fault in vanish overcurrent-transfer; do
      for at in 1 $((total / 2)) "$total"; do
        case_name="$chip $op $fault=$at of $total"
        ctl clear
        ctl plug
        rm -f "$work/out.bin"
        ctl fault "$fault=$at"
        set +e
        cli "$op" "${args[@]}" > "$work/run.txt" 2>&1
        rc=$?
        set -e
        if [[ $rc -eq 0 ]]; then
          [[ $fault == vanish && ($at -lt $total || $op == program) ]] && fail "$case_name: succeeded"
          grep -qE "$success_text" "$work/run.txt" || fail "$case_name: exit 0 without success: $(cat "$work/run.txt")"
          [[ $op != read ]] || cmp -s "$work/out.bin" "$work/image.bin" || fail "$case_name: read wrong data"
        elif [[ $rc -eq 1 ]]; then
          grep -qE "$failure_text" "$work/run.txt" || fail "$case_name: no failure text: $(cat "$work/run.txt")"
          ! grep -qE "$success_text" "$work/run.txt" || fail "$case_name: failure and success: $(cat "$work/run.txt")"
          [[ ! -e "$work/out.bin" ]] || fail "$case_name: a failed read wrote its file"
        else
          fail "$case_name: exit $rc: $(cat "$work/run.txt")"
        fi
        # The programmer comes back and works.
        ctl clear
        ctl plug
        cli read -c "$chip" --areas code -o "$work/after.bin" > /dev/null || fail "$case_name: the read after it"
        if [[ $op != program || $rc -eq 0 ]]; then
          cmp -s "$work/after.bin" "$work/image.bin" || fail "$case_name: chip differs afterwards"
        else
          # A stopped program may leave the chip half written: program it again.
          cli program -c "$chip" "$work/image.bin" --areas code > /dev/null || fail "$case_name: program again"
        fi
      done
    done
  done
  no_violations 1 "$chip"  # faults or not
done

# Silence from the start: the identify times out and nothing is claimed.
ctl clear
ctl plug
ctl fault timeout
set +e
cli read -c ATmega8 --areas code -o "$work/out.bin" > "$work/run.txt" 2>&1
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "timeout: exit $rc"
grep -qF "Read Error Code:(110)!" "$work/run.txt" || fail "timeout: $(cat "$work/run.txt")"

# The wrong chip in the socket: the ID check refuses it and the chip stays blank.
ctl clear
for pair in "W25X10 W25X20" "ATmega8 ATmega16"; do
  set -- $pair
  ctl insert "$2"
  head -c 1024 /dev/urandom > "$work/small.bin"
  set +e
  cli program -c "$1" "$work/small.bin" > "$work/run.txt" 2>&1
  rc=$?
  set -e
  [[ $rc -eq 1 ]] || fail "program of $1 into $2: exit $rc"
  grep -qF "Check ID Error!" "$work/run.txt" || fail "$1 into $2: $(cat "$work/run.txt")"
  cli read -c "$2" --no-id-check --areas code -o "$work/after.bin" > /dev/null || fail "read of $2"
  [[ $(tr -d '\377' < "$work/after.bin" | wc -c) -eq 0 ]] || fail "$2 was written"
done
no_violations 1 "the ID checks"
echo "cli fault sweep passed"
