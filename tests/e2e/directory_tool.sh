#!/usr/bin/env bash
# orvex-directory on real files in a station folder: CHIRP lists (a VHF/UHF one the HF directory
# cannot take a row of, an HF one with a byte order mark and CR LF), a file Hamlib's rigmem saves
# from its dummy rig, the round trip through both exports, and the refusal to write while an orvex
# runs in the folder.
# Usage: directory_tool.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=directory_tool
. "$(dirname "$0")/lib/program_run.sh"
case_name=directory_tool
tool=$build_dir/orvex-directory
[ -x "$tool" ] || { echo "FAIL: $tool not built"; exit 1; }
data=$source_dir/tests/directory_tool/data

dir=$work/station
make_folder "$dir"

# run ARGS...: the tool in the station folder; its output in $out, its messages in $err.
run() {
  "$tool" -C "$dir" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
expect_status() { [ "$status" = "$1" ] || fail "$2: exit status $status, wanted $1 (stderr: $err)"; }

run --help
expect_status 0 "--help"
grep -q '^usage: orvex-directory \[-C FOLDER\] COMMAND' "$work/out" || fail "--help prints no usage"
run --version
expect_status 0 "--version"
[[ $out == "orvex-directory "[0-9]* ]] || fail "--version prints '$out'"
run frobnicate
expect_status 2 "an unknown command"

# A VHF/UHF list: every row is left out by its line, and the directory stays byte for byte.
cp "$dir/ORVEX.DIR" "$work/shipped.dir"
run import "$data/chirp_vhf_uhf.csv" --replace
expect_status 1 "the VHF/UHF list"
cmp -s "$dir/ORVEX.DIR" "$work/shipped.dir" || fail "the VHF/UHF list changed ORVEX.DIR"
[ "$(grep -c ': left out: ' <<<"$err")" = 16 ] || fail "not every VHF/UHF row was named: $err"
grep -q "chirp_vhf_uhf.csv line 2: left out: 146.940000 MHz (146940 kHz) is outside 100 to 29999.99 kHz" \
  <<<"$err" || fail "the first repeater is not named with its line: $err"
grep -q "line 14: left out: 145.670000 MHz" <<<"$err" || fail "the D-STAR repeater is not named"

# An HF list with a byte order mark and CR LF: taken in place of the shipped entries, each at the
# entry of its Location, so the two rows left out (2 m, D-STAR) leave entries 12 and 13 empty.
run import "$data/chirp_hf_bom_crlf.csv" --replace
expect_status 1 "the HF list (a 2 m and a D-STAR row left out)"
grep -q "chirp_hf_bom_crlf.csv line 14: left out: 146.520000 MHz" <<<"$err" || fail "2 m row: $err"
grep -q "chirp_hf_bom_crlf.csv line 15: left out: mode \"DV\" is not one of" <<<"$err" || fail "DV: $err"
grep -q "line 6: mode DIG taken as USB" <<<"$err" || fail "DIG is not said to be USB: $err"
! grep -q 'NET; MARITIME' <<<"$err" || fail "a comma in a name was mended: $err"
grep -q "of 40 characters cut to 30" <<<"$err" || fail "the cut name is not said: $err"
grep -q "2 empty entries among them" <<<"$out" || fail "the empty entries are not said: $out"
expected="  1  EVENING NET                          3950  LSB
  2  NET, MARITIME                       14300  USB
  3  WWV 10                              10000  AM
  4  FT8 20M                             14074  USB
  5  CW 40M QRP                           7030  CW
  6  PSK31 20M                        14070.15  USB
  7  RTTY CONTEST                      14090.5  RTTY
  8  80M CW                           3525.125  CW
  9  10M FM CALL                         29600  FM
 10  Zürich Radio                         4146  USB
 11  160M NET                             1843  LSB
 14  A VERY LONG NAME FOR A BROADCA       9580  AM"
run list
[ "$out" = "$expected" ] || fail "the HF list reads back as:"$'\n'"$out"
printf ' 14 \r\n' | cmp -s - <(head -c 6 "$dir/ORVEX.DIR") || fail "the count line is not ' 14 ' CR LF"
grep -q $'^"NET, MARITIME",14300,USB\r$' "$dir/ORVEX.DIR" || fail "the comma is not kept in quotes"
run check
expect_status 1 "check after the import"
[ "$out" = "ORVEX.DIR line 13: entry 12: no frequency (an empty entry; compact drops it)
ORVEX.DIR line 14: entry 13: no frequency (an empty entry; compact drops it)" ] || fail "check: $out"

# Both exports, imported again in place of everything, give the same file byte for byte; for
# rigmem's CSV, which has no quotes, of a directory without a comma in a name.
cp "$dir/ORVEX.DIR" "$work/hf-comma.dir"
for format in chirp rigmem; do
  [ "$format" = chirp ] && cp "$work/hf-comma.dir" "$work/hf.dir" ||
    sed 's/^"NET, MARITIME",/NET MARITIME,/' "$work/hf-comma.dir" >"$work/hf.dir"
  cp "$work/hf.dir" "$dir/ORVEX.DIR"
  run export --format "$format" "$work/export.$format.csv"
  expect_status 0 "export --format $format"
  run import "$work/export.$format.csv" --replace
  expect_status 0 "import of the $format export"
  cmp -s "$dir/ORVEX.DIR" "$work/hf.dir" || fail "the $format export did not come back byte for byte"
done
head -1 "$work/export.chirp.csv" | grep -q $'^Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r$' ||
  fail "the CHIRP header is not CHIRP's"
grep -q '^7,RTTY CONTEST,14.090500,' "$work/export.chirp.csv" || fail "14090.5 kHz is not 14.090500"

# What rigmem saves from its dummy rig: every channel empty, so every row is left out.
if command -v rigmem >/dev/null; then
  (cd "$work" && rigmem -m 1 save rigmem-dummy.csv) >"$work/rigmem.out" 2>&1 ||
    fail "rigmem -m 1 save: $(cat "$work/rigmem.out")"
  run import "$work/rigmem-dummy.csv" --dry-run
  expect_status 1 "the rigmem dummy save"
  grep -q "rigmem-dummy.csv line 2: left out: no frequency" <<<"$err" || fail "rigmem row 0: $err"
  cmp -s "$dir/ORVEX.DIR" "$work/hf.dir" || fail "the rigmem dummy save changed ORVEX.DIR"
else
  fail "rigmem is not installed"
fi
# The same save with five channels set: Hz, Hamlib's mode names; the 2 m channel and the empty
# ones are left out.
run import "$data/rigmem_dummy.csv"
expect_status 1 "the filled rigmem save"
[ "$(grep -c ': left out: ' <<<"$err")" = 18 ] || fail "rigmem rows left out: $err"
grep -q "rigmem_dummy.csv line 6: left out: 145500000 Hz (145500 kHz) is outside" <<<"$err" ||
  fail "the 2 m channel: $err"
run list
[ "$(tail -4 <<<"$out")" = " 15  FT8 20m                             14074  USB
 16  WWV                                 10000  AM
 17  40m CW                               7030  CW
 18  80m SSB                              3790  LSB" ] || fail "the rigmem channels: $out"

# delete, compact, sort.
run delete 15-18
expect_status 0 "delete 15-18"
cmp -s "$dir/ORVEX.DIR" "$work/hf.dir" || fail "delete 15-18 did not give the HF directory back"
run compact
[ "$out" = "2 empty entries dropped; ORVEX.DIR holds 12 entries" ] || fail "compact: $out"
run sort --by frequency
run list
[ "$(head -1 <<<"$out")" = "  1  160M NET                             1843  LSB" ] || fail "sort: $out"

# end_holder NAME: the orvex of session NAME, on its title screen, ended with E Y.
end_holder() {
  tmx send-keys -t "$1" x
  wait_for_at 25 1 " VFO FREQ->" || fail "no main screen"
  tmx send-keys -t "$1" E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
  tmx send-keys -t "$1" Y
  check_ended 0 "$dir"
}

# While an orvex runs in the folder, nothing is written, and the program's process is named.
start_sim "$dir/COM1"
start_program holder "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
cp "$dir/ORVEX.DIR" "$work/before-lock.dir"
run delete 1
expect_status 2 "delete while orvex runs"
grep -q "process $program_pid" <<<"$err" || fail "the refusal does not name process $program_pid: $err"
grep -q "^orvex-directory: ORVEX.DIR not changed: " <<<"$err" || fail "the refusal reads: $err"
cmp -s "$dir/ORVEX.DIR" "$work/before-lock.dir" || fail "ORVEX.DIR changed while orvex ran"
run list
expect_status 0 "list while orvex runs"
end_holder holder
run delete 1
expect_status 0 "delete once orvex has ended"

# Two runs at once: an import whose messages go to a pipe nobody reads yet holds the lock from
# before its read to after its write, so a delete made meanwhile is refused at once, naming the
# import, and no change is lost without a word.
awk 'BEGIN { print "Location,Name,Frequency,Mode"
             for (i = 1; i <= 3000; i++) printf "%d,N%d,29.600000,NFM\n", i, i }' >"$work/many.csv"
mkfifo "$work/err.fifo"
exec 7<>"$work/err.fifo"  # holds the pipe open, read by no one yet
"$tool" -C "$dir" import "$work/many.csv" --replace >"$work/a.out" 2>"$work/err.fifo" &
a_pid=$!
sleep 1
run delete 1-5
expect_status 2 "a delete while an import runs"
grep -q "orvex-directory (process $a_pid)" <<<"$err" || fail "the refusal does not name the import: $err"
cat "$work/err.fifo" >/dev/null 7<&- &
exec 7<&-
wait "$a_pid"
a_status=$?
[ "$a_status" = 1 ] || fail "the import ended with $a_status"
run list
[ "$(wc -l <<<"$out")" = 500 ] || fail "the import's entries are not all there: $(wc -l <<<"$out")"
run delete 1-5
expect_status 0 "a delete once the import has ended"
rm -f "$work/err.fifo"

# A quote never closed: named with its line, nothing written.
cp "$dir/ORVEX.DIR" "$work/before-quote.dir"
printf 'Location,Name,Frequency,Mode,Comment\r\n1,A,7.030000,CW,"open\r\n2,B,7.040000,CW,\r\n' \
  >"$work/open_quote.csv"
run import "$work/open_quote.csv" --replace
expect_status 2 "a quote never closed"
[ "$err" = "orvex-directory: $work/open_quote.csv line 2: a quoted field opens here and no quote closes it before the end of the file; nothing taken" ] ||
  fail "a quote never closed: $err"
cmp -s "$dir/ORVEX.DIR" "$work/before-quote.dir" || fail "a quote never closed changed ORVEX.DIR"

# A lock file that cannot be opened (here a symbolic link): nothing is written, and it is said.
ln -s /tmp/elsewhere "$dir/ORVEX.LCK.new" && mv -T "$dir/ORVEX.LCK.new" "$dir/ORVEX.LCK"
run compact
expect_status 2 "a lock file that is a symbolic link"
[ "$err" = "orvex-directory: ORVEX.DIR not changed: the station folder cannot be locked: ORVEX.LCK is a symbolic link; the lock is a file" ] ||
  fail "a lock file that is a symbolic link: $err"
rm -f "$dir/ORVEX.LCK"

# Another user's lock file, which this user may only read, held by a running orvex: it excludes
# as a writable one does.
if [ "$(id -u)" = 0 ]; then
  chmod 0777 "$dir"
  chmod o+x "$work"
  chmod 0666 "$dir"/ORVEX.DIR
  start_program reader_holder "$dir"
  wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
  chmod 0444 "$dir/ORVEX.LCK"
  cp "$dir/ORVEX.DIR" "$work/before-other.dir"
  setpriv --reuid=65534 --regid=65534 --clear-groups "$tool" -C "$dir" delete 1 >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
  expect_status 2 "another user's delete while orvex runs"
  grep -q "process $program_pid" <<<"$err" || fail "another user's delete: $err"
  cmp -s "$dir/ORVEX.DIR" "$work/before-other.dir" || fail "another user's delete changed ORVEX.DIR"
  end_holder reader_holder
  chmod 0755 "$dir"
fi

if [ "$failures" -ne 0 ]; then
  echo "directory_tool: $failures failure(s)"
  exit 1
fi
echo "directory_tool: ok"
