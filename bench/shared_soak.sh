#!/usr/bin/env bash
# Long run of the radio shared over the network, on a real terminal (tmux) against the simulated
# radio: eight clients poll as WSJT-X, fldigi, CQRLOG and Log4OM do, one of them setting now and
# then, while a scripted operator works the panel and the station directory. Every minute it
# samples the program's peak and current resident memory and its open descriptors; at the end it
# checks that both stayed flat, that no client was cut off or got a reply of the wrong shape, and
# that the reads alone (the quiet spell at the start, before any set or key) put no frame on the
# bus.
#   shared_soak.sh [BUILD_DIR] [SOURCE_DIR]
# SOAK_SECONDS (default 3600) is the length of the run, SOAK_QUIET (default 20) the spell of reads
# alone, SOAK_OUT the folder kept for the samples, the clients' report and the radio's frame log,
# SOAK_RSS_SLACK_KB (default 64) how far the last minute's peak may lie above the first minute's.
set -u

seconds=${SOAK_SECONDS:-3600}
quiet=${SOAK_QUIET:-20}
slack_kb=${SOAK_RSS_SLACK_KB:-64}
here=$(cd "$(dirname "$0")" && pwd)
set -- "${1:-build}" "${2:-$here/..}"
e2e_name=sharedsoak
. "$2/tests/e2e/lib/program_run.sh"
out=${SOAK_OUT:-/tmp/orvex-shared-soak-$$}
mkdir -p "$out"
port=$((20000 + ($$ + 11) % 20000))

dir=$work/soak
make_folder "$dir"
start_sim "$dir/COM1" --log "$out/frames.log"
start_program soak "$dir" --listen "$port"
[ -n "$program_pid" ] || { echo "FAIL: the program did not start"; exit 1; }
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t soak x
wait_for_at 25 1 " VFO FREQ->" || fail "no main screen"
[ "$failures" -eq 0 ] || exit 1
sleep 1
frames_before=$(grep -c '' "$out/frames.log")

python3 "$here/shared_clients.py" "$port" "$seconds" "$quiet" >"$out/clients.txt" 2>&1 &
clients=$!
sleep "$quiet"
frames_quiet=$(grep -c '' "$out/frames.log")
[ "$frames_quiet" = "$frames_before" ] ||
  fail "$((frames_quiet - frames_before)) frames on the bus while the clients only read"

# The operator, one round of keys at a time: a status request, a frequency, a mode, the VFOs,
# the directory opened and left.
operate() {
  local keys
  for keys in R F "7074" Enter M U V A V B V A T; do
    tmx send-keys -t soak "$keys"
    sleep 1.5
  done
  wait_for_at 1 25 " *** STATION DIRECTORY *** " 5 || fail "T did not open the directory"
  tmx send-keys -t soak -l Q
  tmx send-keys -t soak Enter
  wait_for_at 25 1 " VFO FREQ->" || fail "Q did not give the main screen back"
  sleep 5  # the main screen between rounds, where the sets are carried out
}

. "$(dirname "${BASH_SOURCE[0]}")/soak_samples.sh"
start_samples || exit 1
minute=0
while kill -0 "$clients" 2>/dev/null; do
  operate
  now=$(date +%s)
  if [ "$now" -ge $((started + (minute + 1) * 60)) ]; then
    minute=$((minute + 1))
    sample "$minute" || break
  fi
done
wait "$clients"
clients_status=$?
cat "$out/clients.txt"
[ "$clients_status" = 0 ] || fail "the clients saw faults (above)"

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

echo "samples, clients' report and frame log kept in $out"
if [ "$failures" -ne 0 ]; then
  echo "shared soak: $failures failure(s)"
  exit 1
fi
echo "shared soak: ok"
