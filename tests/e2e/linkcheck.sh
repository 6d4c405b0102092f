#!/usr/bin/env bash
# orvex-linkcheck against the simulated radio on a pseudo-terminal, one fault at a time: every
# line it prints is checked whole, and so is its exit status.
# Usage: linkcheck.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=${1:?build dir}
sim="$build_dir/tools/radio/orvex-radio"
check="$build_dir/orvex-linkcheck"
for tool in "$sim" "$check"; do
  [[ -x "$tool" ]] || { echo "FAIL: $tool not built" >&2; exit 1; }
done

. "$(dirname "$0")/lib/sim_run.sh"

# The lines every run with a working port and converter begins with: the port, the device it
# stands for (./COM1, a link to the radio's pseudo-terminal).
opened='~port COM1: opened \./COM1 \(/dev/pts/[0-9]+\) at 1200 baud, 8N1'
echo_present='echo: present (a CI-V bus converter is connected and powered)'
echo_off='echo: absent (echo-back off, as on many USB CI-V ports: orvex works without it)'
clean_bus='bus: no collisions, no other controller'
silent_28='radio at 28h: no answer'
nothing_heard='heard: no frames from other addresses'
no_address='address: no radio answers at the 41 usual addresses'
no_rate='rate: no radio answers at 300, 600, 2400, 4800, 9600 or 19200 baud'

# start_radio ARGS...: the simulated radio linked at $work/COM1 (or $work/$port when set), its
# frames logged in $work/frames.log.
start_radio() {
  local link="$work/${port:-COM1}"
  rm -f "$link"
  "$sim" --link "$link" --log "$work/frames.log" "$@" </dev/null >"$work/sim.out" 2>&1 &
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

# Every frame the radio heard from the check is a read: frequency (03) or mode (04), no data.
only_reads() {
  local bad
  bad=$(grep -E '^[0-9.]+ FE FE [0-9A-F]{2} 02 ' "$work/frames.log" |
    grep -vE ' FE FE [0-9A-F]{2} 02 0[34] FD( \(not for us\))?$')
  [[ -z "$bad" ]] || fail "$1: frames other than reads went out: $bad"
  grep -qE ' FE FE 28 02 03 FD' "$work/frames.log" || fail "$1: the radio heard no read"
}

# expect NAME STATUS [ARG]: runs the check in $work (ARG as its argument) and compares its output
# with the lines on standard input, whole; a line "~REGEX" matches the regular expression whole.
# The check runs as another user when as_user holds the command that makes it one.
as_user=()
expect() {
  local name=$1 want_status=$2
  shift 2
  local status i
  (cd "$work" && timeout 60 ${as_user[@]+"${as_user[@]}"} "$check" "$@" >"$work/out" 2>"$work/err")
  status=$?
  mapfile -t want
  mapfile -t got <"$work/out"
  [[ $status -eq $want_status ]] || fail "$name: status $status, wanted $want_status"
  for ((i = 0; i < ${#want[@]} || i < ${#got[@]}; i++)); do
    local w=${want[i]-<none>} g=${got[i]-<none>}
    if [[ $w == "~"* ]]; then
      [[ $g =~ ^${w#\~}$ ]] || fail "$name: line $((i + 1)) is '$g', wanted /${w#\~}/"
    else
      [[ $g == "$w" ]] || fail "$name: line $((i + 1)) is '$g', wanted '$w'"
    fi
  done
  [[ ! -s "$work/err" ]] || fail "$name: wrote to stderr: $(head -3 "$work/err")"
}

# A radio that answers: frequency and mode in the panel's words, and the round trip. The port's
# settings are put back as they were.
start_radio --freq 7050000 --mode LSB
before=$(stty -g -F "$(readlink -f "$work/COM1")")
expect "working radio" 0 <<EOF
$opened
$echo_present
~radio at 28h: 7050 KHz LSB, round trip [0-9]+ ms
$clean_bus
EOF
after=$(stty -g -F "$(readlink -f "$work/COM1")")
[[ $before == "$after" ]] || fail "port settings not put back: $before became $after"
only_reads "working radio"
# The same port named by its device path.
slave=$(readlink -f "$work/COM1")
expect "device path" 0 "$slave" <<EOF
port $slave: opened at 1200 baud, 8N1
$echo_present
~radio at 28h: 7050 KHz LSB, round trip [0-9]+ ms
$clean_bus
EOF

# Held by another program (its lock): 68 and its cause, as the program says it, and the holder.
flock "$work/COM1" sleep 10 &
holder=$!
sleep 0.3
expect "port in use" 1 <<EOF
port COM1: error 68, COM1 ($slave is in use by another program): Device unavailable
port COM1: in use by flock (process $holder)
EOF
kill "$holder"
wait "$holder" 2>/dev/null
stop_radio

# No port behind the link, and no device at the path.
ln -s "$work/unplugged" "$work/COM1"
expect "port absent" 1 <<EOF
port COM1: error 68, COM1 ($work/unplugged is not there): Device unavailable
EOF
rm -f "$work/COM1"
expect "device path absent" 1 "$work/ttyUSB7" <<EOF
port $work/ttyUSB7: error 68, $work/ttyUSB7 is not there: Device unavailable
EOF

# A port this user may not open (nobody; the port root:dialout, 0660): the cause, then the fix.
if [[ $(id -u) == 0 ]] && getent group dialout >/dev/null && command -v setpriv >/dev/null; then
  start_radio
  slave=$(readlink -f "$work/COM1")
  chown root:dialout "$slave"
  chmod 0660 "$slave"
  chmod a+x "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  expect "port denied" 1 <<EOF
port COM1: error 68, COM1 ($slave: Permission denied): Device unavailable
$slave: Permission denied; sudo adduser \$USER dialout, then log in again
EOF
  as_user=()
  stop_radio
else
  echo "linkcheck: the denied port skipped (needs root, a dialout group and setpriv)"
fi

# The controller port of ORVEX.PIF when no port is named.
printf '2,1,1,1,1\r\n' >"$work/ORVEX.PIF"
port=COM2 start_radio
expect "port from the settings" 0 <<EOF
~port COM2: opened \./COM2 \(/dev/pts/[0-9]+\) at 1200 baud, 8N1
$echo_present
~radio at 28h: 14250.5 KHz USB, round trip [0-9]+ ms
$clean_bus
EOF
stop_radio
rm -f "$work/ORVEX.PIF" "$work/COM2"

# No echo, as from a USB CI-V port with echo-back off: the radio answers, so the link works.
start_radio --no-echo
expect "no echo" 0 <<EOF
$opened
$echo_off
~radio at 28h: 14250.5 KHz USB, round trip [0-9]+ ms
$clean_bus
EOF
stop_radio

# A radio at another address, found by reading the usual ones.
start_radio --address 04
expect "other address" 1 <<EOF
$opened
$echo_present
$silent_28
$nothing_heard
address: a radio answers at 04h: set its CI-V address to 28h
$clean_bus
EOF
stop_radio

# Transceive broadcasts name the radio's address before any read.
start_radio --address 5E --unsolicited 0.2
expect "transceive" 1 <<EOF
$opened
$echo_present
$silent_28
heard: transceive frames from 5Eh: the radio's CI-V address is 5Eh
address: a radio answers at 5Eh: set its CI-V address to 28h
$clean_bus
EOF
stop_radio

# Silence everywhere, at every rate.
start_radio --silent
expect "silent radio" 1 <<EOF
$opened
$echo_present
$silent_28
$nothing_heard
$no_address
$no_rate
$clean_bus
EOF
only_reads "silent radio"
stop_radio

# Interrupted in the middle, it still puts the port back.
start_radio --silent
before=$(stty -g -F "$(readlink -f "$work/COM1")")
(cd "$work" && exec "$check" >/dev/null 2>&1) &
checker=$!
sleep 1.5
kill -INT "$checker"
wait "$checker"
status=$?
[[ $status -eq 130 ]] || fail "interrupted check ended with status $status, wanted 130"
after=$(stty -g -F "$(readlink -f "$work/COM1")")
[[ $before == "$after" ]] || fail "interrupted: port settings not put back: $before became $after"
stop_radio

# A radio at another rate: silent to 1200-baud reads, found at its own.
start_radio --baud 9600
expect "other rate" 1 <<EOF
$opened
$echo_present
$silent_28
$nothing_heard
$no_address
rate: the radio speaks at 9600 baud: set it to 1200
$clean_bus
EOF
stop_radio

# ... and when it broadcasts, its bytes come garbled by the wrong rate.
start_radio --baud 4800 --unsolicited 0.2
expect "other rate, broadcasting" 1 <<EOF
$opened
$echo_present
$silent_28
$nothing_heard
$no_address
noise: bytes that form no CI-V frame (a wrong rate or a bad line)
rate: the radio speaks at 4800 baud: set it to 1200
$clean_bus
EOF
stop_radio

# Jam codes in place of answers.
start_radio --jam
expect "jam codes" 1 <<EOF
$opened
$echo_present
$silent_28
$nothing_heard
$no_address
noise: bytes that form no CI-V frame (a wrong rate or a bad line)
$no_rate
bus: jam codes (FC) heard: a station saw a collision
EOF
stop_radio

# Another controller asking the same radio.
start_radio --second-controller E0
expect "second controller" 0 <<EOF
$opened
$echo_present
~radio at 28h: 14250.5 KHz USB, round trip [0-9]+ ms
bus: a second controller at E0h talks to 28h
EOF
stop_radio

# Bad arguments end at once with status 2, their message and one usage line; --help prints the
# whole usage.
for args in "COM3" "ttyUSB0" "COM1 COM2" "--bogus"; do
  # shellcheck disable=SC2086
  (cd "$work" && timeout 5 "$check" $args >"$work/out" 2>"$work/err")
  status=$?
  [[ $status -eq 2 ]] || fail "orvex-linkcheck $args: status $status, wanted 2"
  [[ $(wc -l <"$work/err") -eq 2 ]] && grep -q '^usage: orvex-linkcheck \[--monitor\] \[PORT\] |' "$work/err" ||
    fail "orvex-linkcheck $args: not a message and one usage line: $(cat "$work/err")"
  [[ ! -s "$work/out" ]] || fail "orvex-linkcheck $args: wrote to stdout"
done
timeout 5 "$check" --help >"$work/out" 2>&1
status=$?
[[ $status -eq 0 ]] && grep -q '^usage: orvex-linkcheck \[PORT\]$' "$work/out" ||
  fail "--help: status $status: $(head -1 "$work/out")"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "linkcheck: all checks passed"
