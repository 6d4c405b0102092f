#!/usr/bin/env bash
# `make demo`: the program against the simulated radio, in a scratch folder seeded with the
# shipped files. The simulator's port is linked at ./COM1, where the program looks first.
set -uo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build="$root/$build" ;; esac
run="$root/demo-run"

rm -rf "$run"
mkdir -p "$run"
cp "$build"/data/* "$run/"

"$build/tools/radio/orvex-radio" --link "$run/COM1" --state "$run/radio-state.txt" \
  --log "$run/radio-frames.log" >"$run/radio.out" 2>&1 &
radio=$!
stop_radio() {
  kill "$radio" 2>/dev/null
  wait "$radio" 2>/dev/null
}
trap stop_radio EXIT

for _ in $(seq 100); do
  [ -e "$run/COM1" ] && break
  sleep 0.05
done
if [ ! -e "$run/COM1" ]; then
  echo "demo: the simulated radio did not start (see $run/radio.out)" >&2
  exit 1
fi

echo "Simulated radio on $(readlink "$run/COM1"); its state is kept in $run/radio-state.txt"
cd "$run" && "$build/orvex"
status=$?
echo "orvex ended with status $status; the radio's frames are in $run/radio-frames.log"
exit $status
