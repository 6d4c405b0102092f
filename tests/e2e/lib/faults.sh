# Shared by the end-to-end fault scripts, on top of program_run.sh: the radio's port behind a link
# that can be unplugged and plugged back, the serial line's and the terminal's modes before and
# after a run, whether the port is free again, and the way to the main screen.
#
# Layout of a case: folder $work/NAME holds the program's files; its COM1 links to
# $work/NAME.port, the simulator's own link, so stopping the simulator leaves COM1 dangling (an
# adapter pulled out) and a new simulator at the same link plugs it back.

# plug NAME [options...]: a simulator (sim_pid) behind NAME's COM1.
plug() {
  local name=$1
  shift
  start_sim "$work/$name.port" --state "$work/$name/radio.state" --log "$work/$name/frames.log" "$@"
  ln -sfn "$work/$name.port" "$work/$name/COM1"
}

# unplug: the simulator stops; its pseudo-terminal closes and its link goes.
unplug() {
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
}

# The serial line's modes as `stty -g` gives them, read on the port's own device.
line_modes() { stty -g -F "$(readlink -f "$1")" 2>&1; }

# Whether nobody holds the port at $1: no flock on it and no exclusive mode (TIOCGEXCL), as a
# second run of the program would find it.
port_free() {
  python3 - "$(readlink -f "$1")" <<'PY'
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
try:
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.exit("locked by flock")
TIOCGEXCL = 0x80045440
if struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0\0\0\0"))[0]:
    sys.exit("in exclusive mode")
PY
}

# frames_heard NAME HEX: how many times NAME's radio heard the frame HEX ("FE FE 28 02 03 FD").
frames_heard() { grep -cE "^[0-9.]+ $2\$" "$work/$1/frames.log" 2>/dev/null; }

# wait_frames NAME HEX COUNT: wait up to 10 s until the radio has heard the frame COUNT times.
wait_frames() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(frames_heard "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

# wait_state NAME LINE: wait up to 10 s until NAME's radio state holds a line beginning LINE.
wait_state() {
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q "^$2" "$work/$1/radio.state" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# to_main NAME: start the program in NAME's folder (case NAME) and go past the title screen to a
# main screen that shows the radio's frequency.
to_main() {
  start_program "$1" "$work/$1"
  wait_for "PRESS ANY KEY TO CONTINUE" || { fail "no title screen"; return 1; }
  keys x
  wait_for_at 25 1 " VFO FREQ->" || { fail "no main screen after the title"; return 1; }
}

# keys KEY...: tmux key names to the case's pane; type TEXT: literal text and Enter.
keys() { tmx send-keys -t "$case_name" "$@"; }
type_line() {
  tmx send-keys -t "$case_name" -l "$1"
  tmx send-keys -t "$case_name" Enter
}

# check_line_restored LINK WHAT: the serial line is in the modes it had before the run, and free.
check_line_restored() {
  local after why
  after=$(line_modes "$1")
  [ "$after" = "$line_before" ] ||
    fail "$2: the serial line's modes are not put back: before $line_before, after $after"
  why=$(port_free "$1" 2>&1) || fail "$2: the port is still held after the run ($why)"
}

# check_terminal_restored DIR WHAT: `stty -g` of the terminal after the run is what it was before.
check_terminal_restored() {
  local before after
  before=$(cat "$1/stty.before" 2>/dev/null)
  after=$(cat "$1/stty.after" 2>/dev/null)
  [ -n "$before" ] && [ "$before" = "$after" ] ||
    fail "$2: the terminal's modes are not put back: before '$before', after '$after'"
}

# main_again WHAT: the operator carries on: R reaches the radio and the panel shows its frequency.
main_again() {
  local name=$case_name before
  before=$(frames_heard "$name" "FE FE 28 02 03 FD")
  keys R
  wait_frames "$name" "FE FE 28 02 03 FD" $((before + 1)) ||
    fail "$1: R after it does not reach the radio"
  wait_for_at 25 1 " VFO FREQ-> $2 KHz" || fail "$1: the panel does not show the radio's $2 kHz"
}

# end_run DIR WHAT: E Y ends with status 0 and the terminal back as before.
end_run() {
  keys E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || { fail "$2: E does not ask the exit question"; return; }
  keys Y
  check_ended 0 "$1"
  check_terminal_restored "$1" "$2"
  tmx kill-session -t "$case_name" 2>/dev/null
}

# hold_lock FILE: a helper holds flock on FILE (made if missing), as a program saving it would,
# until SIGTERM; its process id goes to FILE.holder.
hold_lock() {
  python3 - "$1" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
with open(sys.argv[1] + ".holder", "w") as f:
    f.write(str(os.getpid()))
time.sleep(600)
PY
  record_pid $!
  local i
  for ((i = 0; i < 50; i++)); do
    [ -s "$1.holder" ] && return 0
    sleep 0.1
  done
  fail "the helper did not lock $1"
}
# let_go FILE: the helper of hold_lock ends.
let_go() {
  local pid
  pid=$(cat "$1.holder")
  rm -f "$1.holder"
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}
