#!/usr/bin/env bash
# The Debian package as a station installs it: `apt-get install ./orvex_VERSION_ARCH.deb` (as
# root), the installed programs and manual pages, the installed orvex from a station folder made
# from /usr/share/orvex against the installed simulated radio, then the package removed again;
# lintian must report no error. Usage: check-package.sh BUILD_DIR DEB (BUILD_DIR: a build of the
# sources, for the end-to-end helpers).
set -u
build=${1:?build dir}
deb=$(cd "$(dirname "${2:?package}")" && pwd)/$(basename "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
[ "$(id -u)" = 0 ] || { echo "FAIL: installing the package needs root"; exit 1; }
if dpkg-query -W -f='${Status}' orvex 2>/dev/null | grep -q "install ok installed"; then
  echo "FAIL: orvex is installed already; this check installs and removes its own copy"
  exit 1
fi

e2e_name=package
. "$source_dir/tests/e2e/lib/program_run.sh" "$build" "$source_dir"
case_name=package
remove() { apt-get remove -y orvex >"$work/remove.out" 2>&1; }
trap 'remove; cleanup' EXIT

lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1 ||
  fail "lintian reports errors:"$'\n'"$(cat "$work/lintian.out")"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$deb" >"$work/apt.out" 2>&1 ||
  { echo "FAIL: apt-get install: $(tail -20 "$work/apt.out")"; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
for p in orvex orvex-radio orvex-directory orvex-linkcheck; do
  [ -x "/usr/bin/$p" ] || fail "/usr/bin/$p not installed"
  got=$("/usr/bin/$p" --version)
  case "$got" in
    "$p $version"*) ;;
    *) fail "$p --version says '$got', the package is $version" ;;
  esac
  [ "$(man -w "$p" 2>&1)" = "/usr/share/man/man1/$p.1.gz" ] || fail "man -w $p: $(man -w "$p" 2>&1)"
done
[ -f /usr/share/doc/orvex/copyright ] || fail "no /usr/share/doc/orvex/copyright"
grep -q '^License: GPL-3+$' /usr/share/doc/orvex/copyright || fail "the copyright names no GPL-3+"
zcat /usr/share/doc/orvex/README.md.gz 2>/dev/null | head -1 | grep -q '^# ORVEX$' ||
  fail "no README in /usr/share/doc/orvex"

# The installed programs, as a station runs them.
program=/usr/bin/orvex
sim=/usr/bin/orvex-radio
dir=$work/station
mkdir -p "$dir"
cp /usr/share/orvex/* "$dir"/
start_sim "$dir/COM1" --freq 18100000
program_args="--trace bus.txt"
start_program package "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t package x
wait_for_at 25 1 " VFO FREQ-> 18100 KHz" || fail "no radio frequency on row 25"
tmx send-keys -t package E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
tmx send-keys -t package Y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr after a normal exit: $(cat "$dir/err.txt")"
grep -q "from radio  FE FE 02 28 03 00 00 10 18 FD  reply frequency 18100 kHz in" "$dir/bus.txt" ||
  fail "the trace has no reply frequency:"$'\n'"$(cat "$dir/bus.txt")"

remove || fail "apt-get remove: $(cat "$work/remove.out")"
[ ! -e /usr/bin/orvex ] || fail "/usr/bin/orvex left after the removal"

if [ "$failures" -ne 0 ]; then
  echo "package: $failures failure(s)"
  exit 1
fi
echo "package: ok ($(basename "$deb"))"
