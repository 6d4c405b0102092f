#!/usr/bin/env bash
# Faults of the line, the radio's port, the disk and the process, on the program itself in tmux
# against the simulated radio. Each case says what the operator sees, checks that nothing is lost
# and that the program is still usable afterwards (a command reaches the radio, the panel shows
# what the radio holds, E Y ends with status 0 and the terminal as it was).
# Usage: faults.sh BUILD_DIR SOURCE_DIR
# A short selection runs by default; FAULTS_LONG=1 runs every case (a few minutes), FAULTS_ONLY
# (a pattern) only the cases whose name matches it.
set -u
shopt -s extglob

e2e_name=faults
. "$(dirname "$0")/lib/program_run.sh"
. "$(dirname "$0")/lib/faults.sh"

long=${FAULTS_LONG:-0}
only=${FAULTS_ONLY:-}
# The small file systems of the disk-full cases go once no program has its folder there any more,
# before the scratch folder is removed.
mounts=()
unmount_all() {
  local m pid i
  tmx kill-server >/dev/null 2>&1
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for m in "${mounts[@]}"; do
    for ((i = 0; i < 30; i++)); do
      umount "$m" 2>/dev/null && break
      sleep 0.1
    done
  done
}
trap 'unmount_all; cleanup' EXIT

# end_started: every process the suite started is ended, and none may outlive it: a recorded one
# that does not end, or a simulated radio of this run's folder that was never recorded (started
# where the suite's lists do not see it), is a failure; either is then killed by its id.
end_started() {
  local pid i started=() left=()
  [ -f "$work/started.pids" ] && mapfile -t started <"$work/started.pids"
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for ((i = 0; i < 50; i++)); do
    left=()
    for pid in "${started[@]}"; do kill -0 "$pid" 2>/dev/null && left+=("$pid"); done
    [ ${#left[@]} -eq 0 ] && break
    sleep 0.1
  done
  [ ${#left[@]} -eq 0 ] || fail "still running at the end of the suite: processes ${left[*]}"
  local unrecorded
  unrecorded=$(pgrep -f -- "--link $work/") || true
  [ -z "$unrecorded" ] ||
    fail "simulated radios the suite did not record: processes $(echo $unrecorded)"
  for pid in "${left[@]}" $unrecorded; do kill -KILL "$pid" 2>/dev/null; done
}

# run_case NAME short|long: run the function case_NAME when the selection holds it, and report
# how it went and how long it took.
run_case() {
  local name=$1 kind=$2 before=$failures t0
  if [ -n "$only" ]; then
    [[ $name == $only ]] || return 0
  elif [ "$kind" = long ] && [ "$long" != 1 ]; then
    return 0
  fi
  t0=$(date +%s.%N)
  "case_$name"
  tmx kill-session -t "$case_name" 2>/dev/null
  local took
  took=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  if [ "$failures" -eq "$before" ]; then
    echo "case $name: ok (${took} s)"
  else
    echo "case $name: FAILED (${took} s)"
  fi
}

# fresh NAME [simulator options...]: a folder with the shipped files and a radio behind COM1;
# line_before holds the modes of the radio's port before the program has touched it.
fresh() {
  local name=$1
  shift
  make_folder "$work/$name"
  plug "$name" "$@"
  line_before=$(line_modes "$work/$name.port")
}

# ---- clients of the shared radio

# A client of the network server that misbehaves (bad_clients.py MODE) while the operator tunes
# with F: the key, the frame and the panel are as without it, the client is dealt with (RESULT),
# and a well-behaved client is served afterwards.
net_case() {
  local name=$1 mode=$2 result=$3 port=$((20000 + ($$ + ${#name} * 7919) % 20000))
  fresh "$name"
  start_program "$name" "$work/$name" --listen "$port"
  wait_for "PRESS ANY KEY TO CONTINUE" || { fail "$name: no title screen"; return; }
  keys x
  wait_for_at 25 1 " VFO FREQ->" || { fail "$name: no main screen"; return; }
  python3 "$source_dir/tests/e2e/lib/bad_clients.py" "$port" "$mode" >"$work/$name.client" 2>&1 &
  local client=$!
  sleep 0.3
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "$name: F shows no prompt beside the client"
  type_line 7040
  wait_state "$name" "vfo A 7040000 " || fail "$name: F 7040 does not reach the radio"
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "$name: the panel does not show 7040 kHz"
  wait "$client"
  grep -qx "$result" "$work/$name.client" || fail "$name: the client: $(head -3 "$work/$name.client")"
  python3 "$source_dir/tests/e2e/lib/bad_clients.py" "$port" read >"$work/$name.after" 2>&1
  grep -qx "after: 7040000" "$work/$name.after" ||
    fail "$name: no answer to a fresh client afterwards: $(tail -2 "$work/$name.after")"
  if pane | grep -qF "ERROR #"; then fail "$name: a network client shows an error"; fi
  end_run "$work/$name" "$name"
}
case_net_random() { net_case net_random random "cut off"; }
case_net_connects() { net_case net_connects connects "connects done"; }
case_net_unread() { net_case net_unread unread "cut off"; }

# ---- the line

# A silent radio: the panel shows VFO FREQ-> NONE and MODE-> NONE; F still sets the radio.
case_silent() {
  fresh silent --silent
  to_main silent || return
  expect_at 25 1 " VFO FREQ-> NONE "
  expect_at 25 45 " MODE->  NONE"
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "silent radio: F shows no prompt"
  type_line 7040
  wait_state silent "vfo A 7040000 " || fail "silent radio: F 7040 does not reach the radio"
  wait_for_at 25 1 " VFO FREQ-> NONE " || fail "silent radio: the panel shows a frequency"
  end_run "$work/silent" "silent radio"
}

# Replies later than the reply wait: the panel shows NONE for both, and still does once the late
# replies have landed (they are never taken as a reply); F still sets the radio.
case_late() {
  fresh late --late 0.5
  to_main late || return
  expect_at 25 1 " VFO FREQ-> NONE "
  expect_at 25 45 " MODE->  NONE"
  # The start's late replies land before F: inside F's status request they would be its replies.
  sleep 1
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "late replies: F shows no prompt"
  type_line 7040
  wait_state late "vfo A 7040000 " || fail "late replies: F 7040 does not reach the radio"
  # The request after F is answered half a second late, in the main loop's time.
  wait_frames late "FE FE 28 02 04 FD" 2 || fail "late replies: no status request after F"
  sleep 1.5
  expect_at 25 1 " VFO FREQ-> NONE "
  expect_at 25 45 " MODE->  NONE"
  [ -z "$(row 20 | tr -d ' ')" ] || fail "late replies: the window shows '$(row 20)'"
  keys R
  wait_frames late "FE FE 28 02 04 FD" 3 || fail "late replies: R does not reach the radio"
  sleep 1.5
  expect_at 25 1 " VFO FREQ-> NONE "
  end_run "$work/late" "late replies"
}

# The panel shows the radio's whole frequency and mode at start and after F 7040, however its
# replies come. (A mode text is blank while its handler waits, so both items are waited for.)
replies_read_whole() {
  local name=$1
  to_main "$name" || return
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "$name: no 14250.5 kHz at start: $(row 25)"
  wait_for_at 25 45 " MODE-> USB " || fail "$name: no USB at start: $(row 25)"
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "$name: F shows no prompt"
  type_line 7040
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "$name: the panel does not show 7040 kHz: $(row 25)"
  wait_for_at 25 45 " MODE-> USB " || fail "$name: no USB after F: $(row 25)"
  end_run "$work/$name" "$name"
}

# Every reply comes in two reads with a pause between.
case_split() {
  fresh split --split 0.03
  replies_read_whole split
}

# Replies handed over as a USB adapter does, one byte of each held back 20 ms with the ones
# behind it, and timed (--late) so that the handler's 0.2 s wait ends 20 ms after the byte ahead of
# the held one came: the end byte (9 of a frequency reply), a data byte (6), the third header byte
# (2).
usb_case() {
  fresh "$1" --late "$3" --hold "$2,0.02"
  replies_read_whole "$1"
}
case_usb_end() { usb_case usb_end 9 0.053; }
case_usb_data() { usb_case usb_data 6 0.078; }
case_usb_header() { usb_case usb_header 2 0.112; }

# Every set is followed by a status request whose reopening of the port may cut the set's echo:
# the trace names what comes of it after the reopen as ours, never as a fragment from the radio,
# and the link check's decoding of the trace counts no fragment.
case_echo_cut() {
  fresh echo_cut
  program_args="--trace $work/echo_cut/bus.txt" to_main echo_cut || return
  local khz
  for khz in 7040 7050 7060 7070; do
    keys F
    wait_for_at 20 1 "FREQUENCY (KHz)? " || { fail "echo cut: F shows no prompt"; return; }
    type_line "$khz"
    wait_for_at 25 1 " VFO FREQ-> $khz KHz" || fail "echo cut: the panel does not show $khz kHz"
  done
  end_run "$work/echo_cut" "echo cut"
  if grep -q "from radio  .*fragment" "$work/echo_cut/bus.txt"; then
    fail "echo cut: a fragment from the radio: $(grep "from radio  .*fragment" "$work/echo_cut/bus.txt")"
  fi
  "$build_dir/orvex-linkcheck" --decode "$work/echo_cut/bus.txt" >"$work/echo_cut.decoded" 2>&1
  grep -qx "fragments: 0" "$work/echo_cut.decoded" ||
    fail "echo cut: --decode counts fragments: $(cat "$work/echo_cut.decoded")"
}

# 1 MB of random bytes on the line while the main screen idles: nothing shows, no error; F 7040
# afterwards reaches the radio and the panel reads it back.
case_noise() {
  fresh noise --noise 1048576
  to_main noise || return
  kill -ALRM "$sim_pid"
  local i
  for ((i = 0; i < 300; i++)); do
    grep -q "noise sent, 1048576 bytes" "$work/sim.out" && break
    sleep 0.1
  done
  grep -q "noise sent, 1048576 bytes" "$work/sim.out" || fail "noise: the 1 MB did not all go out in 30 s"
  if pane | grep -qF "ERROR #"; then fail "noise on an idle line shows an error"; fi
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "noise: F shows no prompt"
  type_line 7040
  wait_state noise "vfo A 7040000 " || fail "noise: F 7040 does not reach the radio"
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "noise: the panel does not show 7040 kHz"
  end_run "$work/noise" "noise"
}

# 1 MB of random bytes on the line while R waits for the replies: the receive buffer overflows and
# the operator sees ERROR # 69 over HIT ENTER TO RESUME. Bytes that keep coming while the prompt
# shows overflow the buffer once more, so the first Enter after the noise may meet that overflow's
# prompt; it is ERROR # 69 again, and there is no third. After the last Enter the panel shows no
# frequency (the reply was lost in the noise), and the next R reads the radio again.
case_noise_r() {
  fresh noise_r --noise 1048576
  to_main noise_r || return
  kill -ALRM "$sim_pid"
  keys R
  wait_for "HIT ENTER TO RESUME? " || { fail "noise during R: no error prompt"; return; }
  expect_at 19 1 "ERROR #  69 "
  local i
  for ((i = 0; i < 300; i++)); do
    grep -q "noise sent, 1048576 bytes" "$work/sim.out" && break
    sleep 0.1
  done
  sleep 0.5
  keys Enter
  sleep 0.5
  if pane | grep -qF "HIT ENTER TO RESUME"; then
    expect_at 19 1 "ERROR #  69 "
    keys Enter
    sleep 0.5
    if pane | grep -qF "HIT ENTER TO RESUME"; then
      fail "noise during R: a third error prompt after the noise had ended"
      return
    fi
  fi
  wait_for_at 25 1 " VFO FREQ-> NONE " || fail "noise during R: the panel does not show NONE"
  main_again "noise during R" 14250.5
  end_run "$work/noise_r" "noise during R"
}

# The radio broadcasts every turn of its dial: the panel keeps what it read until R, which shows
# the dial's frequency; F 7040 still sets the radio.
case_unsolicited() {
  fresh unsolicited --unsolicited 0.4
  to_main unsolicited || return
  sleep 1.5
  # The panel follows the announced dial by itself...
  [[ $(row 25) =~ ^" VFO FREQ-> 1425"[1-9]".5 KHz" ]] ||
    fail "broadcasts: the panel does not follow the dial: '$(row 25)'"
  # ...and R reads it as ever.
  keys R
  sleep 0.5
  wait_for_at 25 1 " VFO FREQ-> 1425" || fail "broadcasts: no frequency after R"
  [[ $(row 25) =~ ^" VFO FREQ-> 1425"[1-9]".5 KHz" ]] ||
    fail "broadcasts: R does not show the turned dial: '$(row 25)'"
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "broadcasts: F shows no prompt"
  type_line 7040
  wait_state unsolicited "vfo A 70[4-9][0-9]000 " || fail "broadcasts: F 7040 does not reach the radio"
  end_run "$work/unsolicited" "broadcasts"
}

# No echo of the program's own bytes: the panel shows the radio's frequency and mode as usual.
case_no_echo() {
  fresh no_echo --no-echo
  to_main no_echo || return
  expect_at 25 1 " VFO FREQ-> 14250.5 KHz"
  expect_at 25 45 " MODE-> USB "
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "no echo: F shows no prompt"
  type_line 7040
  wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "no echo: the panel does not show 7040 kHz"
  end_run "$work/no_echo" "no echo"
}

# A radio at another address hears the frames but takes none: the panel shows NONE, before F and
# after its status request, and F goes out on the line.
case_address() {
  fresh address --address 5E
  to_main address || return
  expect_at 25 1 " VFO FREQ-> NONE "
  expect_at 25 45 " MODE->  NONE"
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "other address: F shows no prompt"
  type_line 7040
  wait_frames address "FE FE 28 02 05 00 00 04 07 FD \(not for us\)" 1 ||
    fail "other address: F 7040 does not go out on the line"
  wait_frames address "FE FE 28 02 04 FD \(not for us\)" 2 ||
    fail "other address: no status request after F"
  sleep 0.5
  expect_at 25 1 " VFO FREQ-> NONE "
  expect_at 25 45 " MODE->  NONE"
  grep -q "^vfo A 14250500 " "$work/address/radio.state" ||
    fail "other address: the radio took a frame not meant for it"
  end_run "$work/address" "other address"
}

# ---- the radio's port unplugged and plugged back

# expect_port_error WHAT: the error prompt for the lost port, ERROR # 68 above HIT ENTER TO
# RESUME, at the top of the window that stands at rows $1 and $1+1.
expect_port_error() {
  local top=$1 what=$2
  wait_for "HIT ENTER TO RESUME? " || { fail "$what: no error prompt with the port gone"; return 1; }
  expect_at "$top" 1 "ERROR #  68 "
  expect_at $((top + 1)) 1 "HIT ENTER TO RESUME? "
}

# The port goes while the main screen idles: nothing shows until R, which gives ERROR # 68; with
# the radio plugged back, Enter reads its status and R reaches it.
case_unplug_idle() {
  fresh unplug_idle
  to_main unplug_idle || return
  unplug
  check_idle "$program_pid" 1 "idle with the port gone"
  keys R
  expect_port_error 19 "port gone, R" || return
  plug unplug_idle --freq 7050000
  keys Enter
  wait_for_at 25 1 " VFO FREQ-> 7050 KHz" || fail "plugged back: Enter does not read the new radio"
  main_again "plugged back" 7050
  end_run "$work/unplug_idle" "plugged back"
}

# The port goes while R waits for late replies: ERROR # 68; plugged back, Enter reads the status.
case_unplug_r() {
  fresh unplug_r --late 1.5
  to_main unplug_r || return
  keys R
  wait_for "** REQUESTING STATUS **" || fail "R shows no request"
  unplug
  expect_port_error 19 "port gone during R" || return
  plug unplug_r --freq 7050000
  keys Enter
  wait_for_at 25 1 " VFO FREQ-> 7050 KHz" || fail "port back after R: Enter does not read the new radio"
  main_again "port back after R" 7050
  end_run "$work/unplug_r" "port back after R"
}

# The port goes between two channels of L: the next channel's frames give ERROR # 68; plugged
# back, Enter lets L go on, and the channel after that is written into the new radio.
case_unplug_l() {
  fresh unplug_l
  to_main unplug_l || return
  keys L
  wait_for_at 22 1 "MEMORY #? " || fail "L shows no channel prompt"
  type_line 3
  type_line 7040
  wait_for "SELECTION-?" || fail "L shows no mode menu"
  keys C
  wait_state unplug_l "mem 3 7040000 CW" || fail "L: channel 3 not written"
  wait_for "NEXT MEMORY 4" || fail "L does not propose channel 4"
  unplug
  type_line 4
  type_line 7050
  wait_for "SELECTION-?" || fail "L shows no mode menu for channel 4"
  keys C
  expect_port_error 19 "port gone during L" || return
  plug unplug_l
  keys Enter
  wait_for "NEXT MEMORY 5" || fail "port back during L: L does not go on to channel 5"
  type_line 5
  type_line 7060
  wait_for "SELECTION-?" || fail "port back during L: no mode menu for channel 5"
  keys L
  wait_state unplug_l "mem 5 7060000 LSB" || fail "port back during L: channel 5 not in the new radio"
  wait_for "NEXT MEMORY 6" || fail "L does not propose channel 6"
  type_line 0
  main_again "port back during L" 7060
  end_run "$work/unplug_l" "port back during L"
}

dir_prompt="SELECTION, (E)DIT, (L)OAD A MEMORY, (B)LOCK LOAD MEMORIES, (S)CAN OR (Q)UIT? "

# The port goes during a block load from the directory screen: ERROR # 68 at the top of the
# screen; plugged back, Enter lets the load go on into the new radio, to its last channel.
case_unplug_block() {
  fresh unplug_block
  to_main unplug_block || return
  keys T
  wait_for_at 25 1 "$dir_prompt" || fail "T shows no directory prompt"
  type_line B
  type_line 1
  type_line 4
  type_line 5
  wait_for_at 25 1 "LOADING MEMORY #  6 " || fail "no progress line for channel 6"
  unplug
  expect_port_error 1 "port gone during B" || return
  plug unplug_block
  keys Enter
  wait_state unplug_block "mem 8 15000000 AM" || fail "port back during B: entry 4 not in channel 8 of the new radio"
  wait_for_at 25 1 "$dir_prompt" || fail "port back during B: no directory prompt after the load"
  grep -qx "channel 1" "$work/unplug_block/radio.state" || fail "port back during B: channel 1 not selected after the load"
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "port back during B: Q gives no main screen"
  main_again "port back during B" 15000
  end_run "$work/unplug_block" "port back during B"
}

# entry_hertz FILE: the frequencies of a directory file's entries in Hz, as one basic regular
# expression of alternatives.
entry_hertz() {
  tail -n +2 "$1" | tr -d '\r' | awk -F, '{ printf "%s%d", (NR > 1 ? "\\|" : "\\("), $2 * 1000 }
    END { printf "\\)" }'
}

# The port goes during a scan: ERROR # 68 at the top of the screen; plugged back, Enter lets the
# scan go on tuning the new radio, and X ends it.
case_unplug_scan() {
  fresh unplug_scan
  to_main unplug_scan || return
  keys T
  wait_for_at 25 1 "$dir_prompt" || fail "T shows no directory prompt"
  type_line S
  wait_for "[SPACE]-START/STOP;  X-EXIT" || fail "S shows no scan line"
  unplug
  expect_port_error 1 "port gone during the scan" || return
  plug unplug_scan --freq 1000000
  wait_state unplug_scan "vfo A 1000000 " || fail "the new radio does not start on 1000 kHz"
  keys Enter
  # The new radio starts on 1000 kHz, which no entry holds: it is tuned when it holds an entry's.
  wait_state unplug_scan "vfo A $(entry_hertz "$work/unplug_scan/ORVEX.DIR") " ||
    fail "port back during the scan: the scan does not tune the new radio"
  wait_for "[SPACE]-START/STOP;  X-EXIT" || fail "port back during the scan: no scan line"
  keys X
  wait_for_at 25 1 "$dir_prompt" || fail "X does not end the scan"
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "Q gives no main screen after the scan"
  end_run "$work/unplug_scan" "port back during the scan"
}

# ---- the port held by another program

# check_held WHAT: the program ends at start-up, stderr says Device unavailable and why.
check_held() {
  local name=$1 what=$2
  start_program "$name-2" "$work/$name-2"
  check_ended nonzero "$work/$name-2"
  grep -qF "Device unavailable" "$work/$name-2/err.txt" &&
    grep -qF "in use by another program" "$work/$name-2/err.txt" ||
    fail "$what: stderr does not say the port is in use: '$(cat "$work/$name-2/err.txt")'"
  tmx kill-session -t "$case_name" 2>/dev/null
}

# second_folder NAME: another folder whose COM1 is NAME's port.
second_folder() {
  make_folder "$work/$1-2"
  ln -s "$work/$1.port" "$work/$1-2/COM1"
}

# A second orvex on the same port: it ends at once with "Device unavailable" and "in use by
# another program"; the first goes on working.
case_held_orvex() {
  fresh held_orvex
  to_main held_orvex || return
  second_folder held_orvex
  check_held held_orvex "a second orvex"
  case_name=held_orvex
  main_again "after a second orvex" 14250.5
  end_run "$work/held_orvex" "after a second orvex"
}

# hold_port NAME flock|excl: a helper holds the port (sets helper_pid).
hold_port() {
  python3 - "$(readlink -f "$work/$1.port")" "$2" "$work/$1.held" <<'PY' &
import fcntl, os, signal, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
if sys.argv[2] == "flock":
    fcntl.flock(fd, fcntl.LOCK_EX)
else:
    fcntl.ioctl(fd, 0x540C)  # TIOCEXCL
    # Let go as a program does on its way out: the flag outlives a descriptor the simulator holds.
    signal.signal(signal.SIGTERM, lambda *_: (fcntl.ioctl(fd, 0x540D), sys.exit(0)))  # TIOCNXCL
open(sys.argv[3], "w").close()
time.sleep(600)
PY
  helper_pid=$!
  record_pid "$helper_pid"
  local i
  for ((i = 0; i < 50; i++)); do
    [ -e "$work/$1.held" ] && return 0
    sleep 0.1
  done
  fail "the helper did not take the port"
}

# A program that holds the port with flock, or with the exclusive mode alone: the program ends at
# start-up naming the cause; once the other lets go, the program runs.
held_case() {
  local name=$1 how=$2
  fresh "$name"
  second_folder "$name"
  hold_port "$name" "$how"
  check_held "$name" "port held by $how"
  kill "$helper_pid"
  wait "$helper_pid" 2>/dev/null
  to_main "$name" || return
  main_again "after the $how holder let go" 14250.5
  end_run "$work/$name" "after the $how holder let go"
}
case_held_flock() { held_case held_flock flock; }
case_held_excl() { held_case held_excl excl; }

# ---- a station folder that cannot be locked

# ORVEX.LCK that cannot be opened at all (a symbolic link, as a hostile or mistaken hand leaves
# it): the program says why on stderr before the screen is taken, and runs.
case_lock_unusable() {
  fresh lock_unusable
  ln -s /tmp/elsewhere "$work/lock_unusable/ORVEX.LCK"
  to_main lock_unusable || return
  main_again "with no station lock" 14250.5
  end_run "$work/lock_unusable" "with no station lock"
  [ "$(cat "$work/lock_unusable/err.txt")" = "orvex: ORVEX.LCK is a symbolic link; the lock is a file; running without the station folder's lock" ] ||
    fail "with no station lock, stderr reads: '$(cat "$work/lock_unusable/err.txt")'"
}

# ---- a port this user may not open

# denied_cause, denied_advice DEVICE: what the program says of a port it may not open, cause and fix.
denied_cause() { echo "COM1 ($1: Permission denied): Device unavailable"; }
denied_advice() { echo "$1: Permission denied; sudo adduser \$USER dialout, then log in again"; }

# As a user outside the group that owns the radio's port (nobody; the port root:dialout, 0660
# once the main screen is up): R gives ERROR # 68 with the cause and the fix on the last row,
# QUIT leaves with both on stderr, and so does the next start at once. With the port open to the
# user again the program runs.
case_port_denied() {
  if [ "$(id -u)" != 0 ] || ! getent group dialout >/dev/null || ! command -v setpriv >/dev/null; then
    echo "case port_denied: skipped (needs root, a dialout group and setpriv)"
    return
  fi
  local dir=$work/port_denied device program=$work/as_nobody
  printf '#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups "%s" "$@"\n' \
    "$build_dir/orvex" >"$program"
  chmod a+rx "$program" "$work"
  fresh port_denied
  chmod -R a+rwX "$dir"
  device=$(readlink -f "$work/port_denied.port")
  chown root:dialout "$device"
  chmod 0666 "$device"
  to_main port_denied || return
  chmod 0660 "$device"
  keys R
  expect_port_error 19 "port denied, R" || return
  expect_at 24 1 "$(denied_cause "$device")"
  expect_at 25 1 "$(denied_advice "$device")"
  keys Enter
  wait_for "type QUIT to leave the program" || { fail "no way out at the repeated prompt"; return; }
  expect_at 25 1 "$(denied_advice "$device")"
  type_line QUIT
  check_ended 1 "$dir"
  local want
  want=$(printf 'orvex: %s\norvex: %s' "$(denied_cause "$device")" "$(denied_advice "$device")")
  [ "$(cat "$dir/err.txt")" = "$want" ] || fail "QUIT: stderr is '$(cat "$dir/err.txt")'"
  tmx kill-session -t "$case_name" 2>/dev/null
  start_program port_denied "$dir"
  check_ended 1 "$dir"
  [ "$(cat "$dir/err.txt")" = "$want" ] || fail "the next start: stderr is '$(cat "$dir/err.txt")'"
  tmx kill-session -t "$case_name" 2>/dev/null
  chmod 0666 "$device"
  to_main port_denied || return
  main_again "the port open to the user again" 14250.5
  end_run "$dir" "the port open to the user again"
}

# ---- settings that name an absent port

# setup PORT1 PORT2: the setup dialog's answers with the given ports, colour, beeps, 3 s.
setup_ports() {
  keys O
  wait_for "COM PORT FOR CONTROLLER" || { fail "O shows no setup dialog"; return 1; }
  keys "$1"
  wait_for "COM PORT FOR DUMB TERMINAL" || { fail "no terminal port question"; return 1; }
  keys "$2"
  wait_for "(C)OLOR OR (M)ONOCHROME" || { fail "no monitor question"; return 1; }
  keys C
  wait_for "KEYBOARD BEEPS" || { fail "no beeps question"; return 1; }
  keys Y
  wait_for "SCAN DELAY (SECONDS)? " || { fail "no scan delay question"; return 1; }
  type_line 3
}

# O puts the controller on COM2, which is not there: the restart prompts ERROR # 68 and QUIT
# leaves. The next start ends at once, naming the port, the setting that names it and the way
# out; with ./COM2 linked the program starts on it.
case_absent_controller() {
  local dir=$work/absent_controller
  fresh absent_controller
  to_main absent_controller || return
  setup_ports 2 1 || return
  expect_port_error 1 "controller on an absent COM2" || return
  keys Enter
  wait_for "type QUIT to leave the program" || { fail "no way out at the repeated prompt"; return; }
  type_line QUIT
  check_ended 1 "$dir"
  tmx kill-session -t "$case_name" 2>/dev/null
  start_program absent_controller "$dir"
  check_ended 1 "$dir"
  grep -qxF "orvex: COM2 (./COM2 is not there): Device unavailable" "$dir/err.txt" &&
    grep -qxF "orvex: ORVEX.PIF names COM2 as the controller port: link ./COM2 to the radio's serial device, or change the first number of ORVEX.PIF" "$dir/err.txt" ||
    fail "the second start does not name the setting and the way out: '$(cat "$dir/err.txt")'"
  tmx kill-session -t "$case_name" 2>/dev/null
  ln -s "$work/absent_controller.port" "$dir/COM2"
  to_main absent_controller || return
  main_again "controller on the linked COM2" 14250.5
  end_run "$dir" "controller on the linked COM2"
}

# ---- terminal mode's port

# far_end NAME: a simulated device behind NAME's COM2 (far_pid), linked while the program runs.
far_end() {
  start_sim "$work/$1/COM2" --state "$work/$1/far.state" --log "$work/$1/far.log"
  far_pid=$sim_pid
}

# No COM2: B stops at ERROR # 68 and ESC gives the main screen back, with the radio on the
# channel. A COM2 linked after the start is then used by the next B.
case_terminal_absent() {
  fresh terminal_absent
  to_main terminal_absent || return
  keys B
  expect_port_error 19 "B with no COM2" || return
  keys Escape
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "ESC at the port's prompt: no main screen"
  if pane | grep -qF "HIT ENTER TO RESUME"; then fail "ESC at the port's prompt: the prompt stays"; fi
  main_again "after ESC at the port's prompt" 14250.5
  far_end terminal_absent
  keys B
  wait_for "<ESC> TO RETURN" || fail "B with COM2 linked after the start: no terminal mode"
  keys Escape
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "ESC from terminal mode: no main screen"
  main_again "after terminal mode on the new COM2" 14250.5
  end_run "$work/terminal_absent" "after terminal mode on the new COM2"
}

# Status checking off, the far end's device goes while terminal mode runs: the next key ends the
# mode and F 7040 reaches the radio.
case_terminal_gone() {
  fresh terminal_gone
  far_end terminal_gone
  to_main terminal_gone || return
  keys '#'
  wait_for "STATUS CHECKING DISABLED" || { fail "# shows no banner"; return; }
  keys B
  wait_for "<ESC> TO RETURN" || { fail "B shows no terminal mode"; return; }
  kill -TERM "$far_pid"
  wait "$far_pid" 2>/dev/null
  keys k
  wait_for_at 19 28 " STATUS CHECKING DISABLED " ||
    fail "the far end gone: terminal mode does not end"
  keys F
  wait_for_at 20 1 "FREQUENCY (KHz)? " || { fail "the far end gone: F shows no prompt"; return; }
  type_line 7040
  wait_state terminal_gone "vfo A 7040000 " || fail "the far end gone: F 7040 does not reach the radio"
  end_run "$work/terminal_gone" "after the far end went"
}

# 10000 characters pasted in terminal mode, then ESC: the main screen is back within three
# seconds, its clock running, and only what half a second of line time allows went out after it.
case_terminal_paste() {
  fresh terminal_paste
  far_end terminal_paste
  to_main terminal_paste || return
  keys B
  wait_for "<ESC> TO RETURN" || { fail "B shows no terminal mode"; return; }
  head -c 10000 /dev/zero | tr '\0' 'q' >"$work/paste.txt"
  tmx load-buffer "$work/paste.txt"
  tmx paste-buffer -t "$case_name"
  sleep 1
  local t0 t1 clock
  t0=$(date +%s.%N)
  keys Escape
  wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || { fail "ESC after a paste: no main screen"; return; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { exit !(b - a < 3) }' ||
    fail "ESC after a paste took $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') s"
  clock=$(row 19 | cut -c60-79)
  sleep 1.5
  [ "$(row 19 | cut -c60-79)" != "$clock" ] || fail "the clock stands still after the paste"
  main_again "after a paste" 14250.5
  end_run "$work/terminal_paste" "after a paste"
}

# ---- the data files' saves

# The directory as it is after entry 17 is added by edit_entry.
expected_dir() {
  printf ' 17 \r\n'
  tail -c +7 "$build_dir/data/ORVEX.DIR"
  printf 'TEST NET,7040.5,CW\r\n'
}

# T, E 17 TEST NET 7040.5 CW, Q: the save of ORVEX.DIR starts.
edit_and_quit() {
  keys T
  wait_for_at 25 1 "$dir_prompt" || { fail "T shows no directory prompt"; return 1; }
  type_line E
  wait_for_at 25 1 "DIRECTORY #? " || { fail "E shows no entry prompt"; return 1; }
  type_line 17
  type_line "TEST NET"
  type_line 7040.5
  wait_for_at 25 1 "MODE " || { fail "no mode prompt in the editor"; return 1; }
  keys c
  wait_for_at 25 1 "$dir_prompt" || { fail "the editor does not return to the prompt"; return 1; }
  type_line Q
}

# O, ports 1 and 2, colour, beeps, 3 s scan delay: the save of ORVEX.PIF starts.
setup_and_save() {
  keys O
  wait_for "COM PORT FOR CONTROLLER" || { fail "O shows no setup dialog"; return 1; }
  keys 1
  wait_for "COM PORT FOR DUMB TERMINAL" || { fail "no terminal port question"; return 1; }
  keys 2
  wait_for "(C)OLOR OR (M)ONOCHROME" || { fail "no monitor question"; return 1; }
  keys C
  wait_for "KEYBOARD BEEPS" || { fail "no beeps question"; return 1; }
  keys Y
  wait_for "SCAN DELAY (SECONDS)? " || { fail "no scan delay question"; return 1; }
  type_line 3
}
expected_pif() { printf ' 1 , 2 , 1 , 1 , 3 \r\n'; }

# in_folder DIR COMMAND: COMMAND run in DIR by this shell.
in_folder() {
  local here=$PWD
  cd "$1" && eval "$2"
  cd "$here" || exit 1
}

# save_case NAME FILE PROMPT TOP INJECT LIFT: the save of FILE meets a fault (INJECT, a shell
# command run in the case's folder); the operator sees PROMPT at row TOP, and the old file stays
# whole; LIFT puts things right, Enter saves the file byte for byte with no temporary left, and
# the program goes on.
save_case() {
  local name=$1 file=$2 prompt=$3 top=$4 inject=$5 lift=$6 dir=$work/$1
  [ -d "$dir" ] || make_folder "$dir"
  plug "$name"
  line_before=$(line_modes "$work/$name.port")
  cp "$dir/$file" "$work/$name.old"
  to_main "$name" || return
  # In this shell, not a subshell, so a helper it starts is known to the clean-up.
  in_folder "$dir" "$inject"
  if [ "$file" = ORVEX.DIR ]; then edit_and_quit || return; else setup_and_save || return; fi
  wait_for_at "$top" 1 "$prompt" || { fail "$name: the save shows no '$prompt' at row $top"; return; }
  [ "$(row "$top" | sed 's/ *$//')" = "$prompt" ] || fail "$name: the prompt is not exactly '$prompt': '$(row "$top")'"
  cmp -s "$work/$name.old" "$dir/$file" || fail "$name: the old $file changed while the fault stands"
  keys Enter
  wait_for_at "$top" 1 "$prompt" || fail "$name: the prompt does not come back while the fault stands"
  in_folder "$dir" "$lift"
  keys Enter
  if [ "$file" = ORVEX.DIR ]; then
    wait_for_at 25 1 " VFO FREQ->" || fail "$name: no main screen after the save"
    cmp "$dir/$file" <(expected_dir) || fail "$name: ORVEX.DIR is not the expected bytes"
  else
    wait_for "PRESS ANY KEY TO CONTINUE" || fail "$name: no restart after the settings were saved"
    cmp "$dir/$file" <(expected_pif) || fail "$name: ORVEX.PIF is not the expected bytes"
    keys x
    wait_for_at 25 1 " VFO FREQ->" || fail "$name: no main screen after the restart"
  fi
  local left
  left=$(cd "$dir" && ls | grep -E '\.tmp' | tr '\n' ' ')
  [ -z "$left" ] || fail "$name: temporary files left beside the file: $left"
  main_again "$name" 14250.5
  end_run "$dir" "$name"
}

# Write protected: the file has no write bit (as root too).
case_dir_protected() {
  save_case dir_protected ORVEX.DIR "Disk write protected. Change and press ENTER" 1 \
    "chmod 0444 ORVEX.DIR" "chmod 0644 ORVEX.DIR"
}
case_pif_protected() {
  save_case pif_protected ORVEX.PIF "Disk write protected. Change and press ENTER" 19 \
    "chmod 0444 ORVEX.PIF" "chmod 0644 ORVEX.PIF"
}

# Disk full: the folder is a small tmpfs, filled to the brim before the save.
tmpfs_folder() {
  mkdir -p "$work/$1"
  if ! mount -t tmpfs -o size=64k tmpfs "$work/$1" 2>/dev/null; then
    echo "case $1: no tmpfs can be mounted here (not root?); the file size limit case covers it"
    return 1
  fi
  mounts+=("$work/$1")
  make_folder "$work/$1"
}
fill="dd if=/dev/zero of=filler bs=1k count=100 2>/dev/null; true"
case_dir_full() {
  tmpfs_folder dir_full || return 0
  save_case dir_full ORVEX.DIR "Disk full. Replace and press ENTER" 1 "$fill" "rm filler"
}
case_pif_full() {
  tmpfs_folder pif_full || return 0
  save_case pif_full ORVEX.PIF "Disk full. Replace and press ENTER" 19 "$fill" "rm filler"
}

# Disk full by a file size limit (EFBIG), set on the running program as `ulimit -f` would and
# raised again with prlimit.
limit_case() {
  local name=$1 file=$2 top=$3
  save_case "$name" "$file" "Disk full. Replace and press ENTER" "$top" \
    'prlimit --pid $(cat orvex.pid) --fsize=10:' 'prlimit --pid $(cat orvex.pid) --fsize=unlimited:'
}
case_dir_limit() { limit_case dir_limit ORVEX.DIR 1; }
case_pif_limit() { limit_case pif_limit ORVEX.PIF 19; }

# Not ready: another program is saving the same file (it holds the lock of its temporary).
case_dir_busy() {
  save_case dir_busy ORVEX.DIR "Disk not ready. Fix and press ENTER" 1 \
    "hold_lock ORVEX.DIR.tmp" "let_go ORVEX.DIR.tmp"
}
case_pif_busy() {
  save_case pif_busy ORVEX.PIF "Disk not ready. Fix and press ENTER" 19 \
    "hold_lock ORVEX.PIF.tmp" "let_go ORVEX.PIF.tmp"
}

# ---- saves killed at random: the real file code, in the unit test run long

case_save_kills() {
  case_name=save_kills
  ORVEX_SAVE_KILLS=1000 "$build_dir/linux_tests" \
    --gtest_filter='DiskFilesTest.KillDuringASaveLeavesOldOrNewAndAtMostOneTemporary' \
    >"$work/save_kills.out" 2>&1 || fail "1000 killed saves: $(tail -20 "$work/save_kills.out")"
  # Kills between saves test nothing; most must land inside one.
  local inside
  inside=$(sed -n 's/^\([0-9]*\) of 1000 kills landed inside a save$/\1/p' "$work/save_kills.out")
  echo "$inside of 1000 kills landed inside a save"
  [ -n "$inside" ] && [ "$inside" -ge 400 ] ||
    fail "1000 killed saves: only '${inside}' kills landed inside a save, under 40%"
}

# ---- termination signals on every screen

# Each reaches a screen from a fresh start and waits until it shows.
screen_title() { start_program "$case_name" "$work/$case_name"; wait_for "PRESS ANY KEY TO CONTINUE"; }
screen_main() { to_main "$case_name"; }
screen_prompt() { to_main "$case_name" && keys "$1" && wait_for "$2"; }
screen_F() { screen_prompt F "FREQUENCY (KHz)? "; }
screen_M() { screen_prompt M "SELECTION-?"; }
screen_S() { screen_prompt S "MEMORY CHANNEL? "; }
screen_L() { screen_prompt L "MEMORY #? "; }
screen_V() { screen_prompt V " VFO-(A)  OR  VFO-(B)"; }
screen_E() { screen_prompt E "ARE YOU SURE (Y/N) ?"; }
screen_directory() { screen_prompt T "$dir_prompt"; }
screen_editor() { screen_directory && type_line E && wait_for "DIRECTORY #? "; }
screen_scan() { screen_directory && type_line S && wait_for "[SPACE]-START/STOP;  X-EXIT"; }
screen_setup() { screen_prompt O "COM PORT FOR CONTROLLER"; }
screen_terminal() {
  start_sim "$work/$case_name/COM2"
  far_end_before=$(line_modes "$work/$case_name/COM2")
  screen_prompt B "<ESC> TO RETURN"
}
# With no COM2, B stops at the error prompt of the missing port.
screen_error() { screen_prompt B "HIT ENTER TO RESUME? "; }

# signal_case SIGNAL SCREEN: the program, sent SIGNAL on SCREEN, ends of that signal with the
# terminal's and the serial line's modes as before, the cursor shown and the port free, so that a
# second run opens it.
signal_case() {
  local sig=$1 screen=$2 name=sig_$1_$2
  case_name=$name
  far_end_before=
  fresh "$name"
  "screen_$screen" || { fail "SIG$sig on the $screen screen: the screen did not show"; return; }
  kill -s "$sig" "$program_pid"
  check_ended $((128 + $(kill -l "$sig"))) "$work/$name"
  check_terminal_restored "$work/$name" "SIG$sig on the $screen screen"
  check_line_restored "$work/$name.port" "SIG$sig on the $screen screen"
  if [ -n "$far_end_before" ]; then
    line_before=$far_end_before check_line_restored "$work/$name/COM2" "SIG$sig in terminal mode, COM2"
  fi
  tmx kill-session -t "$name"
  start_program "$name" "$work/$name"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "SIG$sig on the $screen screen: a second run does not open the port: $(cat "$work/$name/err.txt")"
  kill -TERM "$program_pid"
  check_ended $((128 + 15)) "$work/$name"
}

screens="title main F M S L V E directory editor scan setup terminal error"
for sig in INT TERM HUP QUIT; do
  for screen in $screens; do
    eval "case_sig_${sig}_$screen() { signal_case $sig $screen; }"
  done
done

# ---- hand-edited data files, and keys typed ahead

# dir_folder NAME: a fresh folder (radio behind COM1) whose ORVEX.DIR is standard input, a copy
# of it kept as NAME.old.
dir_folder() {
  fresh "$1"
  cat >"$work/$1/ORVEX.DIR"
  cp "$work/$1/ORVEX.DIR" "$work/$1.old"
}

# at_directory: T from the main screen, up to the directory prompt.
at_directory() {
  keys T
  wait_for_at 25 1 "$dir_prompt" || { fail "$case_name: T shows no directory prompt"; return 1; }
}

# add_entry N NAME KHZ MODEKEY: E with these answers; back at the directory prompt.
add_entry() {
  type_line E
  wait_for_at 25 1 "DIRECTORY #? " || { fail "$case_name: E shows no entry prompt"; return 1; }
  type_line "$1"
  wait_for_at 25 1 "NAME OF ENTRY? " || { fail "$case_name: no name question"; return 1; }
  type_line "$2"
  wait_for_at 25 1 "FREQUENCY (KHz)? " || { fail "$case_name: no frequency question"; return 1; }
  type_line "$3"
  wait_for_at 25 1 "MODE " || { fail "$case_name: no mode question"; return 1; }
  keys "$4"
  wait_for_at 25 1 "$dir_prompt" || { fail "$case_name: the editor does not return"; return 1; }
}

# A directory with LF line ends (any Linux editor's) loads entry by entry and tunes; the save
# after an edit writes CR LF, and keeps no copy, as everything was read.
case_dir_lf() {
  local dir=$work/dir_lf
  dir_folder dir_lf < <(printf '3\nLF ONE,7030,CW\nLF TWO,14074,USB\nLF THREE,3573,USB\n')
  to_main dir_lf || return
  at_directory || return
  wait_for_at 3 1 " 1 LF ONE " || fail "LF file: entry 1 is not 'LF ONE': $(row 3)"
  wait_for_at 4 1 " 2 LF TWO " || fail "LF file: entry 2 is not 'LF TWO': $(row 4)"
  wait_for_at 5 1 " 3 LF THREE " || fail "LF file: entry 3 is not 'LF THREE': $(row 5)"
  type_line 2
  wait_state dir_lf "vfo A 14074000 " || fail "LF file: entry 2 does not tune 14074 kHz"
  add_entry 4 "CR LF" 7040 c || return
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || { fail "LF file: no main screen after Q"; return; }
  cmp "$dir/ORVEX.DIR" <(printf ' 4 \r\nLF ONE,7030,CW\r\nLF TWO,14074,USB\r\nLF THREE,3573,USB\r\nCR LF,7040,CW\r\n') ||
    fail "LF file: the save is not the four entries with CR LF"
  [ ! -e "$dir/ORVEX.DIR.bak" ] || fail "LF file: a copy was kept though the whole file was read"
  end_run "$dir" dir_lf
}

# A quoted name goes back in quotes; the line after the count-th entry, which the save drops, is
# kept in ORVEX.DIR.bak, and row 25 says so.
case_dir_unread() {
  local dir=$work/dir_unread
  dir_folder dir_unread < <(printf ' 2 \r\n"SMITH, JOHN",7040,CW\r\nB,3950,LSB\r\nAFTER THE COUNT,1830,AM\r\n')
  to_main dir_unread || return
  at_directory || return
  add_entry 3 NEW 1840 l || return
  type_line Q
  wait_for_at 25 1 "THE OLD ORVEX.DIR IS KEPT AS ORVEX.DIR.bak" ||
    fail "unread lines: row 25 does not say the old file is kept: $(row 25)"
  wait_for_at 25 1 " VFO FREQ->" || { fail "unread lines: no main screen after Q"; return; }
  cmp "$dir/ORVEX.DIR" <(printf ' 3 \r\n"SMITH, JOHN",7040,CW\r\nB,3950,LSB\r\nNEW,1840,LSB\r\n') ||
    fail "unread lines: the save is not the three entries, the name in quotes"
  cmp "$dir/ORVEX.DIR.bak" "$work/dir_unread.old" || fail "unread lines: ORVEX.DIR.bak is not the old file"
  at_directory || return
  type_line 1
  wait_state dir_unread "vfo A 7040000 " || fail "unread lines: entry 1 does not tune 7040 kHz after the save"
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "unread lines: no main screen after the second Q"
  end_run "$dir" dir_unread
}

# An ESC typed straight after the Enter of B's last question halts the run before entry 1: the
# only frame sent is the select of channel 1.
case_esc_ahead() {
  fresh esc_ahead
  to_main esc_ahead || return
  at_directory || return
  type_line B
  wait_for_at 25 1 "BEGINNING SELECTION # TO LOAD? " || { fail "ESC ahead: B asks no beginning"; return; }
  type_line 1
  wait_for_at 25 1 "ENDING SELECTION # TO LOAD? " || { fail "ESC ahead: no ending question"; return; }
  type_line 3
  wait_for_at 25 1 "MEMORY # TO BEGIN LOADING? " || { fail "ESC ahead: no channel question"; return; }
  tmx send-keys -t esc_ahead -l 5
  keys Enter Escape
  wait_frames esc_ahead "FE FE 28 02 08 01 FD" 1 || fail "ESC ahead: no select of channel 1"
  wait_for_at 25 1 "$dir_prompt" || fail "ESC ahead: no directory prompt after the halt"
  [ "$(frames_heard esc_ahead "FE FE 28 02 08 05 FD")" = 0 ] || fail "ESC ahead: channel 5 was selected"
  [ "$(frames_heard esc_ahead "FE FE 28 02 09 FD")" = 0 ] || fail "ESC ahead: an entry was written"
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "ESC ahead: no main screen after Q"
  end_run "$work/esc_ahead" esc_ahead
}

# ESC at a question of E or L leaves it: nothing saved, nothing sent.
case_esc_leaves() {
  local dir=$work/esc_leaves
  fresh esc_leaves
  cp "$dir/ORVEX.DIR" "$work/esc_leaves.old"
  to_main esc_leaves || return
  at_directory || return
  type_line E
  wait_for_at 25 1 "DIRECTORY #? " || { fail "ESC leaves: E shows no entry prompt"; return; }
  type_line 17
  wait_for_at 25 1 "NAME OF ENTRY? " || { fail "ESC leaves: no name question"; return; }
  tmx send-keys -t esc_leaves -l "HALF A NAME"
  keys Escape
  wait_for_at 25 1 "$dir_prompt" || { fail "ESC leaves: ESC does not leave E"; return; }
  type_line L
  wait_for_at 25 1 "ENTER DIRECTORY SELECTION #? " || { fail "ESC leaves: L asks no entry"; return; }
  type_line 1
  wait_for_at 25 1 "MEMORY TO LOAD? " || { fail "ESC leaves: no channel question"; return; }
  keys Escape
  wait_for_at 25 1 "$dir_prompt" || { fail "ESC leaves: ESC does not leave L"; return; }
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "ESC leaves: no main screen after Q"
  cmp -s "$dir/ORVEX.DIR" "$work/esc_leaves.old" || fail "ESC leaves: ORVEX.DIR changed"
  [ "$(grep -cE ' 28 02 0[5689] ' "$dir/frames.log")" = 0 ] || fail "ESC leaves: frames were sent to the radio"
  end_run "$dir" esc_leaves
}

# A scan delay of 1e-9 seconds (hand-edited) still stops on X.
case_scan_tiny() {
  local dir=$work/scan_tiny
  fresh scan_tiny
  printf ' 1 , 2 , 1 , 1 , 1E-09 \r\n' >"$dir/ORVEX.PIF"
  to_main scan_tiny || return
  at_directory || return
  type_line S
  wait_for "[SPACE]-START/STOP;  X-EXIT" || { fail "tiny delay: S shows no scan"; return; }
  sleep 0.5
  keys X
  wait_for_at 25 1 "$dir_prompt" || { fail "tiny delay: X does not stop the scan"; return; }
  type_line Q
  wait_for_at 25 1 " VFO FREQ->" || fail "tiny delay: no main screen after Q"
  end_run "$dir" scan_tiny
}

# A 17 MB ORVEX.DIR is refused before the title screen, with a message naming it.
case_dir_huge() {
  local dir=$work/dir_huge
  fresh dir_huge
  truncate -s 17M "$dir/ORVEX.DIR"
  start_program dir_huge "$dir"
  check_ended 1 "$dir"
  grep -q "ORVEX.DIR.*16 MB" "$dir/err.txt" || fail "huge file: the message does not name it: $(cat "$dir/err.txt")"
}

# The short selection runs in the ordinary test run; the rest with FAULTS_LONG=1.
run_case silent short
run_case net_random short
run_case net_connects short
run_case net_unread short
run_case late long
run_case split long
run_case usb_end short
run_case usb_data long
run_case usb_header long
run_case echo_cut short
run_case noise short
run_case noise_r long
run_case unsolicited long
run_case no_echo long
run_case address long
run_case unplug_idle short
run_case unplug_r long
run_case unplug_l long
run_case unplug_block short
run_case unplug_scan long
run_case held_orvex short
run_case held_flock long
run_case held_excl long
run_case lock_unusable short
run_case absent_controller short
run_case port_denied short
run_case terminal_absent short
run_case terminal_gone long
run_case terminal_paste long
run_case dir_protected short
run_case pif_protected long
run_case dir_full long
run_case pif_full short
run_case dir_limit long
run_case pif_limit long
run_case dir_busy long
run_case pif_busy long
run_case save_kills long
run_case dir_lf short
run_case dir_unread long
run_case esc_ahead short
run_case esc_leaves long
run_case scan_tiny long
run_case dir_huge long
for sig in INT TERM HUP QUIT; do
  for screen in $screens; do
    case "$sig $screen" in
      "TERM main" | "HUP directory" | "QUIT terminal" | "INT error") run_case "sig_${sig}_$screen" short ;;
      *) run_case "sig_${sig}_$screen" long ;;
    esac
  done
done

end_started
if [ "$failures" -ne 0 ]; then
  echo "faults: $failures failure(s)"
  exit 1
fi
echo "faults: ok"
