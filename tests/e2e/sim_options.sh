#!/usr/bin/env bash
# The simulated radio's command line as the built tool takes it: a malformed value ends the run at
# once with status 2 and a message naming the option, before any port is made; values at their
# limits start a radio that holds them.
# Usage: sim_options.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=${1:?build dir}
sim="$build_dir/tools/radio/orvex-radio"
[[ -x "$sim" ]] || { echo "FAIL: $sim not built" >&2; exit 1; }

. "$(dirname "$0")/lib/sim_run.sh"

# refused OPTION VALUE: the run ends with status 2, says what was wrong and makes no port.
refused() {
  local status
  timeout 5 "$sim" --link "$work/port" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [[ $status -eq 2 ]] || fail "orvex-radio $* ended with status $status, wanted 2"
  grep -qF -- "orvex-radio: bad value for $1" "$work/err" ||
    fail "orvex-radio $*: no message naming $1 on stderr: $(head -1 "$work/err")"
  [[ ! -s "$work/out" ]] || fail "orvex-radio $*: wrote to stdout: $(head -1 "$work/out")"
  [[ ! -e "$work/port" && ! -L "$work/port" ]] || fail "orvex-radio $*: made a port"
  rm -f "$work/port"
}

refused --freq -5
refused --freq 100000000
refused --freq 7050kHz
refused --address zz
refused --address 00
refused --address E0
refused --delay inf
refused --mem 27=7000000
# A value holding escape sequences is shown escaped, not sent to the terminal.
refused --freq $'7\e]0;PWNED\a'
grep -qF -- '7\e]0;PWNED\x07' "$work/err" 2>/dev/null ||
  fail "orvex-radio: the bad value is not shown escaped: $(head -1 "$work/err" | cat -v)"

# The highest frequency and address are taken and held.
"$sim" --link "$work/port" --state "$work/state" --freq 99999999 --address DF \
  </dev/null >"$work/out" 2>"$work/err" &
sim_pid=$!
for _ in $(seq 50); do
  [[ -L "$work/port" && -s "$work/state" ]] && break
  sleep 0.1
done
if [[ -L "$work/port" ]]; then
  grep -qxF "vfo A 99999999 USB 1" "$work/state" ||
    fail "state after --freq 99999999:"$'\n'"$(cat "$work/state")"
else
  fail "orvex-radio --freq 99999999 --address DF made no port: $(cat "$work/err")"
fi
kill "$sim_pid"
wait "$sim_pid"
status=$?
sim_pid=
[[ $status -eq 0 ]] || fail "orvex-radio ended with status $status on SIGTERM"

timeout 5 "$sim" --help >"$work/out" 2>&1
status=$?
[[ $status -eq 0 ]] && grep -q '^usage: orvex-radio' "$work/out" ||
  fail "--help ended with status $status: $(head -1 "$work/out")"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "simulator options: all checks passed"
