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
