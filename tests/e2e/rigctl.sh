#!/usr/bin/env bash
# The simulated radio checked by an independent CI-V controller, Hamlib's rigctl, as an IC-725
# (an old Icom at address 0x28 with 4-byte frequencies): frequency, mode, VFO and memory commands
# go through a pseudo-terminal, and rigctl must read back what it set.
# Usage: rigctl.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=${1:?build dir}
sim="$build_dir/tools/radio/orvex-radio"

if ! command -v rigctl >/dev/null 2>&1; then
  echo "FAIL: rigctl not found; install Hamlib's utilities (Debian package libhamlib-utils)" >&2
  exit 1
fi
if [[ ! -x "$sim" ]]; then
  echo "FAIL: $sim not built" >&2
  exit 1
fi

. "$(dirname "$0")/lib/sim_run.sh"

port="$work/COM1"
"$sim" --link "$port" --log "$work/frames.log" --state "$work/state.txt" \
  --freq 14250500 --mode USB --vfo-b 7050000,LSB </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [[ -L "$port" ]] && break
  sleep 0.1
done
if [[ ! -L "$port" ]]; then
  echo "FAIL: orvex-radio made no link at $port" >&2
  cat "$work/sim.out" >&2
  exit 1
fi

# One rigctl session; its standard output (values, and error texts) is the result.
rig() {
  timeout 60 rigctl -m 3014 -r "$port" -s 1200 -C civaddr=0x28,mode731=1,cache_timeout=0 "$@" \
    </dev/null 2>"$work/rigctl.err"
}

# expect NAME EXPECTED COMMAND...: the session's output must be exactly EXPECTED.
expect() {
  local name=$1 want=$2
  shift 2
  local got
  got=$(rig "$@")
  if [[ "$got" != "$want" ]]; then
    fail "$name: rigctl $* gave"$'\n'"$got"$'\n'"wanted"$'\n'"$want"
    tail -5 "$work/rigctl.err" >&2
  fi
}

# expect_rejected NAME COMMAND...: the radio must refuse the last command.
expect_rejected() {
  local name=$1
  shift
  local got
  got=$(rig "$@")
  [[ "$got" == *"Command rejected by the rig"* ]] || fail "$name: rigctl $* was not refused: $got"
}

state_has() {
  grep -qxF "$1" "$work/state.txt" || fail "state lacks '$1':"$'\n'"$(cat "$work/state.txt")"
}

expect "initial frequency" "14250500" f
got=$(rig m | head -1)
[[ "$got" == "USB" ]] || fail "initial mode: got '$got'"

expect "set frequency" "7074000" F 7074000 f
got=$(rig M CW 0 m | head -1)
[[ "$got" == "CW" ]] || fail "set mode: got '$got'"
state_has "vfo A 7074000 CW 1"

# rigctl's open ends on VFO A, so the VFO B steps share one session. The IC-725 cannot report
# its VFO (rigctl's v is not available), so the choice shows in what each VFO reads back.
expect "VFO select" $'7050000\n3525125\n7074000' V VFOB f F 3525125 f V VFOA f
state_has "vfo B 3525125 LSB 1"
state_has "active A"

# Store VFO A in channel 7, retune, read the channel in memory mode, copy it back to the VFO.
expect "memory write and read" "7074000" E 7 G FROM_VFO F 14000000 V MEM f
state_has "mem 7 7074000 CW 1"
state_has "source memory"
expect "memory to VFO" "7074000" E 7 G TO_VFO V VFOA f
state_has "source vfo"
expect_rejected "channel out of range" E 27
expect_rejected "empty channel to VFO" E 9 G TO_VFO

# The front panel: the dial turned up 1 kHz between sessions.
kill -USR1 "$sim_pid"
for _ in $(seq 20); do
  grep -qxF "vfo A 7075000 CW 1" "$work/state.txt" && break
  sleep 0.1
done
# The radio's broadcast of the new frequency takes 10 bytes at 1200 baud (83 ms); a session
# opened before it is over talks over it, as on a real bus.
sleep 0.3
expect "dial turned" "7075000" f

# Every frequency the controller set in VFO mode went out in the 4-byte form.
set_frames=$(grep -E '^[0-9.]+ FE FE 28 E0 05 ' "$work/frames.log")
[[ -n "$set_frames" ]] || fail "no set-frequency frames in the log"
while read -r _time bytes; do
  count=$(wc -w <<<"$bytes")
  [[ $count -eq 10 ]] || fail "set-frequency frame not in 4-byte form: $bytes"
done <<<"$set_frames"
grep -qE '^[0-9.]+ FE FE 28 E0 05 00 40 07 07 FD$' "$work/frames.log" ||
  fail "no frame FE FE 28 E0 05 00 40 07 07 FD for 7074 kHz in the log"

# The link goes away with the simulator.
kill "$sim_pid"
wait "$sim_pid"
sim_pid=
[[ ! -e "$port" && ! -L "$port" ]] || fail "link $port left behind"

if ((failures > 0)); then
  echo "$failures check(s) failed; frames heard:" >&2
  cat "$work/frames.log" >&2
  exit 1
fi
echo "rigctl end-to-end: all checks passed"
