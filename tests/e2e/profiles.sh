#!/usr/bin/env bash
# Radios other than the one at 28h: the simulated radio standing for an IC-735 (04h, 4-byte
# frequencies, no filter byte, 10 channels) and an IC-765 (2Ch, 5 bytes, 99 channels, 9600 baud).
# orvex-linkcheck --save-profile writes the profile file, orvex in the same folder shows the
# radio's frequency and mode, and rigctl -m 2 reads and sets through --listen. A refused profile
# file ends the start with status 2 and its reason, and nothing goes on the bus.
# Usage: profiles.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=profiles
. "$(dirname "$0")/lib/program_run.sh"
command -v rigctl >/dev/null || { echo "FAIL: rigctl not found (Debian libhamlib-utils)"; exit 1; }
linkcheck=$build_dir/orvex-linkcheck

port=$((20000 + ($$ + 7) % 20000))
rig() { timeout 30 rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "$@" 2>"$work/rigctl.err"; }

# radio_case NAME PROFILE_LINE PANEL_FREQUENCY ADDRESS SIM_OPTIONS...
radio_case() {
  local name=$1 line=$2 panel=$3 address=$4
  shift 4
  local dir=$work/$name state=$work/$name/state.txt
  make_folder "$dir"
  start_sim "$dir/COM1" --state "$state" --log "$dir/frames.log" "$@"
  (cd "$work" && timeout 60 "$linkcheck" -C "$dir" --save-profile >"$dir/check.out" 2>&1)
  local status=$?
  [ "$status" = 0 ] || fail "$name: linkcheck --save-profile: status $status: $(cat "$dir/check.out")"
  grep -qx "profile: $line written to ORVEX.RIG" "$dir/check.out" ||
    fail "$name: linkcheck said: $(grep '^profile' "$dir/check.out")"
  [ "$(cat "$dir/ORVEX.RIG" 2>/dev/null)" = "$line" ] ||
    fail "$name: ORVEX.RIG holds '$(cat "$dir/ORVEX.RIG" 2>/dev/null)'"

  # With the file in place the check asks that radio first, at its rate, and passes.
  (cd "$work" && timeout 60 "$linkcheck" -C "$dir" >"$dir/check2.out" 2>&1)
  status=$?
  [ "$status" = 0 ] || fail "$name: linkcheck with the profile: status $status: $(cat "$dir/check2.out")"
  grep -q "^radio at ${address}h: 14250.5 KHz USB" "$dir/check2.out" ||
    fail "$name: linkcheck with the profile said: $(sed -n 3p "$dir/check2.out")"

  # What the link check sent is not the program's.
  local before
  before=$(grep -c '' "$dir/frames.log")
  start_program "$name" "$dir" --listen "$port"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "$name: no title screen"
  tmx send-keys -t "$name" x
  wait_for_at 25 1 " VFO FREQ-> $panel KHz" || fail "$name: row 25 is '$(row 25)'"
  expect_at 25 45 " MODE-> USB  "
  local program_frames
  program_frames=$(tail -n +"$((before + 1))" "$dir/frames.log")
  grep -q "FE FE $address 02 03 FD" <<<"$program_frames" || fail "$name: no read to $address"
  grep -q "FE FE 28 02" <<<"$program_frames" && fail "$name: the program sent frames to 28h"

  local got
  got=$(rig f m)
  [ "$got" = $'14250500\nUSB\n2400' ] || fail "$name: rigctl f m gave '$got'"
  got=$(rig F 7040000 M CW 0 f m)
  [ "$got" = $'7040000\nCW\n500' ] || fail "$name: rigctl sets gave '$got'"
  grep -q "^vfo A 7040000 CW" "$state" || fail "$name: the radio holds $(head -1 "$state")"
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "$name: the panel shows '$(row 25)'"

  tmx send-keys -t "$name" E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "$name: no exit question"
  tmx send-keys -t "$name" Y
  check_ended 0 "$dir"
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
}

radio_case ic735 ic735 14250.5 04 --profile ic735 --no-filter
radio_case ic765 "ic765 rate=9600" 14250.5 2C --profile ic765 --baud 9600

# A refused profile file: the reason, status 2, the terminal untouched and nothing sent.
dir=$work/refused
make_folder "$dir"
start_sim "$dir/COM1" --log "$dir/frames.log"
while IFS='|' read -r file reason; do
  printf '%s\n' "$file" >"$dir/ORVEX.RIG"
  (cd "$dir" && timeout 10 "$program" </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
  [ "$status" = 2 ] || fail "'$file': status $status, wanted 2"
  [ "$(head -1 "$dir/err")" = "orvex: ORVEX.RIG: $reason" ] || fail "'$file': said '$(head -1 "$dir/err")'"
  [ ! -s "$dir/out" ] || fail "'$file': wrote to the terminal: $(head -c 80 "$dir/out" | od -c | head -2)"
done <<'CASES'
ic999|profile: no profile named "ic999" (orvex ic725 ic726 ic728 ic729 ic735 ic737 ic707 ic751 ic765 ic781)
address=2C bytes=5 range=100-30000 rtty=yes model=3029|channels: missing
address=2C bytes=5 channels=9-1 range=100-30000 rtty=yes model=3029|channels: no channels in "9-1"
address=00 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029|address: "00" is not a radio's address (01 to DF)
address=E0 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029|address: "E0" is not a radio's address (01 to DF)
ic726 rate=9600|rate: 9600 is not a rate of ic726 (1200)
address=2C bytes=5 channels=1-99 range=100-30000 rtty=perhaps model=3029|rtty: "perhaps" is neither yes nor no
CASES
sleep 0.3
[ ! -s "$dir/frames.log" ] || fail "frames went out: $(head -3 "$dir/frames.log")"

if [ "$failures" -ne 0 ]; then
  echo "profiles: $failures failure(s)"
  exit 1
fi
echo "profiles: ok"
