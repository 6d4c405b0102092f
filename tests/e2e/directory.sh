#!/usr/bin/env bash
# The station directory on a real terminal (tmux) against the simulated radio: an entry edited
# and saved, byte for byte, when the screen is left; three entries loaded into the radio's memory
# channels, as the radio's own state shows them.
# Usage: directory.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=directory
. "$(dirname "$0")/lib/program_run.sh"

prompt="SELECTION, (E)DIT, (L)OAD A MEMORY, (B)LOCK LOAD MEMORIES, (S)CAN OR (Q)UIT? "
# reply TEXT: type TEXT and Enter at a question on row 25.
reply() {
  tmx send-keys -t dir -l "$1"
  tmx send-keys -t dir Enter
}
# ask QUESTION: wait until row 25 asks it.
ask() { wait_for_at 25 1 "$1" || fail "row 25 does not ask '$1'"; }

dir=$work/dir
make_folder "$dir"
start_sim "$dir/COM1" --state "$dir/radio.state"
start_program dir "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t dir x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no main screen"
# The terminal's cursor: "FLAG ROW COLUMN", counted from 1.
cursor() { tmx display -p -t dir '#{cursor_flag} #{cursor_y} #{cursor_x}' | awk '{print $1, $2 + 1, $3 + 1}'; }
# wait_cursor "FLAG ROW COLUMN": up to two seconds for the cursor to get there.
wait_cursor() {
  local i
  for ((i = 0; i < 20; i++)); do
    [ "$(cursor)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
[ "$(cursor | cut -d' ' -f1)" = 0 ] || fail "the cursor shows on the idle main screen: $(cursor)"

tmx send-keys -t dir T
wait_for_at 1 25 " *** STATION DIRECTORY *** " || fail "T did not open the directory"
expect_at 3 1 " 1 WWV TIME SIGNAL 2.5 MHZ"
ask "$prompt"
# At the prompt the cursor stands where the reply goes, and moves with what is typed.
tmx send-keys -t dir -l 12
wait_cursor "1 25 80" || fail "the cursor is not after the typed 12 in column 80: $(cursor)"
tmx send-keys -t dir BSpace BSpace
wait_cursor "1 25 78" || fail "the cursor is not in column 78 at the prompt: $(cursor)"

# An entry after the sixteen shipped ones.
reply E
ask "DIRECTORY #? "
reply 17
ask "NAME OF ENTRY? "
reply "TEST NET"
ask "FREQUENCY (KHz)? "
reply 7040.5
ask "MODE  (L)SB (U)SB (A)M  (C)W (R)TTY (F)M  "
tmx send-keys -t dir c
ask "$prompt"

# Entries 1 to 3 into channels 5 to 7.
reply B
ask "BEGINNING SELECTION # TO LOAD? "
reply 1
ask "ENDING SELECTION # TO LOAD? "
reply 3
ask "MEMORY # TO BEGIN LOADING? "
reply 5
wait_for_at 25 1 "LOADING MEMORY #  5  (<ESC> TO HALT)" || fail "no progress line"
ask "$prompt"

reply Q
wait_for_at 25 1 " VFO FREQ->" || fail "Q did not give the main screen back"
{
  printf ' 17 \r\n'
  tail -c +7 "$build_dir/data/ORVEX.DIR"
  printf 'TEST NET,7040.5,CW\r\n'
} >"$work/expected.dir"
head -c 6 "$build_dir/data/ORVEX.DIR" | cmp -s - <(printf ' 16 \r\n') ||
  fail "the shipped directory does not begin with a count of 16"
cmp "$work/expected.dir" "$dir/ORVEX.DIR" ||
  fail "ORVEX.DIR is not the expected bytes:"$'\n'"$(od -c "$dir/ORVEX.DIR" | tail -5)"
for line in "mem 5 2500000 AM" "mem 6 5000000 AM" "mem 7 10000000 AM"; do
  grep -qE "^$line( |\$)" "$dir/radio.state" ||
    fail "the radio does not hold '$line':"$'\n'"$(cat "$dir/radio.state")"
done
grep -qE "^mem [1-4] " "$dir/radio.state" && fail "channels before 5 were written"
grep -qx "channel 1" "$dir/radio.state" || fail "channel 1 is not selected after B"

tmx send-keys -t dir E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "no exit question"
tmx send-keys -t dir Y
check_ended 0 "$dir"

# The channels B wrote are in the memory record, as their frames carried them; the record is the
# backup orvex-directory writes and brings back into the directory.
tool=$build_dir/orvex-directory
for line in '5,2500000,AM,WWV TIME SIGNAL 2.5 MHZ,B,' '6,5000000,AM,' '7,10000000,AM,'; do
  grep -q "^$line" "$dir/ORVEX.MEM" ||
    fail "ORVEX.MEM lacks '$line':"$'\n'"$(cat "$dir/ORVEX.MEM")"
done
(cd "$dir" && "$tool" memories --format rigmem backup.csv) || fail "memories --format rigmem failed"
grep -q '^5,0,WWV TIME SIGNAL 2.5 MHZ,MEM,0,2500000,AM,' "$dir/backup.csv" ||
  fail "the rigmem backup lacks channel 5:"$'\n'"$(cat "$dir/backup.csv")"
(cd "$dir" && "$tool" memories --into-directory >into.out 2>into.err)
[ $? = 1 ] || fail "memories --into-directory: not exit 1 with every channel already there"
grep -q '^0 channels added, 3 already there;' "$dir/into.out" ||
  fail "memories --into-directory: $(cat "$dir/into.out" "$dir/into.err")"
(cd "$dir" && "$tool" delete 1 >/dev/null) || fail "orvex-directory delete 1 failed"
(cd "$dir" && "$tool" memories --into-directory >into.out 2>&1)
grep -q '^1 channel added, 2 already there; ORVEX.DIR holds 17 entries$' "$dir/into.out" ||
  fail "memories --into-directory after delete 1: $(cat "$dir/into.out")"

if [ "$failures" -ne 0 ]; then
  echo "directory: $failures failure(s)"
  exit 1
fi
echo "directory: ok"
