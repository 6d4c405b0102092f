#!/usr/bin/env bash
# The program's figures against their goals, as one table: the real program timed from outside
# (bench/program_timing on pseudo-terminals, the simulated radio behind the line), Hamlib's rigctl
# on the same simulated radio beside the status request, the directory load and save benchmark, and
# orvex-directory's import of a long CHIRP list and export of a full directory.
#   bench.sh [BUILD_DIR]
# BENCH_IDLE_SECONDS (default 60) is the idle spell on the main screen, BENCH_SCAN_SECONDS
# (default 30) the time the scan of 500 entries is watched. Exits 1 when a figure misses its goal.
set -u
build=$(cd "${1:-build}" && pwd)
idle=${BENCH_IDLE_SECONDS:-60}
scan=${BENCH_SCAN_SECONDS:-30}
sim=$build/tools/radio/orvex-radio
for f in "$build/orvex" "$sim" "$build/bench/program_timing" "$build/bench/directory_io_benchmark" \
  "$build/bench/directory_tool_benchmark"; do
  [ -x "$f" ] || { echo "no $f: build first" >&2; exit 2; }
done

work=$(mktemp -d)
sims=()
cleanup() {
  local pid
  for pid in "${sims[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
start_sim() { # LINK: the simulated radio with its port at LINK
  "$sim" --link "$1" </dev/null >>"$work/sim.out" 2>&1 &
  sims+=($!)
  local i
  for ((i = 0; i < 50; i++)); do
    [ -L "$1" ] && return 0
    sleep 0.1
  done
  echo "the simulated radio made no link at $1" >&2
  exit 2
}

# The program's folder: the shipped files, a full directory of 500 entries, a scan delay of 0.5.
dir=$work/program
mkdir -p "$dir"
cp "$build"/data/* "$dir"/
printf ' 1 , 2 , 1 , 0 , .5 \r\n' >"$dir/ORVEX.PIF"
modes=(LSB USB AM CW RTTY FM)
{
  printf ' 500 \r\n'
  for ((i = 1; i <= 500; i++)); do
    printf 'BENCH STATION %d,%d,%s\r\n' "$i" $((7000 + i)) "${modes[i % 6]}"
  done
} >"$dir/ORVEX.DIR"
start_sim "$dir/RADIO"
echo "timing the program (about $((idle + scan + 60)) s)..." >&2
"$build/bench/program_timing" "$dir" "$build/orvex" "$dir/RADIO" "$idle" "$scan" >"$work/program.txt" ||
  { echo "program_timing failed" >&2; cat "$work/program.txt" >&2; exit 2; }
figure() { awk -v k="$1" '$1 == k {print $2}' "$work/program.txt"; }
# The same once more with the trace on, written into the folder.
echo "timing the program again with --trace..." >&2
"$build/bench/program_timing" "$dir" "$build/orvex" "$dir/RADIO" "$idle" "$scan" \
  --trace "$dir/bench-trace.txt" >"$work/traced.txt" ||
  { echo "program_timing --trace failed" >&2; cat "$work/traced.txt" >&2; exit 2; }
traced() { awk -v k="$1" '$1 == k {print $2}' "$work/traced.txt"; }
trace_lines=$(wc -l <"$dir/bench-trace.txt")

# rigctl reading the frequency and the mode, a whole process each time, on a radio of its own.
rig=none
if command -v rigctl >/dev/null; then
  start_sim "$work/RIG"
  runs=()
  for ((i = 0; i < 5; i++)); do
    t0=$(date +%s.%N)
    rigctl -m 3014 -s 1200 -C civaddr=0x28,mode731=1,cache_timeout=0 -r "$work/RIG" f m \
      >"$work/rig.txt" 2>&1 || { runs=(); break; }
    t1=$(date +%s.%N)
    runs+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  [ "${#runs[@]}" -gt 0 ] && rig=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p)
fi

# The radio shared over the network: the same timing run with --listen, once with no client and
# once with eight clients asking f and m ten times a second each; a client's f round trip
# through orvex beside the same read through Hamlib's rigctld on a radio of its own. The round
# trip client connects during the first run and stays silent through its idle spell (a client
# that only holds its connection costs nothing), then measures.
port=$((20000 + $$ % 20000))
printf '#!/bin/sh\nexec "%s" --listen %s\n' "$build/orvex" "$port" >"$work/orvex-listen"
chmod +x "$work/orvex-listen"
clients=$(dirname "$0")/net_clients.py
python3 "$clients" roundtrip "$port" 300 $((idle + 4)) >"$work/roundtrip.txt" 2>&1 &
roundtrip=$!
echo "timing the program with --listen, no client (about $((idle + 40)) s)..." >&2
"$build/bench/program_timing" "$dir" "$work/orvex-listen" "$dir/RADIO" "$idle" 5 >"$work/listen.txt" ||
  { echo "program_timing --listen failed" >&2; exit 2; }
kill "$roundtrip" 2>/dev/null  # done by now, unless it never got its turn
python3 "$clients" poll "$port" 8 100000 10 >"$work/poll.txt" 2>&1 &
poller=$!
echo "timing the program with eight clients polling (about $((idle + 40)) s)..." >&2
"$build/bench/program_timing" "$dir" "$work/orvex-listen" "$dir/RADIO" "$idle" 5 >"$work/clients.txt" ||
  { echo "program_timing with clients failed" >&2; exit 2; }
kill "$poller" 2>/dev/null
wait "$poller" 2>/dev/null
# Eight clients setting back to back: how long F takes to show its prompt, the keyboard served
# before the next set.
python3 "$clients" set "$port" 8 100000 >"$work/set.txt" 2>&1 &
setter=$!
echo "timing the program with eight clients setting (about 40 s)..." >&2
"$build/bench/program_timing" "$dir" "$work/orvex-listen" "$dir/RADIO" 5 5 >"$work/setting.txt" ||
  { echo "program_timing with setters failed" >&2; exit 2; }
kill "$setter" 2>/dev/null
wait "$setter" 2>/dev/null
setting() { awk -v k="$1" '$1 == k {print $2}' "$work/setting.txt"; }
# Hamlib's client opened 100 times (a whole rigctl -m 2 process reading f each time) during an
# idle spell: the seconds they take and the frames they cost on the bus.
opens() { # PORT: seconds for 100 opens, or none when one failed
  local t0 t1 i
  t0=$(date +%s.%N)
  for ((i = 0; i < 100; i++)); do
    timeout 10 rigctl -m 2 -r "127.0.0.1:$1" f >/dev/null 2>&1 || { echo none; return; }
  done
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
open_s=none
open_frames=none
rigctld_open_s=none
if command -v rigctl >/dev/null; then
  echo "timing 100 client opens (about 70 s)..." >&2
  (sleep 5 && opens "$port" >"$work/opens.txt") &
  opener=$!
  "$build/bench/program_timing" "$dir" "$work/orvex-listen" "$dir/RADIO" 60 5 >"$work/opening.txt" ||
    { echo "program_timing with opens failed" >&2; exit 2; }
  wait "$opener"
  open_s=$(cat "$work/opens.txt")
  open_frames=$(awk '$1 == "idle_frames" {printf "%.2f", $2 / 100}' "$work/opening.txt")
  if command -v rigctld >/dev/null; then
    dummyport=$((port + 2))
    rigctld -m 1 -t "$dummyport" >/dev/null 2>&1 &
    sims+=($!)
    sleep 1
    rigctld_open_s=$(opens "$dummyport")
  fi
fi
rigctld_rt=none
if command -v rigctld >/dev/null; then
  start_sim "$work/RIGD"
  rigport=$((port + 1))
  rigctld -m 3014 -s 1200 -C civaddr=0x28,mode731=1,cache_timeout=0 -r "$work/RIGD" -t "$rigport" \
    >/dev/null 2>&1 &
  sims+=($!)
  timeout 60 python3 "$clients" roundtrip "$rigport" 5 0.5 >"$work/rigctld.txt" 2>&1 &&
    rigctld_rt=$(awk '$1 == "f_roundtrip_ms" {printf "%.4f", $2 / 1000}' "$work/rigctld.txt")
fi
listen() { awk -v k="$1" '$1 == k {print $2}' "$work/listen.txt"; }
busy() { awk -v k="$1" '$1 == k {print $2}' "$work/clients.txt"; }
net_rt=$(awk '$1 == "f_roundtrip_ms" {print $2}' "$work/roundtrip.txt")

"$build/bench/directory_io_benchmark" --benchmark_format=csv >"$work/dirio.csv" 2>/dev/null ||
  { echo "directory_io_benchmark failed" >&2; exit 2; }
"$build/bench/directory_tool_benchmark" --benchmark_format=csv >"$work/dirtool.csv" 2>/dev/null ||
  { echo "directory_tool_benchmark failed" >&2; exit 2; }
# Real time per iteration in milliseconds of one benchmark.
dirio() { awk -F, -v k="\"$1\"" '$1 == k {print $3}' "$work/dirio.csv"; }
dirtool() { awk -F, -v k="\"$1\"" '$1 == k {print $3}' "$work/dirtool.csv"; }

misses=0
# row WHAT FIGURE GOAL CONDITION: CONDITION is an awk expression over x, the figure.
row() {
  local verdict
  if [ "$4" = - ]; then
    verdict=-
  elif awk -v x="$2" "BEGIN { exit !($4) }"; then
    verdict=pass
  else
    verdict=miss
    misses=$((misses + 1))
  fi
  printf '%-46s %-14s %-22s %s\n' "$1" "$2" "$3" "$verdict"
}
# Floors at 1200 baud (1/120 s a byte): each half of a status request is the echo's first byte
# and the reply handler's 0.2 s; a block load is its 26 x 3 waits of 0.2 s and the last frame's
# 6 bytes, as every other frame leaves during the wait after it.
status_floor=$(awk 'BEGIN { printf "%.4f", 2 * (0.2 + 1 / 120) }')
block_floor=$(awk 'BEGIN { printf "%.4f", 26 * 0.6 + 6 / 120 }')
status=$(figure status_request_s)
block=$(figure block_load_s)

printf '%-46s %-14s %-22s %s\n' what figure goal verdict
row "idle ${idle} s: CPU, % of a core" "$(figure idle_cpu_percent)" "<= 0.05" "x <= 0.05"
row "idle: wakeups a second" "$(figure idle_wakeups_per_s)" "<= 1" "x <= 1"
row "idle: terminal bytes a second" "$(figure idle_terminal_bytes_per_s)" "<= 24" "x <= 24"
row "F 14250.5 Enter to the 0x05 frame, ms" "$(figure frequency_frame_ms)" "<= 2" "x <= 2"
row "status request, s" "$status" "<= $status_floor + 5 %" "x <= $status_floor * 1.05"
row "  rigctl f m (whole process), s" "$rig" "beside the above" -
row "B block load of 26 entries, s" "$block" "<= $block_floor + 2 %" "x <= $block_floor * 1.02"
row "start to the title screen, ms" "$(figure title_ms)" "<= 10" "x <= 10"
row "peak resident memory, kB" "$(figure peak_resident_kb)" "<= 8192" "x <= 8192"
row "500-entry parse, ms" "$(dirio parseDirectory)" "-" -
row "500-entry file bytes, ms" "$(dirio directoryBytes)" "-" -
row "500-entry load (read + parse), ms" "$(dirio loadDirectory)" "<= 5" "x <= 5"
row "500-entry save (bytes + replace), ms" "$(dirio saveDirectory)" "<= 5" "x <= 5"
row "orvex-directory import, 10 000 CHIRP rows, ms" "$(dirtool importTenThousandChirpRows)" "<= 20" "x <= 20"
row "orvex-directory export, 500 entries, ms" "$(dirtool exportFullDirectory)" "<= 20" "x <= 20"
row "scan of 500 entries at 0.5 s, CPU % of a core" "$(figure scan_cpu_percent)" "<= 1" "x <= 1"
# With --trace the same figures within 10 % of the above, or within what a figure this small
# varies by from run to run anyway (0.01 % of a core, 0.1 wakeups a second, 0.2 ms).
within() { # NAME SLACK
  local plain traced_figure
  plain=$(figure "$1")
  traced_figure=$(traced "$1")
  row "  with --trace ($trace_lines lines): $1" "$traced_figure" "$plain +- 10 % or $2" \
    "x - $plain <= ($plain * 0.1 > $2 ? $plain * 0.1 : $2) && $plain - x <= ($plain * 0.1 > $2 ? $plain * 0.1 : $2)"
}
within idle_cpu_percent 0.01
within idle_wakeups_per_s 0.1
within frequency_frame_ms 0.2
within status_request_s 0.01
row "--listen, no client: idle CPU, % of a core" "$(listen idle_cpu_percent)" "<= 0.05" "x <= 0.05"
row "--listen, no client: idle wakeups a second" "$(listen idle_wakeups_per_s)" "<= 1" "x <= 1"
row "--listen, no client: terminal bytes a second" "$(listen idle_terminal_bytes_per_s)" "<= 24" "x <= 24"
row "network f round trip (from the record), ms" "${net_rt:-none}" "<= 0.5" "x <= 0.5"
row "  rigctld -m 3014 f round trip, s" "$rigctld_rt" "beside the above" -
row "8 clients polling f m 10/s: CPU, % of a core" "$(busy idle_cpu_percent)" "<= 1" "x <= 1"
row "8 clients polling: frames on the bus" "$(busy idle_frames)" "0" "x == 0"
base_f=$(figure frequency_frame_ms)
# Within 10 %, or within the 0.2 ms this figure varies by from run to run anyway, as above.
row "8 clients polling: F to the 0x05 frame, ms" "$(busy frequency_frame_ms)" \
  "<= $base_f + 10 % or 0.2" "x <= $base_f * 1.1 || x - $base_f <= 0.2"
row "8 clients setting: F to its prompt, ms" "$(setting frequency_prompt_ms)" "<= 800" "x <= 800"
row "  sets answered during the run" "$(tr ' ' ',' <"$work/set.txt")" "-" -
row "100 rigctl -m 2 opens reading f, s" "$open_s" "<= 2 x rigctld -m 1" \
  "$([ "$rigctld_open_s" = none ] && echo - || echo "x <= 2 * $rigctld_open_s")"
row "  the same on rigctld -m 1, s" "$rigctld_open_s" "beside the above" -
row "bus frames a client open" "$open_frames" "0" "x == 0"
row "  polls answered during the run" "$(awk '$1 == "polls" {print $2}' "$work/poll.txt")" "-" -
[ "$misses" -eq 0 ] || { echo "$misses figure(s) miss their goal"; exit 1; }
