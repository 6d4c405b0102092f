#!/usr/bin/env bash
# The radio shared over the network: Hamlib's own network client, rigctl -m 2, against
# orvex --listen on the simulated radio. Reads come from the panel, sets reach the radio and
# the panel alike, the panel follows a turn of the radio's dial, a set while the operator is in
# the station directory is refused as busy without touching the screen, a bare port listens on
# the loopback address only, and a WSJT-X-style exchange with its resolution probe works.
# Usage: shared_radio.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=shared
. "$(dirname "$0")/lib/program_run.sh"
command -v rigctl >/dev/null || { echo "FAIL: rigctl not found (Debian libhamlib-utils)"; exit 1; }

state=$work/state.txt
wait_state() { # up to 10 s for a line of the radio's state file beginning with $1
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q "^$1" "$state" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
check_state() { wait_state "$1" || fail "the radio has no '$1': $(tr '\n' ';' <"$state")"; }

# A port nobody else on this machine is likely to hold.
port=$((20000 + $$ % 20000))
# Without its cache rigctl reads back what the program answers, not what it sent itself.
rig() { timeout 30 rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "$@" 2>"$work/rigctl.err"; }
# expect_refused NAME TEXT COMMAND...: rigctl reports the refusal TEXT (on either output).
expect_refused() {
  local name=$1 text=$2 got
  shift 2
  got=$(rig "$@" 2>&1)
  grep -q "$text" <<<"$got$(cat "$work/rigctl.err")" || fail "$name: rigctl -m 2 $* was not refused with '$text'"
}
expect_rig() { # NAME EXPECTED COMMAND...
  local name=$1 want=$2 got
  shift 2
  got=$(rig "$@")
  [ "$got" = "$want" ] || fail "$name: rigctl -m 2 $* gave '$got', wanted '$want'"
}

dir=$work/shared
make_folder "$dir"
start_sim "$dir/COM1" --state "$state" --log "$dir/frames.log" --freq 14074000 --mode USB \
  --vfo-b 7074000,LSB --mem 3=10136000,USB
# A port another program holds: said so, status 2, before the terminal is taken.
python3 -c "import socket, time; s = socket.socket(); s.bind(('127.0.0.1', $port)); s.listen(); time.sleep(5)" &
holder=$!
sleep 0.5
(cd "$dir" && "$program" --listen "$port" </dev/null >"$work/held.out" 2>&1)
held_status=$?
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$held_status" = 2 ] || fail "a port in use: exit status $held_status, wanted 2"
grep -q "^orvex: 127.0.0.1:$port: Address already in use" "$work/held.out" ||
  fail "a port in use: $(cat "$work/held.out")"

start_program shared "$dir" --listen "$port"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t shared x
wait_for_at 25 1 " VFO FREQ-> 14074 KHz" || fail "no frequency on row 25 after the title"

# A bare port is the loopback address only (state 0A = listening in /proc/net/tcp).
hexport=$(printf '%04X' "$port")
grep -qE "^ *[0-9]+: 0100007F:$hexport 00000000:0000 0A" /proc/net/tcp ||
  fail "nothing listens on 127.0.0.1:$port"
grep -E ": [0-9A-F]{8}:$hexport 00000000:0000 0A" /proc/net/tcp | grep -vq 0100007F &&
  fail "port $port is listened on beyond the loopback address"

# Reads, straight from the panel's record.
expect_rig reads $'14074000\nUSB\n2400\nVFOA\n0\nVFOA\n0\n0' f m v s t e

# Sets: the radio holds them and the panel shows them.
expect_rig "set frequency" $'14074055' F 14074055 f
check_state "vfo A 14074055 USB"
wait_for_at 25 1 " VFO FREQ-> 14074.05 KHz" || fail "the panel does not show the frequency set"
expect_rig "data mode onto USB" $'CW\n500\nUSB\n2400' M CW 0 m M PKTUSB 0 m
check_state "vfo A 14074055 USB"
expect_refused "a mode the radio lacks" "Invalid parameter" M WFM 0
expect_rig "VFO B" $'VFOB\n7074000' V VFOB v f
check_state "active B"
wait_for_at 25 26 " SOURCE-> VFO 'B '" || fail "the panel does not show VFO B"
expect_rig "memory 3" $'3\nMEM\n10136000' E 3 e v f
check_state "source memory"
check_state "channel 3"
wait_for_at 25 59 " SELECTED MEMORY-> 3" || fail "the panel does not show memory 3"
expect_rig "back to VFO A" $'VFOA\n14074055' V VFOA v f
check_state "source vfo"
expect_refused "transmit" "Feature not available" T 1

# The radio's dial: the panel follows its announcement, with no request on the bus.
frames_before=$(grep -c '' "$dir/frames.log")
kill -USR1 "$sim_pid"
wait_for_at 25 1 " VFO FREQ-> 14075.05 KHz" || fail "the panel did not follow the dial"
expect_rig "read after the dial" 14075055 f
# Neither the dial nor rigctl's open and read put a frame on the bus: the open reads VFO B
# without switching to it.
sent=$(tail -n +"$((frames_before + 1))" "$dir/frames.log" | grep -c 'FE FE 28 02 ')
[ "$sent" = 0 ] || fail "the dial turn and a read cost $sent frames: $(tail -n +"$((frames_before + 1))" "$dir/frames.log" | tr '\n' ';')"

# A set while the operator is in the station directory: refused as busy, nothing moves.
tmx send-keys -t shared T
wait_for_at 1 25 " *** STATION DIRECTORY *** " || fail "T did not open the directory"
expect_refused "a set in the directory screen" "Communication bus collision" F 7040000
expect_rig "read in the directory screen" 14075055 f
check_state "vfo A 14075055"
expect_at 1 25 " *** STATION DIRECTORY *** "
tmx send-keys -t shared -l Q
tmx send-keys -t shared Enter
wait_for_at 25 1 " VFO FREQ->" || fail "Q did not give the main screen back"
expect_rig "set after the directory" 7040000 F 7040000 f
check_state "vfo A 7040000"

# A WSJT-X-style session on one connection, ending with its resolution probe.
printf '%s\n' '\chk_vfo' '\dump_state' v s f m t >"$work/wsjtx.txt"
python3 "$source_dir/tests/e2e/lib/rig_client.py" "$port" --probe <"$work/wsjtx.txt" \
  >"$work/wsjtx.out" 2>&1 || fail "the WSJT-X-style session failed: $(tail -3 "$work/wsjtx.out")"
grep -q '^\\chk_vfo => 0$' "$work/wsjtx.out" || fail "chk_vfo: $(head -1 "$work/wsjtx.out")"
grep -q '^\\dump_state => 1 | 3014 | 0 | 100000.000000 30000000.000000 0x3f ' "$work/wsjtx.out" ||
  fail "dump_state: $(grep dump_state "$work/wsjtx.out" | cut -c1-120)"
grep -q '^PROBE OK set 7040055 read 7040055' "$work/wsjtx.out" ||
  fail "resolution probe: $(grep PROBE "$work/wsjtx.out")"
check_state "vfo A 7040055"

leave_program shared "$dir"

if [ "$failures" -ne 0 ]; then
  echo "shared_radio: $failures failure(s)"
  exit 1
fi
echo "shared_radio: ok"
