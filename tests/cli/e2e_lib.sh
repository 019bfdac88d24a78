# What the end-to-end scripts share. Source it after setting `bin` (the
# folder of brenvo-cli and brenvo-emu):
#   source "$(dirname "$0")/e2e_lib.sh" NAME
# It makes $work (brenvo-NAME-XXXXXX) with a private device directory and
# home; at exit it stops the emulator started with start_emu and removes
# $work (KEEP=1 keeps it for a look after a failure). A script redefines any
# function whose shape differs for it.

work=$(mktemp -d "${TMPDIR:-/tmp}/brenvo-${1:-e2e}-XXXXXX")
export BRENVO_DEVICE_DIR="$work/dev" BRENVO_HOME="$work/home"
emu=

fail() { echo "FAIL: $*"; exit 1; }
cli() { "$bin/brenvo-cli" "$@"; }
ctl() { "$bin/brenvo-emu" ctl 1 "$@" > /dev/null || fail "ctl $*"; }

stop_emu() { if [[ -n $emu ]]; then kill "$emu" 2>/dev/null || true; wait "$emu" 2>/dev/null || true; emu=; fi; }
# start_emu ARGS...: (re)starts brenvo-emu and waits for its control socket.
start_emu() {
  stop_emu
  rm -f "$BRENVO_DEVICE_DIR/.brenvo-emu.ctl"
  "$bin/brenvo-emu" "$@" > /dev/null &
  emu=$!
  for _ in $(seq 400); do [[ -S "$BRENVO_DEVICE_DIR/.brenvo-emu.ctl" ]] && return; sleep 0.05; done
  fail "the emulator did not start: brenvo-emu $*"
}
trap 'stop_emu; [[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT

# no_violations [PROGRAMMER [WHAT]]: every command the programmer got was one
# the firmware takes.
no_violations() {
  local stats
  stats=$("$bin/brenvo-emu" ctl "${1:-1}" stats) || fail "no statistics: $stats"
  grep -qx "violations: 0" <<<"$stats" || fail "${2:+$2: }protocol violations on programmer ${1:-1}: $stats"
}

# expect CODE ARGS...: runs `cli ARGS` into $work/out.txt and wants exit CODE.
expect() {
  local want=$1 rc=0
  shift
  cli "$@" > "$work/out.txt" 2>&1 || rc=$?
  [[ $rc -eq $want ]] || fail "$* exited $rc, not $want: $(cat "$work/out.txt")"
}
# has TEXT: $work/out.txt holds TEXT.
has() { grep -qF -- "$1" "$work/out.txt" || fail "no '$1' in: $(cat "$work/out.txt")"; }
