#!/usr/bin/env bash
# Terminal mode on a real terminal (tmux): the simulated radio on COM1, a far end on COM2 (a
# pseudo-terminal driven from here). Typed text reaches the far end exactly, Ctrl+C goes there as
# a byte, the far end's reply shows in the window, bytes sent before the mode never show, the mode
# idles without spinning, and after ESC the radio is reached again.
# Usage: terminal.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=terminal
. "$(dirname "$0")/lib/program_run.sh"
case_name=terminal

# The far end: a pty linked at $1, every byte it hears appended to $2, whatever is written to the
# FIFO $3 sent. It keeps its own hold of the slave, so the program may close and reopen the port.
cat >"$work/farend.py" <<'PY'
import os, pty, select, sys, tty
link, log, fifo = sys.argv[1:4]
master, slave = pty.openpty()
tty.setraw(slave)
os.symlink(os.ttyname(slave), link)
feed = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
with open(log, "ab", buffering=0) as heard:
    while True:
        ready, _, _ = select.select([master, feed], [], [])
        if master in ready:
            heard.write(os.read(master, 4096))
        if feed in ready:
            os.write(master, os.read(feed, 4096))
PY

heard_hex() { od -An -tx1 "$work/farend.log" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
# Wait up to 5 s until the far end has heard exactly the bytes $1 (hex).
wait_heard() {
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(heard_hex)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
status_requests() { grep -cE '^[0-9.]+ FE FE 28 02 03 FD$' "$dir/frames.log"; }

dir=$work/terminal
make_folder "$dir"
start_sim "$dir/COM1" --log "$dir/frames.log"
mkfifo "$work/farend.in"
: >"$work/farend.log"
python3 "$work/farend.py" "$dir/COM2" "$work/farend.log" "$work/farend.in" 2>"$work/farend.err" &
sim_pids+=($!)
for ((i = 0; i < 50; i++)); do
  [ -L "$dir/COM2" ] && break
  sleep 0.1
done
[ -L "$dir/COM2" ] || { echo "FAIL: no far end at COM2: $(cat "$work/farend.err")"; exit 1; }

start_program terminal "$dir"
[ -n "$program_pid" ] || fail "no process id"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t terminal x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no frequency on row 25 after the title"

printf 'STALE' >"$work/farend.in"  # sent while the terminal port is closed
sleep 0.3
tmx send-keys -t terminal B
wait_for_at 20 1 "<ESC> TO RETURN" || fail "B did not show the notice on row 20"

tmx send-keys -t terminal -l "hello AT"
tmx send-keys -t terminal Enter
wait_heard "68 65 6c 6c 6f 20 41 54 0d" || fail "the far end heard '$(heard_hex)'"
expect_at 21 1 "hello AT "

printf 'PONG from far end\r' >"$work/farend.in"
wait_for_at 22 1 "PONG from far end" || fail "the far end's reply is not on row 22"
if pane | grep -qF STALE; then fail "bytes sent before the mode were shown"; fi

# Ctrl+C is a byte for the far end while the mode runs, not a signal to the program.
tmx send-keys -t terminal C-c
wait_heard "68 65 6c 6c 6f 20 41 54 0d 03" || fail "Ctrl+C: the far end heard '$(heard_hex)'"
sleep 0.3
kill -0 "$program_pid" 2>/dev/null || fail "Ctrl+C ended the program in terminal mode"

check_idle "$program_pid" 2 "idle in terminal mode"
check_image main.txt 18

# ESC hands the line back: the status request goes to the radio, and so does R after it.
before=$(status_requests)
tmx send-keys -t terminal Escape
for ((i = 0; i < 50; i++)); do
  [ "$(status_requests)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(status_requests)" -gt "$before" ] || fail "no status request after ESC"
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no panel after ESC"
if pane | grep -qF "<ESC> TO RETURN"; then fail "the notice stayed after ESC"; fi
after_esc=$(status_requests)
tmx send-keys -t terminal R
for ((i = 0; i < 50; i++)); do
  [ "$(status_requests)" -gt "$after_esc" ] && break
  sleep 0.1
done
[ "$(status_requests)" -gt "$after_esc" ] || fail "R did not reach the radio after terminal mode"
[ "$(heard_hex)" = "68 65 6c 6c 6f 20 41 54 0d 03" ] || fail "the far end heard more: '$(heard_hex)'"

tmx send-keys -t terminal e
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "e did not ask the exit question"
tmx send-keys -t terminal y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr after a normal exit: $(cat "$dir/err.txt")"

if [ "$failures" -ne 0 ]; then
  echo "terminal: $failures failure(s)"
  exit 1
fi
echo "terminal: ok"
