#!/usr/bin/env bash
# orvex-linkcheck --monitor on the simulated radio's port while another controller asks it and
# its dial turns: every frame printed decoded, nothing sent, the summary after Ctrl+C, the port's
# settings put back. Then --decode of the radio's frame log and of files it cannot read.
# Usage: bus_monitor.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=$(cd "${1:?build dir}" && pwd)
sim="$build_dir/tools/radio/orvex-radio"
check="$build_dir/orvex-linkcheck"
for tool in "$sim" "$check"; do
  [[ -x "$tool" ]] || { echo "FAIL: $tool not built" >&2; exit 1; }
done

. "$(dirname "$0")/lib/sim_run.sh"

"$sim" --link "$work/COM1" --log "$work/frames.log" --second-controller E0 --unsolicited 0.7 \
  </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [[ -L "$work/COM1" ]] && break
  sleep 0.1
done
before=$(stty -g -F "$(readlink -f "$work/COM1")")

(cd "$work" && exec "$check" --monitor >"$work/out" 2>"$work/err") &
monitor=$!
sleep 2
kill -INT "$monitor"
wait "$monitor"
status=$?
[[ $status -eq 0 ]] || fail "--monitor after Ctrl+C: status $status"
[[ ! -s "$work/err" ]] || fail "--monitor wrote to stderr: $(head -3 "$work/err")"
after=$(stty -g -F "$(readlink -f "$work/COM1")")
[[ $before == "$after" ]] || fail "port settings not put back: $before became $after"

# The frame lines without their two times and with the answer's time as T.
sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} +[0-9]+\.[0-9]{3}  //
        s/ in [0-9]+(\.[0-9]+)? s$/ in T s/' "$work/out" >"$work/masked"
has() { grep -qxF -- "$1" "$work/masked" || fail "no line '$1' in:"$'\n'"$(cat "$work/out")"; }
has "port COM1: listening at 1200 baud, nothing is sent"
has "bus         FE FE 28 E0 03 FD  from another address E0h: read frequency"
# The dial turns at 0.7 and 1.4 s of the radio's run: the second turn is heard whatever the
# monitor's start took, and every reply says the frequency the dial stood at.
has "bus         FE FE 00 28 00 00 25 25 14 FD  transceive frequency 14252.5 kHz"
grep -qE '^bus         FE FE E0 28 03 00 [012]5 25 14 FD  to another address E0h: reply frequency 1425[012]\.5 kHz in T s$' \
  "$work/masked" || fail "no reply to the other controller: $(cat "$work/out")"
grep -qE '^  transceive frequency: [1-3]$' "$work/masked" || fail "transceive frames not counted"
has "no reply: 0"
grep -qE '^  from another address E0h: read frequency: [4-9]$' "$work/masked" ||
  fail "the summary does not count the other controller's reads: $(cat "$work/out")"
grep -qE '^answered: [4-9], median 0\.[0-9]+ s, slowest 0\.[0-9]+ s$' "$work/masked" ||
  fail "the summary does not count the answers: $(cat "$work/out")"
# Listening only: the radio heard nothing from the monitor (02H, or anyone new).
grep -vE ' FE FE 28 E0 03 FD$' "$work/frames.log" | grep -q . &&
  fail "the radio heard more than the other controller: $(grep -vE ' FE FE 28 E0 03 FD$' "$work/frames.log")"

kill "$sim_pid"
wait "$sim_pid" 2>/dev/null
sim_pid=

# --decode of the radio's own frame log: its frames, no answers in it to count.
"$check" --decode "$work/frames.log" >"$work/decoded" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "--decode of the frame log: status $status"
grep -qE "^$work/frames.log: [0-9]+ lines, 0 not of a trace or a frame log$" "$work/decoded" ||
  fail "--decode: $(head -1 "$work/decoded")"
grep -qE '^  from another address E0h: read frequency: [0-9]+$' "$work/decoded" ||
  fail "--decode does not count the reads: $(cat "$work/decoded")"
grep -q '^answered' "$work/decoded" && fail "--decode counts answers a frame log does not hold"

# A file that is not there, and one with no frame in it.
"$check" --decode "$work/nothing.txt" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 2 ]] || fail "--decode of no file: status $status"
[[ "$(cat "$work/err")" == "orvex-linkcheck: $work/nothing.txt: No such file or directory" ]] ||
  fail "--decode of no file: '$(cat "$work/err")'"
echo "not a trace" >"$work/text.txt"
"$check" --decode "$work/text.txt" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 ]] || fail "--decode of a file with no frame: status $status"
grep -qx "$work/text.txt: 1 lines, 1 not of a trace or a frame log" "$work/out" ||
  fail "--decode of a file with no frame: $(cat "$work/out")"

# A folder, and a file with a line longer than any recording's (64 KB) among frame log lines: the
# long line counts as not of a frame log, the lines around it are read.
"$check" --decode "$work" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 2 && "$(cat "$work/err")" == "orvex-linkcheck: $work: is a directory" ]] ||
  fail "--decode of a folder: status $status, '$(cat "$work/err")'"
{
  echo "0.100 FE FE 28 E0 03 FD"
  printf '0.200 FE FE 28 E0 03 FD%070000d\n' 0
  echo "0.300 FE FE 28 E0 03 FD"
} >"$work/long.log"
"$check" --decode "$work/long.log" >"$work/out" 2>"$work/err"
grep -qx "$work/long.log: 3 lines, 1 not of a trace or a frame log" "$work/out" &&
  grep -qx "frames: 2" "$work/out" || fail "--decode of a file with a long line: $(cat "$work/out")"

# A recording is read as a stream: 60 MB of frame log lines, or 60 MB without a line end, in a
# few MB of memory.
awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "%d.000 FE FE 28 E0 03 FD\n", i }' >"$work/big.log"
head -c 60000000 /dev/zero | tr '\0' 'x' >"$work/one_line.log"
for f in big.log one_line.log; do
  /usr/bin/time -f "%M" -o "$work/rss" "$check" --decode "$work/$f" >"$work/out" 2>"$work/err"
  rss=$(tail -1 "$work/rss")
  ((rss < 20000)) || fail "--decode of $f took $rss kB"
done
grep -qx "$work/one_line.log: 1 lines, 1 not of a trace or a frame log" "$work/out" ||
  fail "--decode of one long line: $(cat "$work/out")"
rm -f "$work/big.log" "$work/one_line.log"

# The monitor on a device named outright names that device, not COM1.
"$check" --monitor "$work/absent" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 2 ]] && grep -qx "port $work/absent: error 68, $work/absent is not there: Device unavailable" \
  "$work/out" || fail "--monitor of an absent device: status $status, $(cat "$work/out")"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "bus_monitor: all checks passed"
