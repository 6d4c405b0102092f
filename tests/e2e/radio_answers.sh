#!/usr/bin/env bash
# What Hamlib's network client, rigctl -m 2, is told by orvex --listen on the simulated radio:
# a frequency polled every 10 ms (through rigctl and on a bare connection) while the operator
# presses R ten times is the radio's every time; a set the locked radio refuses is reported as rejected; with the radio gone a set is
# answered with the time-out code within a second, and the operator's screen shows no prompt
# until the operator presses a key.
# Usage: radio_answers.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=answers
. "$(dirname "$0")/lib/program_run.sh"
command -v rigctl >/dev/null || { echo "FAIL: rigctl not found (Debian libhamlib-utils)"; exit 1; }

port=$((20000 + ($$ + 7) % 20000))
rig() { timeout 30 rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "$@" 2>"$work/rigctl.err"; }

# The program on a fresh radio with the simulator options given, at its main screen.
begin() { # NAME [simulator options...]
  local name=$1
  shift
  dir=$work/$name
  make_folder "$dir"
  start_sim "$dir/COM1" --log "$dir/frames.log" --freq 14074055 --mode USB "$@"
  start_program "$name" "$dir" --listen "$port"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
  tmx send-keys -t "$name" x
  wait_for_at 25 1 " VFO FREQ-> 14074.05 KHz" || fail "no frequency on row 25 after the title"
}
finish() {
  tmx send-keys -t "$case_name" E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "no exit question"
  tmx send-keys -t "$case_name" Y
  check_ended 0 "$dir"
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
}

# f every 10 ms on one connection while R is pressed ten times: the reply handlers blank the
# panel's texts, the answers never change.
begin polled
(
  for ((i = 0; i < 700; i++)); do
    echo f
    sleep 0.01
  done
) | rig - >"$work/polled.txt" &
poller=$!
# Once rigctl has opened (an opening that switches VFOs would show the other side meanwhile), the
# same on a bare connection, with no client library in between.
sleep 1.5
python3 - "$port" >"$work/raw.txt" <<'POLL' &
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
f = s.makefile("rw")
for _ in range(700):
    f.write("f\n")
    f.flush()
    print(f.readline().strip())
    time.sleep(0.01)
POLL
raw=$!
for ((i = 0; i < 10; i++)); do
  sleep 0.6
  tmx send-keys -t polled R
done
wait "$raw"
wait "$poller"
requests=$(grep -c 'FE FE 28 02 03 FD' "$dir/frames.log")
[ "$requests" -ge 11 ] || fail "only $requests frequency requests on the bus during ten R presses"
# rigctl reading its commands from a pipe prints each answer on a line of its own, the hertz last.
grep -v '^$' "$work/polled.txt" | awk '{print $NF}' >"$work/polled.hz"
answers=$(grep -c '' "$work/polled.hz")
others=$(grep -vcx '14074055' "$work/polled.hz")
[ "$answers" -ge 600 ] || fail "only $answers answers to 700 polls: $(head -3 "$work/polled.txt")"
[ "$others" = 0 ] ||
  fail "$others of $answers answers were not 14074055: $(grep -vx 14074055 "$work/polled.hz" | sort | uniq -c | head -5 | tr '\n' ' ')"
others=$(grep -vcx '14074055' "$work/raw.txt")
[ "$others" = 0 ] ||
  fail "$others of 700 answers on a bare connection were not 14074055: $(grep -vx 14074055 "$work/raw.txt" | sort | uniq -c | head -5 | tr '\n' ' ')"

# The radio is gone: a set is answered at once with the time-out code, and the operator sees no
# prompt until a key.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null
rm -f "$dir/COM1"
began=$(date +%s.%N)
got=$(rig F 7020000 2>&1)
took=$(echo "$(date +%s.%N) - $began" | bc)
grep -q "Communication timed out" <<<"$got$(cat "$work/rigctl.err")" ||
  fail "a set with the radio gone: '$got' $(cat "$work/rigctl.err")"
[ "$(echo "$took < 1.5" | bc)" = 1 ] || fail "a set with the radio gone took $took s"
sleep 1
pane | grep -qE "ERROR|HIT ENTER|Device" && fail "a prompt on the operator's screen before a key"
tmx send-keys -t polled R
wait_for "HIT ENTER TO RESUME" || fail "the operator's R did not meet the vanished port"
tmx send-keys -t polled Enter
wait_for "type QUIT" || fail "the prompt did not come back with its way out"
tmx send-keys -t polled -l QUIT
tmx send-keys -t polled Enter
check_ended nonzero "$dir"

# A locked dial: the radio's refusal reaches the client.
begin locked --locked
got=$(rig F 7020000 2>&1)
grep -q "Command rejected by the rig" <<<"$got$(cat "$work/rigctl.err")" ||
  fail "F to a locked radio: '$got' $(cat "$work/rigctl.err")"
finish

if [ "$failures" -ne 0 ]; then
  echo "radio_answers: $failures failure(s)"
  exit 1
fi
echo "radio_answers: ok"
