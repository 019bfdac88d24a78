#!/usr/bin/env bash
# brenvo-cli's projects end to end against a running brenvo-emu: a protected
# project made from a file, its header shown without the password, programmed
# and verified on the emulated chip, and the refusals a production line meets
# (wrong password, no password, another chip, options that belong to the
# project, a damaged file) with their exit codes.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" cli-projects
start_emu --chip AT28C256 --state "$work/state"

expect_rc() {  # expect_rc CODE OUTFILE command...
  local want=$1 out=$2
  shift 2
  set +e
  "$@" > "$out" 2>&1
  local rc=$?
  set -e
  [[ $rc -eq $want ]] || fail "$* exited $rc, not $want: $(cat "$out")"
}

head -c 32768 /dev/urandom > "$work/image.bin"
printf 'Line7pw\n' > "$work/pw.txt"
printf 'line7pw\n' > "$work/wrong.txt"
cli project new -c AT28C256 "$work/image.bin" -o "$work/job" --description "Batch 7" \
  --password-file "$work/pw.txt" --protect --no-verify --lang en > "$work/new.txt" || fail "project new exited $?"
grep -q "^File has been saved to:$work/job.mpj$" "$work/new.txt" || fail "$(cat "$work/new.txt")"
! grep -q Line7pw "$work/job.mpj" || fail "the password is in the file as text"

cli project info "$work/job.mpj" > "$work/info.txt" || fail "project info exited $?"
for line in "header_crc: 0x[0-9A-F]{8} \(matches\)" "description: Batch 7" "chip_name: AT28C256" "protected: yes" \
            "password: set" "verify_after: 0" "range: all" "interface: zif \(0x00\)"; do
  grep -qE "^$line$" "$work/info.txt" || fail "no '$line' in: $(cat "$work/info.txt")"
done
! grep -q Line7pw "$work/info.txt" || fail "info shows the password"

cli program -c AT28C256 --project "$work/job.mpj" --password-file "$work/pw.txt" --lang en > "$work/program.txt" ||
  fail "program from the project exited $?: $(cat "$work/program.txt")"
grep -q "^Programming finished successfully!" "$work/program.txt" || fail "$(cat "$work/program.txt")"
! grep -q "Verifying" "$work/program.txt" || fail "the project's no-verify was not used"
cli verify -c AT28C256 --project "$work/job.mpj" --password-file "$work/pw.txt" --json > "$work/verify.json" ||
  fail "verify from the project exited $?"
grep -q '"event":"result","ok":true' "$work/verify.json" || fail "$(tail -1 "$work/verify.json")"
stop_emu  # the state files are complete once it has stopped
cmp -s "$work/state/1/code.bin" "$work/image.bin" || fail "the chip does not hold the project's image"
start_emu --chip AT28C256 --state "$work/state"

expect_rc 1 "$work/out.txt" cli program -c AT28C256 --project "$work/job.mpj" --password-file "$work/wrong.txt" --lang en
grep -q "^Wrong password, please try again!$" "$work/out.txt" || fail "$(cat "$work/out.txt")"
expect_rc 1 "$work/out.txt" setsid -w "$bin/brenvo-cli" program -c AT28C256 --project "$work/job.mpj" --lang en
grep -q "password" "$work/out.txt" || fail "$(cat "$work/out.txt")"
expect_rc 1 "$work/out.txt" cli erase -c AT28C64B --project "$work/job.mpj" --password-file "$work/pw.txt" --lang en
grep -q "^Please Select Correct IC type:AT28C256$" "$work/out.txt" || fail "$(cat "$work/out.txt")"
expect_rc 2 "$work/out.txt" cli program -c AT28C256 --project "$work/job.mpj" --password-file "$work/pw.txt" --verify
expect_rc 2 "$work/out.txt" cli program -c AT28C256 "$work/image.bin" --project "$work/job.mpj"
cp "$work/job.mpj" "$work/bad.mpj"
printf '\x00' | dd of="$work/bad.mpj" bs=1 seek=5000 conv=notrunc status=none
expect_rc 1 "$work/out.txt" cli blank -c AT28C256 --project "$work/bad.mpj" --password-file "$work/pw.txt" --lang en
grep -q "^Check CRC Error!$" "$work/out.txt" || fail "$(cat "$work/out.txt")"
expect_rc 1 "$work/out.txt" cli project info "$work/image.bin"
grep -q "format error" "$work/out.txt" || fail "$(cat "$work/out.txt")"
# A project that numbers its chips: it carries the serial settings, numbers
# each chip from them and keeps the next number in its own file, while
# config.dat stays as it was.
at() { dd if="$1" bs=1 skip=$((0x100)) count=4 status=none; }
block_next() {  # the next number of the settings block in a project file
  dd if="$1" of="$work/block.blk" bs=1 skip=428 count=512 status=none
  cli serial --settings "$work/block.blk" --next 1 | cut -f1
}
cli serial -c AT28C256 --mode increment --code ascii --format dec --length 4 --start 100 --from-high \
  --value 0500 --record "$work/serials.txt" --enable --save-config --next 0 --lang en || fail "serial exited $?"
expect_rc 2 "$work/out.txt" cli project new -c AT28C64B "$work/image.bin" -o "$work/other" --serial --lang en
grep -q "made for another chip" "$work/out.txt" || fail "serial for another chip: $(cat "$work/out.txt")"
cli project new -c AT28C256 "$work/image.bin" -o "$work/numbered" --serial --no-verify --lang en > /dev/null ||
  fail "project new --serial exited $?"
cli serial --value 0900 --save-config --next 0 || fail "serial --save-config exited $?"  # the station's own
cli program -c AT28C256 --project "$work/numbered.mpj" --lang en > "$work/program.txt" ||
  fail "program a numbered project exited $?: $(cat "$work/program.txt")"
grep -q "^Serial number: 0500$" "$work/program.txt" || fail "$(cat "$work/program.txt")"
[[ "$(block_next "$work/numbered.mpj")" == "501" ]] || fail "the project did not keep the next number"
cli program -c AT28C256 --project "$work/numbered.mpj" --slot 1 --lang en > "$work/program.txt" || fail "second chip"
grep -q "^Serial number: 501$" "$work/program.txt" || fail "$(cat "$work/program.txt")"
[[ "$(block_next "$work/numbered.mpj")" == "502" ]] || fail "the project did not advance again"
[[ "$(cli serial --next 1 | cut -f1)" == "0900" ]] || fail "config.dat took the project's numbers"
[[ $(wc -l < "$work/serials.txt") -eq 2 ]] || fail "record: $(cat "$work/serials.txt")"
cli project info "$work/numbered.mpj" | grep -q "^auto_serial: 1$" || fail "auto_serial not in the header"
expect_rc 2 "$work/out.txt" cli program -c AT28C256 --project "$work/numbered.mpj" --serial --lang en
stop_emu
[[ "$(at "$work/state/1/code.bin")" == "0501" ]] || fail "the chip holds $(at "$work/state/1/code.bin")"
echo "cli projects e2e passed"
