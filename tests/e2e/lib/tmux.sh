# Shared by the end-to-end scripts that drive a program on a real terminal inside tmux.
# The caller sets `work` (its scratch folder) and `socket` (a private tmux server name) and calls
# tmux_setup with the TERM to use; `case_name` names the session the checks look at.

tmx() { tmux -L "$socket" -f "$work/tmux.conf" "$@" </dev/null; }

# A tmux that hands ESC over at once and keeps no history.
tmux_setup() {
  cat >"$work/tmux.conf" <<CONF
set -g escape-time 0
set -g default-terminal $1
set -g history-limit 0
CONF
}

failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  echo "--- pane ---"
  tmx capture-pane -p -t "$case_name" 2>/dev/null
  echo "------------"
  failures=$((failures + 1))
}

# The pane as its lines of cells, trailing blanks kept, so columns can be checked.
pane() { tmx capture-pane -p -N -t "$case_name" 2>/dev/null; }
row() { pane | sed -n "${1}p"; }

# Wait up to $2 seconds (default 10) until the pane shows a fixed text.
wait_for() {
  local text=$1 tenths=$((${2:-10} * 10)) i
  for ((i = 0; i < tenths; i++)); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}
