#!/usr/bin/env bash
# The program itself on a real terminal (tmux), against the simulated radio on a pseudo-terminal:
# the title and main screens, the status panel filled from the radio, a status request after the
# dial has moved, an idle main loop that does not spin, the exit question, a radio that goes away
# under the program, and a start-up that fails for want of the settings file. After every way out
# the exit status, stderr and the terminal's modes are looked at.
# Usage: program.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=program
. "$(dirname "$0")/lib/program_run.sh"

# Row 19, columns 60 to 79: the date and the time, MM-DD-YYYY  HH:MM:SS.
clock_text() { local line; line=$(row 19); echo "${line:59:20}"; }
clock_pattern='^[01][0-9]-[0-3][0-9]-[0-9]{4}  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$'

# 1. to 5. The title screen, the main screen and its panel, a status request, the idle loop and
# the exit question.
dir=$work/radio
make_folder "$dir"
# A radio with its transceive setting off, so the panel learns of the dial only by asking.
start_sim "$dir/COM1" --log "$dir/frames.log" --no-transceive
start_program main "$dir"
[ -n "$program_pid" ] || fail "no process id"

wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
check_image title.txt 25
pane | grep -qF "Settings ORVEX.PIF" || fail "the title screen lacks the word ORVEX"

tmx send-keys -t main x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no frequency on row 25 after the title"
expect_at 25 45 " MODE-> USB  "
check_image main.txt 18
before=$(date +%m-%d-%Y)
clock=$(clock_text)
after=$(date +%m-%d-%Y)
[[ $clock =~ $clock_pattern ]] || fail "row 19, column 60: no date and time: '$clock'"
[ "${clock:0:10}" = "$before" ] || [ "${clock:0:10}" = "$after" ] ||
  fail "the date shown '${clock:0:10}' is not today's ($before)"
for r in 20 21 22 23 24; do
  [ -z "$(row $r | tr -d ' ')" ] || fail "row $r of the window is not clear: '$(row $r)'"
done

# The dial moves on the radio; the panel learns it only from a status request.
kill -USR1 "$sim_pid"
sleep 0.3
expect_at 25 1 " VFO FREQ-> 14250.5 KHz"
tmx send-keys -t main R
wait_for_at 25 1 " VFO FREQ-> 14251.5 KHz" || fail "R did not show the new frequency"
expect_at 25 45 " MODE-> USB  "

# Idle: the loop sleeps between keys, and the clock still runs.
check_idle "$program_pid" 3 "idle on the main screen"
[ "$(clock_text)" != "$clock" ] || fail "the clock did not move in 3 s: '$(clock_text)'"

# A second program in the same folder stops at once, names the first, and changes nothing.
cp "$dir/ORVEX.DIR" "$work/dir.before"
(cd "$dir" && timeout 5 "$program" </dev/null >"$work/second.out" 2>"$work/second.err")
second=$?
[ "$second" = 2 ] || fail "a second program in the folder exited with $second, not 2"
grep -qF "in use by another orvex (process $program_pid)" "$work/second.err" ||
  fail "the second program does not name process $program_pid: '$(cat "$work/second.err")'"
cmp -s "$dir/ORVEX.DIR" "$work/dir.before" || fail "the second program changed ORVEX.DIR"
kill -0 "$program_pid" 2>/dev/null || fail "the first program ended when a second one started"

# The exit question; N keeps the program running.
tmx send-keys -t main E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question on row 20"
tmx send-keys -t main N
wait_for_at 25 1 " VFO FREQ-> 14251.5 KHz" || fail "N did not give the main screen back"
if pane | grep -qF 'ARE YOU SURE'; then fail "the exit question stayed after N"; fi
kill -0 "$program_pid" 2>/dev/null || fail "the program ended on N"

# Lower-case keys do as upper-case ones: e, y ends the run.
tmx send-keys -t main e
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "e did not ask the exit question"
tmx send-keys -t main y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr after a normal exit: $(cat "$dir/err.txt")"
# Two status requests (start-up and R): read frequency, read mode, each exactly as framed.
for frame in "FE FE 28 02 03 FD" "FE FE 28 02 04 FD"; do
  n=$(grep -cE "^[0-9.]+ $frame\$" "$dir/frames.log")
  [ "$n" -ge 2 ] || fail "the radio heard '$frame' $n time(s):"$'\n'"$(cat "$dir/frames.log")"
done
tmx kill-session -t main

# 6. The radio goes away under the program. COM1 links to the radio's port, as to a USB adapter:
# when the simulator stops, its pty closes and its link goes, leaving COM1 dangling. (With no
# COM1 at all the program would turn to the machine's own first port, where a UART is behind it.)
dir=$work/unplugged
make_folder "$dir"
start_sim "$work/radio-pty"
ln -s "$work/radio-pty" "$dir/COM1"
start_program unplugged "$dir"
[ -n "$program_pid" ] || fail "no process id"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t unplugged x
wait_for_at 25 1 " VFO FREQ-> 14250.5 KHz" || fail "no frequency on row 25 after the title"

kill -TERM "$sim_pid"
wait "$sim_pid" 2>/dev/null
[ ! -e "$work/radio-pty" ] || fail "the simulator left its link"
check_idle "$program_pid" 2.5 "with the radio gone"
if ! pane | grep -qF "HIT ENTER TO RESUME? "; then
  tmx send-keys -t unplugged R
fi
if wait_for "HIT ENTER TO RESUME? "; then
  error_row=$(row 19)
  [[ $error_row =~ ^"ERROR #  "(68|57)" " ]] || fail "row 19 is not ERROR #  68 or 57: '$error_row'"
  expect_at 20 1 "HIT ENTER TO RESUME? "
  check_idle "$program_pid" 2 "at the error prompt"

  # Enter tries the port again; it is still gone, so the prompt comes back with a way out.
  tmx send-keys -t unplugged Enter
  if wait_for "type QUIT to leave the program"; then
    # The prompt stands where it did; the notice is on the window's last row.
    notice=$(row 25)
    [[ $notice == *"type QUIT to leave the program"* ]] || fail "the QUIT notice is not on row 25"
    [[ $notice == *COM1* ]] || fail "the notice does not name COM1: '$notice'"
    [[ $(row 19) =~ ^"ERROR #  "(68|57)" " ]] || fail "row 19 is not the error line again"
    expect_at 20 1 "HIT ENTER TO RESUME? "
  else
    fail "no way out offered after Enter"
  fi
  tmx send-keys -t unplugged -l QUIT
  tmx send-keys -t unplugged Enter
  check_ended nonzero "$dir"
  grep -qF COM1 "$dir/err.txt" || fail "stderr does not name COM1: '$(cat "$dir/err.txt")'"
else
  fail "no error prompt with the radio gone"
fi
tmx kill-session -t unplugged 2>/dev/null

# 7. No settings file: the run ends at once, before the terminal is taken over for good.
dir=$work/nosettings
make_folder "$dir"
rm "$dir/ORVEX.PIF"
start_program nosettings "$dir"
check_ended nonzero "$dir"
grep -qF "File not found" "$dir/err.txt" && grep -qF ORVEX.PIF "$dir/err.txt" ||
  fail "stderr does not report ORVEX.PIF not found: '$(cat "$dir/err.txt")'"
tmx kill-session -t nosettings 2>/dev/null

# 8. Options: help and the version on standard output, exit 0, the terminal untouched; anything
# else refused with a usage line and status 2. None of them needs a station folder.
version=$(sed -n 's/^project(orvex VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
while IFS='|' read -r args want_status want_out want_err; do
  out=$(cd "$work" && timeout 5 "$program" $args 2>"$work/opt.err")
  got=$?
  err=$(cat "$work/opt.err")
  [ "$got" = "$want_status" ] || fail "orvex $args: exit $got, not $want_status"
  [[ $out == $want_out ]] || fail "orvex $args: stdout '$out' is not '$want_out'"
  [[ $err == $want_err ]] || fail "orvex $args: stderr '$err' is not '$want_err'"
  [[ $out$err != *$'\e'* ]] || fail "orvex $args wrote a terminal control sequence"
done <<CASES
--help|0|usage: orvex*--version*orvex(1).|
--version|0|orvex $version*|
-h|0|usage: orvex*|
--bogus|2||orvex: unknown option --bogus*usage: orvex*
extra|2||orvex: unexpected argument extra*usage: orvex*
CASES

# 9. A port link whose name holds escape sequences: stderr shows them escaped, so the operator's
# terminal is neither retitled nor cleared.
dir=$work/hostile
make_folder "$dir"
ln -s $'/nonexistent/\e]0;PWNED\a\e[2J' "$dir/COM1"
start_program hostile "$dir"
check_ended nonzero "$dir"
grep -qF '/nonexistent/\e]0;PWNED\x07\e[2J' "$dir/err.txt" ||
  fail "stderr does not show the link's name escaped: '$(cat -v "$dir/err.txt")'"
! grep -q $'[\e\a]' "$dir/err.txt" || fail "stderr carries raw control characters"
tmx kill-session -t hostile 2>/dev/null
# And so is an option that holds them.
(cd "$work" && timeout 5 "$program" $'--\e]0;PWNED\a' 2>"$work/opt.err" >/dev/null)
grep -qF 'unknown option --\e]0;PWNED\x07' "$work/opt.err" ||
  fail "the refused option is not shown escaped: '$(cat -v "$work/opt.err")'"

if [ "$failures" -ne 0 ]; then
  echo "program: $failures failure(s)"
  exit 1
fi
echo "program: ok"
