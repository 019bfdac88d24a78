#!/usr/bin/env bash
# brenvo-cli reflash over real sockets against brenvo-emu on firmware 2.61:
# an update file made by brenvo-mkupdate is accepted (its read-back), the
# upgrade ends on 2.62 and a second run is refused; an unplug in the middle of
# the writes leaves a programmer in its boot loader that a second run
# recovers; a missing file is refused with its text. The emulator never had
# to refuse a command.
set -euo pipefail
bin=$1
source "$(dirname "$0")/e2e_lib.sh" reflash-e2e

"$bin/brenvo-emu" firmware-image --model corvel --firmware 2.62 -o "$work/c.img"
"$bin/brenvo-emu" firmware-image --model danvik --firmware 2.62 -o "$work/d.img"
"$bin/brenvo-mkupdate" --corvel "$work/c.img" --danvik "$work/d.img" -o "$work/update.dat" > "$work/mk.txt"
grep -q "^wrote $work/update.dat (312348 bytes)" "$work/mk.txt" || fail "mkupdate said: $(cat "$work/mk.txt")"
grep -q "model 2 (Danvik): .*erase parameter 242" "$work/mk.txt" || fail "mkupdate said: $(cat "$work/mk.txt")"
"$bin/brenvo-mkupdate" --corvel "$work/c.img" --danvik "$work/mk.txt" -o "$work/bad.dat" 2> "$work/mk.err" &&
  fail "mkupdate took a file that is no image"
[[ ! -e "$work/bad.dat" ]] || fail "mkupdate wrote a file after refusing"

start_emu --model danvik --firmware 2.61
cli() { "$bin/brenvo-cli" reflash --lang en "$@"; }
out=$(cli --file "$work/missing.dat" 2>&1) && fail "a missing file was accepted"
grep -q "^Upgrade file data error,please download new application software!" <<<"$out" || fail "missing file: $out"

cli --file "$work/update.dat" > "$work/run1.txt" || fail "reflash exited $?: $(cat "$work/run1.txt")"
grep -qx "Reflash fireware Successful!" "$work/run1.txt" || fail "no success text: $(cat "$work/run1.txt")"
out=$(cli --file "$work/update.dat" 2>&1) && fail "a 2.62 programmer was reflashed again"
grep -qx "Not need Reflashing" <<<"$out" || fail "second run: $out"
no_violations
stop_emu

# The cable comes out after 300 records; plugged in again the programmer is in
# its boot loader, and a second run brings it to 2.62.
start_emu --firmware 2.61
"$bin/brenvo-emu" ctl 1 fault vanish=304 > /dev/null
cli --file "$work/update.dat" --json > "$work/run2.json" && fail "the unplugged upgrade succeeded"
grep -q '"event":"result","ok":false' "$work/run2.json" || fail "no failed result: $(tail -2 "$work/run2.json")"
"$bin/brenvo-emu" ctl 1 plug > /dev/null
sleep 0.3
cli --file "$work/update.dat" > "$work/run3.txt" || fail "recovery exited $?: $(cat "$work/run3.txt")"
grep -qx "Reflash fireware Successful!" "$work/run3.txt" || fail "no recovery: $(cat "$work/run3.txt")"
no_violations
echo "cli reflash e2e passed"
