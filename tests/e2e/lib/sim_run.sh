# Shared by the end-to-end scripts that run the simulated radio on its own: a scratch folder in
# `work`, the simulator's process id in `sim_pid` (ended with the script), and `fail`, which
# reports a check and counts it in `failures`.

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n "$sim_pid" ]]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# start_radio_at LINK ARGS...: the simulated radio ($sim) with its port linked at LINK, its output
# in $work/sim.out; a radio that makes no link within 5 s fails the check.
start_radio_at() {
  local link=$1
  shift
  rm -f "$link"
  "$sim" --link "$link" "$@" </dev/null >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do
    [[ -L "$link" ]] && return
    sleep 0.1
  done
  fail "orvex-radio $* made no port: $(cat "$work/sim.out")"
}

stop_radio() {
  [[ -n "$sim_pid" ]] || return
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
