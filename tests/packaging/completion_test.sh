#!/usr/bin/env bash
# brenvo-cli's bash completion asks the program itself: verbs from its help,
# a verb's options from that verb's help, chip names from `chips`, and the
# fixed choices of --format. bash-completion's _init_completion is replaced by
# the few variables it would set, so the test needs nothing installed.
set -euo pipefail
completion=$1 bin=$2
export BRENVO_HOME=$(mktemp -d "${TMPDIR:-/tmp}/brenvo-completion-XXXXXX") ASAN_OPTIONS=detect_leaks=0
trap 'rm -rf "$BRENVO_HOME"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
_filedir() { COMPREPLY=(FILES); }
_init_completion() {
  words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
  cur=${words[cword]}; prev=${words[cword-1]}
}
# shellcheck source=/dev/null
source "$completion"

complete_line() {  # the words typed; the last is being completed
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
  _brenvo_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
cli="$bin/brenvo-cli"
check() {
  local want=$1; shift
  local got; got=$(complete_line "$@")
  [[ "$got" == "$want" ]] || fail "completing '$*': got '$got', want '$want'"
}
check "program programmers project protect " "$cli" pro
check "--range " "$cli" program --ran
check "--no-erase --no-id-check --no-protect --no-unprotect --no-verify " "$cli" program --no-
check "--dump " "$cli" load --du
check "W25Q128JV W25Q128JV-IM W25Q128JV@SOP16 " "$cli" verify -c W25Q128JV
check "hex " "$cli" load --format he
check "FILES " "$cli" program -c W25Q80DV fi
echo "completion test passed"
