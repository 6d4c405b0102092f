#!/usr/bin/env bash
# The tones as the sound device gets them: the program runs with an ALSA configuration whose
# default device is the file plugin, so every sample it plays lands in a WAV file; a key beep
# (F, key beeps on) and an error tone (a frequency out of range) are measured there by their zero
# crossings. Then a default device that cannot open: the program runs as before, on the bell,
# and nothing of ALSA's reaches the screen or standard error.
# Usage: tones.sh BUILD_DIR SOURCE_DIR
set -u

e2e_name=tones
. "$(dirname "$0")/lib/program_run.sh"

# measure WAV: one "hertz milliseconds" line per tone in a mono 16-bit WAV. A tone is a run of
# half-periods (the gaps between sign changes) of like length; its pitch comes from their mean,
# its length from the run plus the half-period cut off at its ends.
measure() {
  local wav=$1 rate channels bits
  [ "$(head -c 4 "$wav")" = RIFF ] && [ "$(dd if="$wav" bs=1 skip=36 count=4 2>/dev/null)" = data ] ||
    { echo "not a plain WAV file"; return 1; }
  channels=$(od -An -t u2 -j 22 -N 2 "$wav" | tr -d ' ')
  rate=$(od -An -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
  bits=$(od -An -t u2 -j 34 -N 2 "$wav" | tr -d ' ')
  [ "$channels" = 1 ] && [ "$bits" = 16 ] || { echo "$channels channels of $bits bits"; return 1; }
  od -An -v -t d2 -w2 -j 44 "$wav" | awk -v rate="$rate" '
    function finish() {
      if (count >= 3) {
        half = (last - first) / count
        printf "%.0f %.1f\n", rate / (2 * half), (last - first + half) * 1000 / rate
      }
    }
    function crossing(i) {
      if (count > 0) {
        half = (last - first) / count
        d = i - last
        if (d > 1.5 * half || d < half / 1.5) { finish(); first = last; count = 0 }
      } else if (first == "") {
        first = i; last = i; return
      }
      count++; last = i
    }
    { negative = ($1 < 0); if (NR > 1 && negative != was) crossing(NR - 1); was = negative }
    END { finish() }'
}

# in_range VALUE LOW HIGH
in_range() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

home=$work/home
mkdir -p "$home"
wav=$work/tones.wav
cat >"$home/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$wav"
  format "wav"
}
ASOUND
program_env=("HOME=$home")

dir=$work/station
make_folder "$dir"
start_sim "$dir/COM1"
start_program tones "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen"
tmx send-keys -t tones x
wait_for_at 25 1 " VFO FREQ-> " || fail "no main screen"
tmx send-keys -t tones F
wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "F shows no prompt"
tmx send-keys -t tones -l 50
tmx send-keys -t tones Enter
sleep 0.5
wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "50 kHz is not asked again"
tmx send-keys -t tones Enter
sleep 0.3
tmx send-keys -t tones E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
tmx send-keys -t tones Y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr: $(cat "$dir/err.txt")"

if [ -s "$wav" ]; then
  measure "$wav" >"$work/measured.txt" || fail "the recording: $(cat "$work/measured.txt")"
  mapfile -t tones <"$work/measured.txt"
  echo "tones: measured (hertz milliseconds): ${tones[*]}"
  # The F key's beep: 2500 Hz for one clock tick (54.9 ms).
  read -r hertz ms <<<"${tones[0]:-0 0}"
  in_range "$hertz" 2400 2600 && in_range "$ms" 50 60 ||
    fail "the key beep is $hertz Hz for $ms ms, not 2500 Hz for 55 ms"
  # The refused frequency's error tone: 50 Hz for five clock ticks (274.7 ms).
  read -r hertz ms <<<"${tones[1]:-0 0}"
  in_range "$hertz" 45 55 && in_range "$ms" 260 290 ||
    fail "the error tone is $hertz Hz for $ms ms, not 50 Hz for 275 ms"
  # Then the E key's beep; the empty answer that left F sounded nothing.
  read -r hertz ms <<<"${tones[2]:-0 0}"
  in_range "$hertz" 2400 2600 || fail "the tone after the error tone is $hertz Hz, not E's beep"
else
  fail "no recording at $wav: the tones did not reach the sound device"
fi
tmx kill-session -t tones 2>/dev/null

# A default device that does not open: the bell as before, and not a word from ALSA.
cat >"$home/.asoundrc" <<ASOUND
pcm.!default {
  type hw
  card "orvex_no_card"
}
ASOUND
dir=$work/nodevice
make_folder "$dir"
start_sim "$dir/COM1"
start_program nodevice "$dir"
wait_for "PRESS ANY KEY TO CONTINUE" || fail "no title screen without a sound device"
tmx send-keys -t nodevice x
wait_for_at 25 1 " VFO FREQ-> " || fail "no main screen without a sound device"
tmx send-keys -t nodevice F
wait_for_at 20 1 "FREQUENCY (KHz)? " || fail "F shows no prompt"
tmx send-keys -t nodevice -l 50
tmx send-keys -t nodevice Enter
sleep 0.5
tmx send-keys -t nodevice Enter
tmx send-keys -t nodevice E
wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "E did not ask the exit question"
tmx send-keys -t nodevice Y
check_ended 0 "$dir"
[ ! -s "$dir/err.txt" ] || fail "stderr without a sound device: $(cat "$dir/err.txt")"
tmx kill-session -t nodevice 2>/dev/null

if [ "$failures" -ne 0 ]; then
  echo "tones: $failures failure(s)"
  exit 1
fi
echo "tones: ok"
