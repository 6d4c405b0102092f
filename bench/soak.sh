#!/usr/bin/env bash
# Long run of the directory scan on a real terminal (tmux) against the simulated radio. Every
# minute it samples the program's peak and current resident memory and its open descriptors; at
# the end it checks that the peak stayed flat, that the descriptors did not grow and that the
# radio heard every frequency and mode frame of the scan, cycling through the entries in order.
#   soak.sh [BUILD_DIR] [SOURCE_DIR]
# SOAK_SECONDS (default 3600) is the length of the run, SOAK_ENTRIES (default 40) the size of the
# directory, SOAK_OUT the folder kept for the samples and the radio's frame log, SOAK_RSS_SLACK_KB
# (default 64) how far the last minute's peak may lie above the first minute's.
set -u

seconds=${SOAK_SECONDS:-3600}
entries=${SOAK_ENTRIES:-40}
slack_kb=${SOAK_RSS_SLACK_KB:-64}
here=$(cd "$(dirname "$0")" && pwd)
set -- "${1:-build}" "${2:-$here/..}"
e2e_name=soak
. "$2/tests/e2e/lib/program_run.sh"
out=${SOAK_OUT:-/tmp/orvex-soak-$$}
mkdir -p "$out"

# Entry i is on 7000+i kHz in mode code i mod 6, so each frame names its entry.
dir=$work/soak
make_folder "$dir"
printf ' 1 , 2 , 1 , 0 , .5 \r\n' >"$dir/ORVEX.PIF"
modes=(LSB USB AM CW RTTY FM)
{
  printf ' %d \r\n' "$entries"
  for ((i = 1; i <= entries; i++)); do
    printf 'SOAK ENTRY %d,%d,%s\r\n' "$i" $((7000 + i)) "${modes[i % 6]}"
  done
} >"$dir/ORVEX.DIR"

start_sim "$dir/COM1" --log "$out/frames.log"
start_program soak "$dir"
[ -n "$program_pid" ] || { echo "FAIL: the program did not start"; exit 1; }
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t soak x
wait_for_at 25 1 " VFO FREQ->" || fail "no main screen"
tmx send-keys -t soak T
wait_for_at 1 25 " *** STATION DIRECTORY *** " || fail "T did not open the directory"
tmx send-keys -t soak -l S
tmx send-keys -t soak Enter
wait_for "[SPACE]-START/STOP;  X-EXIT" || fail "the scan did not start"
[ "$failures" -eq 0 ] || exit 1

. "$(dirname "${BASH_SOURCE[0]}")/soak_samples.sh"
start_samples || exit 1
minute=0
while :; do
  now=$(date +%s)
  left=$((started + seconds - now))
  [ "$left" -gt 0 ] || break
  next=$((started + (minute + 1) * 60 - now))
  sleep $((next < left ? next : left))
  minute=$((minute + 1))
  sample "$minute" || break
done

tmx send-keys -t soak X
wait_for "SELECTION, (E)DIT" || fail "X did not end the scan"
sleep 1

if [ "$failures" -eq 0 ]; then
  read -r _ hwm0 _ fds0 < <(sed -n 3p "$out/samples.txt")
  [ -n "${hwm0:-}" ] || read -r _ hwm0 _ fds0 < <(sed -n 2p "$out/samples.txt")
  read -r _ hwm1 rss1 fds1 < <(tail -1 "$out/samples.txt")
  echo "peak resident memory: first minute $hwm0 kB, last minute $hwm1 kB (current $rss1 kB)"
  echo "open descriptors: first minute $fds0, last minute $fds1"
  [ "$hwm1" -le $((hwm0 + slack_kb)) ] ||
    fail "peak resident memory grew from $hwm0 kB to $hwm1 kB"
  [ "$fds1" -le "$fds0" ] || fail "open descriptors grew from $fds0 to $fds1"
fi

# The scan's frames: 05 with the entry's frequency, then 06 with its mode, entries 1, 2, ...,
# count, 1, 2, ... with none missing, none repeated and nothing between a pair's two frames.
order=$(awk -v count="$entries" '
  $6 == "05" || $6 == "06" {
    if ($6 == "05") {
      hz = ($10 $9 $8 $7) + 0
      j = (hz - 7000000) / 1000
      if (pending) { print "entry " want ": no mode frame before the next frequency frame"; bad = 1; exit }
      if (j != want) { print "frequency frame " steps + 1 ": entry " j ", wanted entry " want; bad = 1; exit }
      pending = 1
    } else {
      if (!pending) { print "a mode frame without its frequency frame, at " $1; bad = 1; exit }
      if ($7 + 0 != want % 6) { print "entry " want ": mode code " $7 ", wanted " want % 6; bad = 1; exit }
      pending = 0
      steps++
      want = want % count + 1
    }
  }
  BEGIN { want = 1 }
  END {
    if (bad) exit 1
    if (pending) { print "entry " want ": the last frequency frame has no mode frame"; exit 1 }
    printf "%d steps, %d full passes of %d entries, all in order\n", steps, int(steps / count), count
  }' "$out/frames.log") || fail "scan frames: $order"
echo "frame order: $order"
steps=${order%% *}
if [ "$failures" -eq 0 ] && [ "$steps" -lt $((seconds / 2)) ]; then
  fail "only $steps scan steps in $seconds s"
fi

echo "samples and frame log kept in $out"
if [ "$failures" -ne 0 ]; then
  echo "soak: $failures failure(s)"
  exit 1
fi
echo "soak: ok"
