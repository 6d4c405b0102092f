#!/usr/bin/env bash
# orvex --trace against the simulated radio: F, M and S with their answers, a status request to
# a silent radio, a set refused by a locked dial, the radio's transceive frame, each run appending
# to the same file; every line checked whole, the clock times and the radio's times masked. Then a
# trace file that cannot be written, at the start and while running.
# Usage: trace.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=trace
. "$(dirname "$0")/lib/program_run.sh"
case_name=trace

dir=$work/station
make_folder "$dir"
program_args="--trace bus.txt"

# The lines a run added, without the two time columns and with each answer's time as T.
masked() {
  sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} +[0-9]+\.[0-9]{3}  //
          s/ in [0-9]+(\.[0-9]+)? s$/ in T s/; s/took [0-9]+(\.[0-9]+)? s$/took T s/
          s|/dev/pts/[0-9]+|/dev/pts/N|' "$dir/bus.txt"
}
# Every expected line is in the trace whole, in this order (others may come between: our echo,
# cut by the reopening of the port, arrives when it will).
expect_lines() {
  local what=$1
  shift
  masked >"$work/masked.txt"
  if ! awk -v want="$(printf '%s\n' "$@")" '
      BEGIN { n = split(want, w, "\n"); i = 1 }
      i <= n && $0 == w[i] { i++ }
      END { if (i <= n) { print "missing from here: " w[i]; exit 1 } }' \
      "$work/masked.txt" >"$work/awk.out"; then
    fail "$what: $(cat "$work/awk.out")"$'\n'"$(cat "$work/masked.txt")"
  fi
}
# Run the program on a radio with the given options, do $@ of keys, leave with E Y.
session() {
  local name=$1 sim_options=$2
  shift 2
  start_sim "$dir/COM1" $sim_options
  start_program "$name" "$dir"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
  tmx send-keys -t "$name" x
  "$@"
  tmx send-keys -t "$name" E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
  tmx send-keys -t "$name" Y
  check_ended 0 "$dir"
  [ ! -s "$dir/err.txt" ] || fail "stderr: $(cat "$dir/err.txt")"
  tmx kill-session -t "$name"
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  rm -f "$dir/COM1"
}

fms_keys() {
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no first status"
  tmx send-keys -t fms F
  wait_for "FREQUENCY (KHz)?" || fail "no frequency prompt"
  tmx send-keys -t fms 7040 Enter
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "F did not tune"
  tmx send-keys -t fms M
  sleep 0.3
  tmx send-keys -t fms C
  sleep 1.5
  tmx send-keys -t fms S
  sleep 0.3
  tmx send-keys -t fms 3 Enter
  sleep 1.5
}
session fms "" fms_keys
expect_lines "F, M and S" \
  "trace       orvex $("$program" --version | sed 's/^orvex //') begins" \
  "port        COM1 on ./COM1 (/dev/pts/N) opened" \
  "status      request begins" \
  "to radio    FE FE 28 02 03 FD  read frequency" \
  "echo        FE FE 28 02 03 FD  read frequency" \
  "from radio  FE FE 02 28 03 00 05 25 14 FD  reply frequency 14250.5 kHz in T s" \
  "to radio    FE FE 28 02 04 FD  read mode" \
  "from radio  FE FE 02 28 04 01 01 FD  reply mode USB in T s" \
  "status      request took T s" \
  "to radio    FE FE 28 02 05 00 00 04 07 FD  set frequency 7040 kHz" \
  "status      request begins" \
  "from radio  FE FE 02 28 FB FD  ok (FB) to set frequency 7040 kHz in T s" \
  "from radio  FE FE 02 28 03 00 00 04 07 FD  reply frequency 7040 kHz in T s" \
  "from radio  FE FE 02 28 04 01 01 FD  reply mode USB in T s" \
  "to radio    FE FE 28 02 06 03 FD  set mode CW" \
  "from radio  FE FE 02 28 FB FD  ok (FB) to set mode CW in T s" \
  "from radio  FE FE 02 28 04 03 01 FD  reply mode CW in T s" \
  "to radio    FE FE 28 02 08 03 FD  select memory 3" \
  "echo        FE FE 28 02 08 03 FD  select memory 3" \
  "from radio  FE FE 02 28 FB FD  ok (FB) to select memory 3 in T s" \
  "to radio    FE FE 28 02 08 FD  memory mode" \
  "from radio  FE FE 02 28 FB FD  ok (FB) to memory mode in T s" \
  "status      request took T s" \
  "port        COM1 closed" \
  "trace       ends"

# The next runs append to the same file; each is checked from its own first line on.
mark=0
since_mark() { # the masked lines of the runs after the mark
  masked | tail -n +"$((mark + 1))"
}
expect_new_lines() {
  local what=$1
  shift
  since_mark >"$work/masked.txt"
  if ! awk -v want="$(printf '%s\n' "$@")" '
      BEGIN { n = split(want, w, "\n"); i = 1 }
      i <= n && $0 == w[i] { i++ }
      END { if (i <= n) { print "missing from here: " w[i]; exit 1 } }' \
      "$work/masked.txt" >"$work/awk.out"; then
    fail "$what: $(cat "$work/awk.out")"$'\n'"$(cat "$work/masked.txt")"
  fi
  mark=$(wc -l <"$dir/bus.txt")
}
mark=$(wc -l <"$dir/bus.txt")

silent_keys() {
  sleep 1
  tmx send-keys -t silent R
  sleep 1
}
session silent "--silent" silent_keys
# Our echo wakes the reply handler, whose wait (0.2 s after the first byte) is the one said.
expect_new_lines "a silent radio" \
  "status      request begins" \
  "to radio    FE FE 28 02 03 FD  read frequency" \
  "echo        FE FE 28 02 03 FD  read frequency" \
  "radio       read frequency: no reply in T s" \
  "to radio    FE FE 28 02 04 FD  read mode" \
  "echo        FE FE 28 02 04 FD  read mode" \
  "status      request took T s" \
  "radio       read mode: no reply in T s" \
  "status      request begins" \
  "radio       read mode: no reply in T s" \
  "trace       ends"
grep -qE "read frequency: no reply in 0\.2[0-9]* s$" "$dir/bus.txt" ||
  fail "the silent radio's wait is not the handler's 0.2 s"

locked_keys() {
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no first status"
  tmx send-keys -t locked F
  wait_for "FREQUENCY (KHz)?" || fail "no frequency prompt"
  tmx send-keys -t locked 7050 Enter
  sleep 1.5
}
session locked "--locked" locked_keys
expect_new_lines "a locked dial" \
  "to radio    FE FE 28 02 05 00 00 05 07 FD  set frequency 7050 kHz" \
  "status      request begins" \
  "from radio  FE FE 02 28 FA FD  refused (FA) to set frequency 7050 kHz in T s" \
  "from radio  FE FE 02 28 03 00 05 25 14 FD  reply frequency 14250.5 kHz in T s"

dial_keys() {
  # The panel may pass 14250.5 kHz at once: an announcement right after the status request
  # reaches it.
  wait_for_at 25 1 " VFO FREQ-> 1425" || fail "no first status"
  sleep 1.3
}
session dial "--unsolicited 0.5" dial_keys
expect_new_lines "the radio's dial turned" \
  "from radio  FE FE 00 28 00 00 15 25 14 FD  transceive frequency 14251.5 kHz" \
  "from radio  FE FE 00 28 00 00 25 25 14 FD  transceive frequency 14252.5 kHz"

# The link check sums the four runs of the trace up.
case_name=decode
"$build_dir/orvex-linkcheck" --decode "$dir/bus.txt" >"$work/decoded" 2>&1 ||
  fail "--decode of the trace: status $?: $(cat "$work/decoded")"
for line in "  set frequency: 2" "  set mode: 1" "  select memory: 1" "  memory mode: 1" \
  "  refused (FA): 1" "refusals (FA): 1"; do
  grep -qxF -- "$line" "$work/decoded" || fail "--decode has no '$line':"$'\n'"$(cat "$work/decoded")"
done
grep -qE '^  transceive frequency: [2-9]$' "$work/decoded" || fail "--decode: no transceive frames"
grep -qE '^answered: [0-9]+, median 0\.[0-9]+ s, slowest 0\.[0-9]+ s$' "$work/decoded" ||
  fail "--decode: no answer times: $(cat "$work/decoded")"

# A trace that cannot be opened is refused before the terminal is taken.
case_name=unwritable
out=$("$program" --trace "$work/no/such/folder/bus.txt" 2>&1 </dev/null)
status=$?
[ "$status" = 2 ] || fail "a trace in no folder: exit $status"
[ "$out" = "orvex: cannot write the trace to $work/no/such/folder/bus.txt: No such file or directory" ] ||
  fail "a trace in no folder: '$out'"

# A full disk stops the tracing: no prompt, the program goes on, one line on stderr at the end.
if [ -w /dev/full ]; then
  program_args="--trace /dev/full"
  start_sim "$dir/COM1"
  start_program full "$dir"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
  tmx send-keys -t full x
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no status with a full trace disk"
  pane | grep -q "ERROR\|Disk full" && fail "a full trace disk raised a prompt"
  tmx send-keys -t full E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
  tmx send-keys -t full Y
  check_ended 0 "$dir"
  [ "$(cat "$dir/err.txt")" = "orvex: /dev/full: No space left on device; tracing stopped" ] ||
    fail "stderr after a full trace disk: '$(cat "$dir/err.txt")'"
fi

# A FIFO no program reads from: refused at once (open would wait for a reader for ever), before
# the terminal is taken.
case_name=fifo_unread
mkfifo "$work/trace.fifo"
out=$(cd "$dir" && timeout 10 "$program" --trace "$work/trace.fifo" 2>&1 </dev/null)
status=$?
[ "$status" = 2 ] || fail "a FIFO with no reader: exit $status"
[ "$out" = "orvex: cannot write the trace to $work/trace.fifo: a FIFO or pipe that no program reads from" ] ||
  fail "a FIFO with no reader: '$out'"

# A reader that holds the FIFO open and reads nothing: the keys go on working once the FIFO is
# full; when the reader ends, the tracing stops and the program goes on; at the end stderr says
# both, after the terminal is back.
case_name=fifo_stalled
python3 - "$work/trace.fifo" "$work/reader.ready" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ: a small pipe fills after a few requests
open(sys.argv[2], "w").close()
time.sleep(600)
PY
reader_pid=$!
for ((i = 0; i < 50; i++)); do [ -e "$work/reader.ready" ] && break; sleep 0.1; done
program_args="--trace $work/trace.fifo"
start_sim "$dir/COM1"
start_program fifo_stalled "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "a stalled FIFO: no title screen"
tmx send-keys -t fifo_stalled x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "a stalled FIFO: no status"
for ((i = 0; i < 30; i++)); do tmx send-keys -t fifo_stalled R; sleep 0.1; done
tmx send-keys -t fifo_stalled F
wait_for "FREQUENCY (KHz)?" 20 || fail "a stalled FIFO: the keys stopped working"
tmx send-keys -t fifo_stalled 7030 Enter
wait_for_at 25 1 " VFO FREQ-> 7030 KHz" || fail "a stalled FIFO: F did not reach the radio"
kill "$reader_pid"
wait "$reader_pid" 2>/dev/null
tmx send-keys -t fifo_stalled R
sleep 0.5
tmx send-keys -t fifo_stalled E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "a FIFO whose reader ended: E did not ask"
tmx send-keys -t fifo_stalled Y
check_ended 0 "$dir"
grep -qE "^orvex: $work/trace.fifo: [0-9]+ trace lines dropped: the program reading the trace did not keep up\$" \
  "$dir/err.txt" || fail "a stalled FIFO: no count of the lines dropped: '$(cat "$dir/err.txt")'"
grep -qxF "orvex: $work/trace.fifo: the program reading it has ended; tracing stopped" "$dir/err.txt" ||
  fail "a FIFO whose reader ended: '$(cat "$dir/err.txt")'"
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null
rm -f "$dir/COM1"

# A start refused with exit 2 (the folder held by another program) makes no trace file.
case_name=refused
python3 - "$dir/ORVEX.LCK" "$work/lock.ready" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)
PY
holder_pid=$!
for ((i = 0; i < 50; i++)); do [ -e "$work/lock.ready" ] && break; sleep 0.1; done
out=$(cd "$dir" && timeout 10 "$program" --trace new-trace.txt 2>&1 </dev/null)
status=$?
[ "$status" = 2 ] || fail "a start in a held folder: exit $status ($out)"
[ -e "$dir/new-trace.txt" ] && fail "a start refused with exit 2 made a trace file"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null

if [ "$failures" -ne 0 ]; then
  echo "trace: $failures failure(s)"
  exit 1
fi
echo "trace: ok"
