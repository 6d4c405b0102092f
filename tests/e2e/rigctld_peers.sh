#!/usr/bin/env bash
# orvex --listen beside Hamlib's own rigctld -m 1 (the dummy radio), as the clients meet them:
# the same lines to both get replies of the same shape (but for the listed differences); the
# real rigctl -m 2 types its commands; an open and a WSJT-X-order poll put no frame on the bus;
# ten clients connecting at once leave the radio on its memory channel; a mode set answers
# within a second; and 100 separate rigctl reads take at most twice what they take against
# rigctld -m 1 on this machine (both printed).
# Usage: rigctld_peers.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=peers
. "$(dirname "$0")/lib/program_run.sh"
for tool in rigctl rigctld; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (Debian libhamlib-utils)"; exit 1; }
done

port=$((20000 + $$ % 20000))
reference=$((port + 1))
rigctld -m 1 -T 127.0.0.1 -t "$reference" </dev/null >"$work/rigctld.out" 2>&1 &
sim_pids+=($!)
for ((i = 0; i < 50; i++)); do
  grep -qiE ":$(printf '%04X' "$reference") 00000000:0000 0A" /proc/net/tcp && break
  sleep 0.1
done

dir=$work/peers
state=$work/state.txt
make_folder "$dir"
start_sim "$dir/COM1" --state "$state" --log "$dir/frames.log" --freq 14074000 --mode USB \
  --vfo-b 7074000,LSB --mem 3=10136000,USB
start_program peers "$dir" --listen "$port"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t peers x
wait_for_at 25 1 " VFO FREQ-> 14074 KHz" || fail "no frequency on row 25 after the title"

rig() { timeout 30 rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "$@" 2>>"$work/rigctl.err"; }
frames() { grep -c 'FE FE 28 02 ' "$dir/frames.log"; }
radio_has() { # up to 5 s for a line of the radio's state file beginning with $1
  local i
  for ((i = 0; i < 50; i++)); do
    grep -q "^$1" "$state" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the radio has no '$1': $(tr '\n' ';' <"$state")"
}

# The clients' lines, to both servers.
printf '%s\n' '\chk_vfo' '\dump_state' '\get_powerstat' v f m s t 'l KEYSPD' '\get_lock_mode' \
  '+\get_lock_mode' '+\chk_vfo' '+\dump_caps' '+f +m +v' fmv ';f;m;v' '|f |v' \
  '\get_vfo_info VFOA' '+\get_vfo_info VFOA' '\get_vfo_list' 'F 14074000' 'M USB 2400' f m \
  +v +s +t +e '+\get_powerstat' '+\dump_state' ';\get_vfo_info VFOA' '+F 14074000' \
  '+M USB 2400' 'V VFOA' '+V VFOA' 'S 0 VFOA' '+S 0 VFOA' 'T 0' e X \
  >"$work/lines.txt"
python3 "$source_dir/tests/e2e/lib/rig_differential.py" "$port" "$reference" \
  "$source_dir/tests/net/data/expected_differences.txt" <"$work/lines.txt" >"$work/differential.out" 2>&1 ||
  fail "replies unlike rigctld's: $(grep -A2 -e DIFFERENT -e Error "$work/differential.out")"
grep -c '^SAME ' "$work/differential.out" | grep -qvx 0 || fail "the differential compared nothing"

# An open, then WSJT-X's poll on one connection: nothing on the bus.
before=$(frames)
[ "$(rig f)" = 14074000 ] || fail "rigctl -m 2 f: $(tail -3 "$work/rigctl.err")"
printf '%s\n' v s f m t v s f m t |
  python3 "$source_dir/tests/e2e/lib/rig_client.py" "$port" >"$work/poll.out" 2>&1 ||
  fail "the poll failed: $(tail -3 "$work/poll.out")"
sleep 0.3
[ "$(frames)" = "$before" ] || fail "an open and a poll put frames on the bus: $(tail -n +"$((before + 1))" "$dir/frames.log" | tr '\n' ';')"

# The typed commands, as an operator gives them to rigctl.
got=$(rig F 7074000 M LSB 2400 f m V VFOB v f V VFOA v)
[ "$got" = $'7074000\nLSB\n2400\nVFOB\n7074000\nVFOA' ] || fail "typed commands gave '$got'"
radio_has "vfo A 7074000 LSB"

# A mode set is answered within a second.
took=$(python3 - "$port" <<'PY'
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
start = time.monotonic()
s.sendall(b"M USB 2400\n")
reply = b""
while b"\n" not in reply:
    reply += s.recv(100)
print("%.3f %s" % (time.monotonic() - start, reply.decode().strip()))
PY
)
read -r seconds reply <<<"$took"
echo "mode set answered in $seconds s: $reply"
[ "$reply" = "RPRT 0" ] || fail "mode set: $took"
awk -v t="$seconds" 'BEGIN { exit !(t < 1.0) }' || fail "the mode set took $seconds s"

# On memory 3, ten clients connecting at once leave it there.
[ "$(rig E 3 e)" = 3 ] || fail "E 3: $(tail -3 "$work/rigctl.err")"
radio_has "source memory"
radio_has "channel 3"
before=$(frames)
pids=()
for i in $(seq 10); do
  rig f >"$work/client$i.out" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
# More than 8 at once are turned away at connect (and read nothing); the rest read the channel.
served=0
for i in $(seq 10); do
  got=$(cat "$work/client$i.out")
  [ "$got" = 10136000 ] && served=$((served + 1))
  [ -z "$got" ] || [ "$got" = 10136000 ] || fail "client $i read '$got'"
done
[ "$served" -ge 8 ] || fail "only $served of ten clients read the channel"
sleep 0.3
[ "$(frames)" = "$before" ] || fail "ten opens put frames on the bus: $(tail -n +"$((before + 1))" "$dir/frames.log" | tr '\n' ';')"
radio_has "source memory"
radio_has "channel 3"

# 100 separate reads, against each server.
hundred() {
  local from to i
  from=$(date +%s.%N)
  for ((i = 0; i < 100; i++)); do
    rigctl -m 2 -r "127.0.0.1:$1" f >/dev/null 2>&1 || return 1
  done
  to=$(date +%s.%N)
  awk -v a="$from" -v b="$to" 'BEGIN { printf "%.2f", b - a }'
}
ours=$(hundred "$port") || fail "a read failed against orvex"
theirs=$(hundred "$reference") || fail "a read failed against rigctld"
echo "100 separate rigctl -m 2 f: ${ours} s against orvex, ${theirs} s against rigctld -m 1"
awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a <= 2 * b) }' ||
  fail "100 reads took ${ours} s, more than twice rigctld's ${theirs} s"

leave_program peers "$dir"

if [ "$failures" -ne 0 ]; then
  echo "rigctld_peers: $failures failure(s)"
  cat "$work/differential.out"
  exit 1
fi
cat "$work/differential.out"
echo "rigctld_peers: ok"
