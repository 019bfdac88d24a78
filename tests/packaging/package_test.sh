#!/usr/bin/env bash
# The Debian package of this build tree, as a user gets it: CPack builds it,
# its control data names the version and the libraries it needs (all of them
# installable here), it holds the programs, the catalogue, the data, the
# desktop entry, icons, AppStream data, man pages and completion, and nothing
# outside /usr. Unpacked into a throw-away root, the installed programs run
# from there with no help from the build tree: brenvo-cli lists chips from the
# installed catalogue, brenvo-emu serves a programmer, and brenvo (offscreen)
# identifies it and applies its first chip from the installed catalogue.
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/brenvo-package-XXXXXX")
emu=""
app=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [[ -n "$emu" ]] && kill "$emu" 2>/dev/null && wait "$emu" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "no project version in $build/CMakeCache.txt"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

# Control data: name, version, and dependencies dpkg-shlibdeps found, each
# satisfied by what is installed here (the build's own libraries).
[[ $(dpkg-deb -f "$deb" Package) == brenvo ]] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 zlib1g; do
  tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=0
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    read -r name op wanted <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))? *$/\1 \3 \4/' <<<"$alternative")"
    installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "$name" 2>/dev/null | sed -n 's/^ii *//p' | head -1 || true)
    [[ -n "$installed" ]] || continue
    if [[ -z "$op" ]] || dpkg --compare-versions "$installed" "$op" "$wanted"; then ok=1; fi
  done
  ((ok)) || fail "dependency not satisfiable here: $group"
done

# Contents.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
for path in /usr/bin/brenvo /usr/bin/brenvo-cli /usr/bin/brenvo-emu /usr/lib/brenvo/libpellora.so \
  /usr/share/brenvo/help/index.html /usr/share/applications/org.brenvo.Brenvo.desktop \
  /usr/share/metainfo/org.brenvo.Brenvo.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.brenvo.Brenvo.svg \
  /usr/share/icons/hicolor/48x48/apps/org.brenvo.Brenvo.png /usr/share/icons/hicolor/256x256/apps/org.brenvo.Brenvo.png \
  /usr/share/man/man1/brenvo.1.gz /usr/share/man/man1/brenvo-cli.1.gz /usr/share/man/man1/brenvo-emu.1.gz \
  /usr/share/bash-completion/completions/brenvo-cli /usr/lib/brenvo/serialnumber/macserial.so \
  /usr/include/brenvo/brenvo_serial.h /usr/share/brenvo/examples/serialnumber/mac_serial.c \
  /usr/lib/udev/rules.d/70-brenvo.rules; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
grep -qE '^/usr/share/brenvo/img/.*\.JPG$' "$work/contents" || fail "the package lacks the connection pictures"
if grep -vE '^/usr(/|$)|^/$' "$work/contents"; then fail "files outside /usr"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in brenvo brenvo-cli brenvo-emu; do
  runpath=$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ "$runpath" == '$ORIGIN/../lib/brenvo' ]] || fail "$program RUNPATH is '$runpath'"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done

# The installed programs, from the throw-away root only.
unset BRENVO_DATA BRENVO_CATALOGUE
export BRENVO_HOME="$work/home" BRENVO_DEVICE_DIR="$work/dev"
bin="$root/usr/bin"
[[ $("$bin/brenvo-cli" version) == "Brenvo V6.00" ]] || fail "version: $("$bin/brenvo-cli" version)"
chips=$("$bin/brenvo-cli" chips w25q80) || fail "chips exited $?"
grep -qx $'WINBOND\tW25Q80DV' <<<"$chips" || fail "chips from the installed catalogue: $chips"

"$bin/brenvo-emu" --chip W25Q80DV > "$work/emu.log" 2>&1 &
emu=$!
for _ in $(seq 200); do [[ -S "$BRENVO_DEVICE_DIR/.brenvo-emu.ctl" ]] && break; sleep 0.05; done
"$bin/brenvo-cli" programmers | grep -q emu-01 || fail "the installed CLI does not see the installed emulator"

# The application: on a first start it identifies slot 1 and applies chip 0
# of the catalogue, which writes config.dat; a catalogue it cannot load would
# stop it at a message box instead.
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$bin/brenvo" > "$work/app.log" 2>&1 &
app=$!
for _ in $(seq 600); do
  [[ -s "$BRENVO_HOME/config.dat" ]] && break
  kill -0 "$app" 2>/dev/null || fail "brenvo ended: $(cat "$work/app.log")"
  sleep 0.1
done
[[ -s "$BRENVO_HOME/config.dat" ]] || fail "brenvo wrote no config.dat: $(cat "$work/app.log")"
stats=$("$bin/brenvo-emu" ctl 1 stats)
grep -qE '^transfers: [1-9]' <<<"$stats" || fail "brenvo did not talk to the programmer: $stats"
grep -qx 'violations: 0' <<<"$stats" || fail "protocol violations: $stats"
echo "package test passed: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
