#!/usr/bin/env bash
# The terminal front-end on a real terminal (tmux): the page is drawn with its glyphs and colours,
# keys arrive as key texts, a resize is followed, and the terminal is given back on every way out:
# ESC, Ctrl+\ (SIGQUIT from the terminal), SIGTERM and a crash signal.
# Usage: console_demo.sh BUILD_DIR SOURCE_DIR
set -u

build_dir=$1
demo=$build_dir/tools/console-demo/console-demo
[ -x "$demo" ] || { echo "FAIL: $demo not built"; exit 1; }

work=$(mktemp -d)
socket=orvex-console-demo-$$
unset TMUX
export LC_ALL=C.UTF-8
term=tmux-256color
infocmp "$term" >/dev/null 2>&1 || term=screen-256color

. "$(dirname "$0")/lib/tmux.sh"
cleanup() {
  tmx kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
tmux_setup "$term"

# Start the demo in its own session; the script around it reports how it ended and the terminal
# modes afterwards, from a non-interactive shell that puts nothing back itself, then stays so the
# pane can be looked at. The shell catches SIGQUIT, which Ctrl+\ sends it too (its child gets the
# default action back at exec).
start_case() {
  case_name=$1
  cat >"$work/$case_name.sh" <<RUN
ulimit -c 0
trap : QUIT
sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh "$work/$case_name.pid" "$demo"
echo "EXIT=\$?"
echo "MODES:\$(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\n' ' ')"
exec sleep 600
RUN
  tmx new-session -d -s "$case_name" -x 100 -y 30 -e LC_ALL=C.UTF-8 -e TERM="$term" \
    "sh $work/$case_name.sh"
  wait_for "ORVEX CONSOLE DEMO" || fail "the demo page did not appear"
}

# After the demo has ended: its exit status and a terminal back in its normal state.
check_restored() {
  local status=$1
  wait_for "MODES:" || { fail "the script did not finish"; return; }
  local pane
  pane=$(tmx capture-pane -p -t "$case_name")
  grep -qx "EXIT=$status" <<<"$pane" || fail "expected exit status $status"
  grep -q "MODES:isig icanon echo" <<<"$pane" || fail "terminal modes not restored: $(grep MODES <<<"$pane")"
  [ "$(tmx display -p -t "$case_name" '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmx display -p -t "$case_name" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
  tmx kill-session -t "$case_name"
}

# 1. The page, keys, a resize, and ESC.
start_case keys
pane=$(tmx capture-pane -p -t keys)
for glyphs in "╔════" "║ Box drawing and code page 437" "╚════" "┌──┬──┐" "░▒▓█" \
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" "Last key: (none)"; do
  grep -qF -- "$glyphs" <<<"$pane" || fail "glyphs missing: $glyphs"
done
coloured=$(tmx capture-pane -p -e -t keys)
# Title: bright yellow on blue; the colour row: every background of the 16, bright ones included.
for sgr in $'\e[93m\e[44m' $'\e[44m 1 ' $'\e[41m 4 ' $'\e[100m 8 ' $'\e[104m 9 ' $'\e[107m F '; do
  grep -qF -- "$sgr" <<<"$coloured" || fail "colour missing: $(printf %q "$sgr")"
done

tmx send-keys -t keys Up
wait_for "Last key: 0;72" || fail "Up did not show as 0;72"
tmx send-keys -t keys F5
wait_for "Last key: 0;63" || fail "F5 did not show as 0;63"
tmx send-keys -t keys -l "é"
wait_for "Last key: 130 'é'" || fail "é did not come in as CP437 130"

tmx resize-window -t keys -x 70 -y 20
wait_for "needs a terminal of at least 80 x 25" || fail "no notice on a small terminal"
tmx resize-window -t keys -x 90 -y 28
wait_for "ORVEX CONSOLE DEMO" || fail "page not drawn again after the resize"
wait_for "Last key: 130 'é'" || fail "key line lost in the redraw"

tmx send-keys -t keys Escape
check_restored 0

# 2. Ctrl+\ on the keyboard: the terminal sends SIGQUIT, which asks the demo to end like Ctrl+C.
start_case quit
tmx send-keys -t quit 'C-\'
check_restored $((128 + $(kill -l QUIT)))

# 3. and 4. Asked to end by SIGTERM, and killed by a crash signal.
for signal in TERM SEGV; do
  start_case "sig$signal"
  pid=$(cat "$work/$case_name.pid" 2>/dev/null)
  if [ -n "$pid" ]; then
    kill -s "$signal" "$pid"
    check_restored $((128 + $(kill -l "$signal")))
  else
    fail "no process id"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "console_demo: $failures failure(s)"
  exit 1
fi
echo "console_demo: ok"
