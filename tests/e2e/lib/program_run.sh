# Shared by the end-to-end scripts that run the program itself in tmux against the simulated
# radio: the built files, the scratch folder and tmux server, clean-up, the radio on a
# pseudo-terminal and the program in its own session. The caller sets `e2e_name` and passes its
# BUILD_DIR and SOURCE_DIR arguments on.

build_dir=$(cd "${1:?build dir}" && pwd)
source_dir=$(cd "${2:?source dir}" && pwd)
program=$build_dir/orvex
sim=$build_dir/tools/radio/orvex-radio
for f in "$program" "$sim"; do
  [ -x "$f" ] || { echo "FAIL: $f not built"; exit 1; }
done
for f in ORVEX.PIF ORVEX.DIR SC1CLUM.SCR SC2CLUM.SCR SC1MLUM.SCR SC2MLUM.SCR; do
  [ -f "$build_dir/data/$f" ] || { echo "FAIL: $build_dir/data/$f missing"; exit 1; }
done

work=$(mktemp -d)
socket=orvex-$e2e_name-$$
unset TMUX
export LC_ALL=C.UTF-8
term=screen-256color
infocmp "$term" >/dev/null 2>&1 || term=xterm-256color
ticks_per_second=$(getconf CLK_TCK)

sim_pids=()
program_pids=()
# Every process a script starts beside the program (simulated radios, lock holders): kept in the
# shell and in a file, so one started in a subshell is known at the end too.
record_pid() {
  sim_pids+=("$1")
  echo "$1" >>"$work/started.pids"
}
. "$(dirname "${BASH_SOURCE[0]}")/tmux.sh"
cleanup() {
  local pid
  for pid in "${program_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  tmx kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
tmux_setup "$term"

# Wait up to 10 s until row $1, from column $2, begins with a fixed text.
wait_for_at() {
  local r=$1 c=$2 text=$3 i line
  for ((i = 0; i < 100; i++)); do
    line=$(row "$r")
    [ "${line:c-1:${#text}}" = "$text" ] && return 0
    sleep 0.1
  done
  return 1
}

# expect_at ROW COLUMN TEXT: the pane holds TEXT there now.
expect_at() {
  local line
  line=$(row "$1")
  [ "${line:$2-1:${#3}}" = "$3" ] || fail "row $1, column $2: wanted '$3', row is '$line'"
}

start_sim() { # LINK [options...]: the simulated radio, its port linked at LINK
  local link=$1
  shift
  "$sim" --link "$link" "$@" </dev/null >>"$work/sim.out" 2>&1 &
  sim_pid=$!
  record_pid "$sim_pid"
  local i
  for ((i = 0; i < 50; i++)); do
    [ -L "$link" ] && return 0
    sleep 0.1
  done
  echo "FAIL: orvex-radio made no link at $link"
  cat "$work/sim.out"
  exit 1
}

# A folder holding the shipped files, as the program finds them in its current folder.
make_folder() {
  mkdir -p "$1"
  cp "$build_dir"/data/* "$1"/
}

# Extra NAME=VALUE settings for the program's environment (start_program), e.g. a scratch HOME.
program_env=()

# Start the program in its own session in folder $2, with the options after the folder and the
# words of $program_args if set. The script around it records the exit status, stderr and the
# terminal modes afterwards (stty.before and stty.after in the folder) from a non-interactive shell
# that puts nothing back itself, then stays so the pane can be looked at.
start_program() { # NAME FOLDER [program options...]
  case_name=$1
  local dir=$2 extra="" arg
  shift 2
  for arg in "$@"; do extra+=" '$arg'"; done
  rm -f "$dir/orvex.pid"
  cat >"$work/$case_name.sh" <<RUN
cd "$dir" || exit 99
ulimit -c 0
stty -g > stty.before
sh -c 'echo \$\$ > orvex.pid; exec "\$@"' sh "$program"$extra ${program_args:-} 2>err.txt
status=\$?
stty -g > stty.after
echo "EXIT:\$status" > status.txt
echo "EXIT=\$status"
echo "MODES:\$(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\n' ' ')"
exec sleep 600
RUN
  local setting envs=()
  for setting in ${program_env[@]+"${program_env[@]}"}; do envs+=(-e "$setting"); done
  tmx new-session -d -s "$case_name" -x 80 -y 25 -e LC_ALL=C.UTF-8 -e TERM="$term" \
    ${envs[@]+"${envs[@]}"} "sh $work/$case_name.sh"
  program_pid=
  local i
  for ((i = 0; i < 50; i++)); do
    [ -s "$dir/orvex.pid" ] && { program_pid=$(cat "$dir/orvex.pid"); break; }
    sleep 0.1
  done
  [ -n "$program_pid" ] && program_pids+=("$program_pid")
}

# After the program has ended: its exit status (exactly $1, or "nonzero") and the terminal back
# in its normal state.
check_ended() {
  local want=$1 dir=$2
  wait_for "MODES:" 5 || { fail "the program did not end"; return; }
  local got
  got=$(sed -n 's/^EXIT://p' "$dir/status.txt")
  if [ "$want" = nonzero ]; then
    [ -n "$got" ] && [ "$got" != 0 ] || fail "expected a non-zero exit status, got '$got'"
  else
    [ "$got" = "$want" ] || fail "expected exit status $want, got '$got'"
  fi
  pane | grep -q "^EXIT=$got *\$" || fail "the shell's output is not on view after the exit"
  pane | grep -q "MODES:isig icanon echo" || fail "terminal modes not restored: $(pane | grep MODES)"
  [ "$(tmx display -p -t "$case_name" '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmx display -p -t "$case_name" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}

# End the program from its main screen in tmux session $1 (E, then Y) and check it ended cleanly
# in folder $2.
leave_program() {
  tmx send-keys -t "$1" E
  wait_for_at 20 1 "ARE YOU SURE (Y/N) ?" || fail "no exit question"
  tmx send-keys -t "$1" Y
  check_ended 0 "$2"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# check_idle PID SECONDS WHAT: over SECONDS of no input the process uses under 5% of one CPU.
check_idle() {
  local pid=$1 seconds=$2 what=$3 t0 t1 c0 c1
  t0=$(date +%s.%N)
  c0=$(cpu_ticks "$pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  if [ -z "$c0" ] || [ -z "$c1" ]; then
    fail "$what: process $pid is gone"
    return
  fi
  if ! awk -v c="$((c1 - c0))" -v hz="$ticks_per_second" -v t0="$t0" -v t1="$t1" \
    'BEGIN { exit !(c / hz < 0.05 * (t1 - t0)) }'; then
    fail "$what: $((c1 - c0)) CPU ticks (at $ticks_per_second/s) over $seconds s idle"
  fi
}


# Rows 1 to $2 of the pane are the drawn screen image $1 (as its source text shows it).
check_image() {
  local source=$source_dir/data/screens/$1 rows=$2
  if ! diff <(tmx capture-pane -p -t "$case_name" | sed -n "1,${rows}p") \
    <(sed -n "1,${rows}p" "$source") >"$work/diff.txt"; then
    fail "rows 1-$rows differ from $1:"$'\n'"$(cat "$work/diff.txt")"
  fi
}
