#!/usr/bin/env bash
# An installed copy, as a new station would set it up: `cmake --install` into a scratch prefix,
# a station folder filled from its share/orvex, the installed program against the installed
# simulated radio up to the main screen and out again; then the same folder without its settings
# file, where the program says where the shipped copies are, before and after the installation
# is moved to another folder.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=install
. "$(dirname "$0")/lib/program_run.sh"
case_name=install

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.out" 2>&1 ||
  { echo "FAIL: cmake --install: $(cat "$work/install.out")"; exit 1; }

shipped=(ORVEX.PIF ORVEX.DIR SC1CLUM.SCR SC2CLUM.SCR SC1MLUM.SCR SC2MLUM.SCR)
programs=(orvex orvex-radio orvex-directory)
# The link check goes in when the build has it (ORVEX_EXPECTED_LINKCHECK=1 from the build).
[ "${ORVEX_EXPECTED_LINKCHECK:-0}" = 1 ] && programs+=(orvex-linkcheck)
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p not installed"
  [ -f "$prefix/share/man/man1/$p.1" ] || fail "share/man/man1/$p.1 not installed"
done
for f in "${shipped[@]}"; do
  cmp -s "$build_dir/data/$f" "$prefix/share/orvex/$f" || fail "share/orvex/$f is not the built one"
done
"$prefix/bin/orvex-radio" --help | grep -q -- "--link PATH" || fail "the installed orvex-radio has no usage"

# The installed programs from here on.
program=$prefix/bin/orvex
sim=$prefix/bin/orvex-radio

dir=$work/station
mkdir -p "$dir"
cp "$prefix"/share/orvex/* "$dir"/
start_sim "$dir/COM1" --freq 21074000
start_program install "$dir"
[ -n "$program_pid" ] || fail "no process id"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t install x
wait_for_at 25 1 " VFO FREQ-> 21074 KHz" || fail "no radio frequency on row 25"
tmx send-keys -t install E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
tmx send-keys -t install Y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr after a normal exit: $(cat "$dir/err.txt")"
tmx kill-session -t install

# Without its settings file the first start ends on the standard report, and a second line names
# the folder the shipped files are installed in: the one beside the running program's bin/, also
# after the whole installation has been moved elsewhere.
check_names_share() { # CASE PREFIX
  case_name=$1
  rm -f "$dir/ORVEX.PIF"
  start_program "$1" "$dir"
  check_ended nonzero "$dir"
  expected="orvex: ORVEX.PIF: File not found
orvex: the shipped files are in $2/share/orvex: copy them into this folder"
  [ "$(cat "$dir/err.txt")" = "$expected" ] ||
    fail "stderr is not the report and where the shipped files are:"$'\n'"$(cat "$dir/err.txt")"
  tmx kill-session -t "$1" 2>/dev/null
}
check_names_share nosettings "$prefix"
moved=$work/moved
mv "$prefix" "$moved"
program=$moved/bin/orvex
check_names_share moved "$moved"

if [ "$failures" -ne 0 ]; then
  echo "install: $failures failure(s)"
  exit 1
fi
echo "install: ok"
