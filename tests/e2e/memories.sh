#!/usr/bin/env bash
# The radio's memories end to end: orvex-linkcheck --read-memories walks the simulated radio's
# channels, prints what each holds, leaves the radio where it is told and refreshes ORVEX.MEM,
# which orvex-directory memories then shows and exports.
# Usage: memories.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=${1:?build dir}
sim="$build_dir/tools/radio/orvex-radio"
check="$build_dir/orvex-linkcheck"
tool="$build_dir/orvex-directory"
for t in "$sim" "$check" "$tool"; do
  [[ -x "$t" ]] || { echo "FAIL: $t not built" >&2; exit 1; }
done

. "$(dirname "$0")/lib/sim_run.sh"

start_radio() {
  rm -f "$work/COM1"
  "$sim" --link "$work/COM1" --state "$work/state" --freq 10125000 --mode CW \
    --mem 3=7030000,CW --mem 12=14074055,USB "$@" </dev/null >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do
    [[ -L "$work/COM1" ]] && return
    sleep 0.1
  done
  fail "orvex-radio $* made no port: $(cat "$work/sim.out")"
}

stop_radio() {
  [[ -n "$sim_pid" ]] || return
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}

# The walk of a radio that answers: every channel, the filled ones as filled, the radio left on
# channel 12 as --back asks.
start_radio
(cd "$work" && "$check" --read-memories --back 12 >walk.out 2>walk.err)
status=$?
[[ $status = 0 ]] || fail "walk: exit $status, not 0: $(cat "$work/walk.err")"
[[ $(wc -l <"$work/walk.out") = 26 ]] || fail "walk: not 26 lines: $(cat "$work/walk.out")"
grep -qx '3 7030 CW' "$work/walk.out" || fail "walk: channel 3 not read back: $(cat "$work/walk.out")"
grep -qx '12 14074.055 USB' "$work/walk.out" || fail "walk: channel 12 not read back"
grep -qx '1 10125 CW' "$work/walk.out" || fail "walk: an empty channel does not show the VFO"
grep -q 'the radio is left on memory channel 12' "$work/walk.err" ||
  fail "walk: does not say where it left the radio: $(cat "$work/walk.err")"
stop_radio
grep -qx 'source memory' "$work/state" && grep -qx 'channel 12' "$work/state" ||
  fail "walk: the radio is not on channel 12: $(cat "$work/state")"

# What the walk read is the record orvex-directory shows and exports, numbered by channel.
(cd "$work" && "$tool" memories >table.out 2>table.err) || fail "memories: $(cat "$work/table.err")"
grep -qE '^12  14074.055  USB +R  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}$' "$work/table.out" ||
  fail "memories: channel 12 not in the table: $(cat "$work/table.out")"
(cd "$work" && "$tool" memories --format rigmem backup.csv) || fail "memories --format rigmem failed"
grep -q '^3,0,MEMORY 3,MEM,0,7030000,CW,' "$work/backup.csv" ||
  fail "rigmem backup lacks channel 3: $(cat "$work/backup.csv")"

# A radio that does not answer: every channel "no reply", exit 1, the record kept as it was.
cp "$work/ORVEX.MEM" "$work/before.mem"
start_radio --silent
(cd "$work" && "$check" --read-memories >walk.out 2>walk.err)
status=$?
stop_radio
[[ $status = 1 ]] || fail "silent walk: exit $status, not 1"
grep -qx '7 no reply' "$work/walk.out" || fail "silent walk: no 'no reply': $(cat "$work/walk.out")"
cmp -s "$work/ORVEX.MEM" "$work/before.mem" || fail "silent walk: the record changed"

# A port that is not there: exit 2, nothing written.
rm -f "$work/COM1" "$work/ORVEX.MEM"
(cd "$work" && "$check" --read-memories "$work/no-such-tty" >walk.out 2>walk.err)
status=$?
[[ $status = 2 ]] || fail "no port: exit $status, not 2"
grep -q 'no-such-tty' "$work/walk.err" || fail "no port: the device is not named: $(cat "$work/walk.err")"
[[ ! -e "$work/ORVEX.MEM" ]] || fail "no port: ORVEX.MEM written"

[[ $failures = 0 ]] && echo "memories: all checks passed"
exit $((failures > 0))
