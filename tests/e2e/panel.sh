#!/usr/bin/env bash
# The front-panel commands on a real terminal (tmux) against the simulated radio: a frequency and
# a mode typed in, a memory channel selected and written, and the channel copied back to the VFO
# after the VFO was retuned. The radio's state file shows what it holds; the panel what the
# program read back.
# Usage: panel.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=panel
. "$(dirname "$0")/lib/program_run.sh"

state=$work/state.txt
# Wait up to 10 s until the radio's state file holds a line beginning with $1.
wait_state() {
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q "^$1" "$state" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
check_state() { wait_state "$1" || fail "the radio has no '$1': $(tr '\n' ';' <"$state")"; }

dir=$work/panel
make_folder "$dir"
start_sim "$dir/COM1" --state "$state" --log "$dir/frames.log"
start_program panel "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t panel x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no frequency on row 25 after the title"

# F 7040, M C: the radio's VFO on 7040 kHz CW, and the panel shows it.
tmx send-keys -t panel F
wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "F shows no prompt on row 20"
tmx send-keys -t panel -l 7040
tmx send-keys -t panel Enter
wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "the panel does not show 7040 kHz"
tmx send-keys -t panel M
wait_for_at 24 1 "       SELECTION-?" || fail "M shows no menu"
tmx send-keys -t panel C
wait_for_at 25 45 " MODE-> CW   " || fail "the panel does not show CW"
check_state "vfo A 7040000 CW"

# S 5, W: memory 5 holds 7040 kHz CW.
tmx send-keys -t panel S
wait_for_at 20 1 "MEMORY CHANNEL? " || fail "S shows no prompt on row 20"
tmx send-keys -t panel 5 Enter
wait_for_at 25 59 " SELECTED MEMORY-> 5 " || fail "the panel does not show memory 5"
expect_at 25 26 " SOURCE-> MEMORY "
check_state "source memory"
tmx send-keys -t panel W
check_state "mem 5 7040000 CW"

# V A, F 3500, I: the VFO back on 7040 kHz from memory 5.
tmx send-keys -t panel V
wait_for_at 20 1 " VFO-(A)  OR  VFO-(B)" || fail "V shows no prompt on row 20"
tmx send-keys -t panel A
wait_for_at 25 26 " SOURCE-> VFO 'A '" || fail "the panel does not show VFO A"
check_state "source vfo"
tmx send-keys -t panel F
wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "F shows no prompt the second time"
tmx send-keys -t panel -l 3500
tmx send-keys -t panel Enter
wait_for_at 25 1 " VFO FREQ-> 3500 KHz" || fail "the panel does not show 3500 kHz"
check_state "vfo A 3500000 CW"
tmx send-keys -t panel I
wait_for_at 25 1 " VFO FREQ-> 7040 KHz" || fail "after I the panel does not show 7040 kHz"
expect_at 25 45 " MODE-> CW   "
check_state "vfo A 7040000 CW"

tmx send-keys -t panel E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
tmx send-keys -t panel Y
wait_for "EXIT=0" 5 || fail "the program did not end with status 0"

if [ "$failures" -ne 0 ]; then
  echo "panel: $failures failure(s)"
  exit 1
fi
echo "panel: ok"
