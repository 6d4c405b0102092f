#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, id and apt-get: nothing done when all is
# there, the exact sudo line and a stop for a user, apt-get (with a package-list update when the
# first try fails) for root.
# Usage: install_deps.sh BUILD_DIR SOURCE_DIR
set -u
source_dir=$(cd "${2:?source dir}" && pwd)
script=$source_dir/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The stand-ins: installed packages listed in $work/installed, the user id in $work/uid, every
# apt-get call logged in $work/apt.log; `install` fails until `update` when $work/stale exists.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
grep -qx "$last" "$FAKE_DIR/installed" || exit 1
printf 'install ok installed'
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/bin/sh
cat "$FAKE_DIR/uid"
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_DIR/apt.log"
[ "$1" = update ] && rm -f "$FAKE_DIR/stale"
[ "$1" = install ] && [ -e "$FAKE_DIR/stale" ] && exit 100
exit 0
FAKE
chmod +x "$work/bin/"*

everything="cmake ninja-build g++ make libncurses-dev libgtest-dev libasound2-dev tmux libhamlib-utils python3 man-db groff-base time stress-ng"
# run_case NAME ARG UID STALE INSTALLED STATUS APT_LOG STDERR_LINE
run_case() {
  local name=$1 arg=$2 uid=$3 stale=$4 installed=$5 want_status=$6 want_log=$7 want_line=$8
  tr ' ' '\n' <<<"$installed" >"$work/installed"
  echo "$uid" >"$work/uid"
  rm -f "$work/stale"
  : >"$work/apt.log"
  [ "$stale" = stale ] && touch "$work/stale"
  local status
  FAKE_DIR=$work PATH="$work/bin:$PATH" bash "$script" $arg >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, wanted $want_status"
  local log
  log=$(tr "\n" / <"$work/apt.log")
  [ "$log" = "$want_log" ] || fail "$name: apt-get calls '$log', wanted '$want_log'"
  if [ -n "$want_line" ]; then
    grep -qxF -- "$want_line" "$work/err" || fail "$name: no line '$want_line' in: $(cat "$work/err")"
  else
    [ ! -s "$work/err" ] && [ ! -s "$work/out" ] || fail "$name: said $(cat "$work/out" "$work/err")"
  fi
}

without_some=${everything/ tmux / }
without_some=${without_some/ python3 / }
run_case "all there" "" 1000 fresh "$everything" 0 "" ""
run_case "user lacks two" "" 1000 fresh "$without_some" 1 "" "  sudo apt-get install -y tmux python3"
run_case "root lacks two" "" 0 fresh "$without_some" 0 "install -y tmux python3/" ""
run_case "stale lists" "" 0 stale "$without_some" 0 \
  "install -y tmux python3/update/install -y tmux python3/" ""
run_case "fuzz for root" fuzz 0 fresh "$everything libclang-rt-14-dev" 0 "install -y clang/" ""
run_case "fuzz for a user" fuzz 1000 fresh "$everything" 1 "" \
  "  sudo apt-get install -y clang libclang-rt-14-dev"
run_case "package tools for root" package 0 fresh "$everything dpkg-dev" 0 "install -y lintian/" ""
run_case "bad argument" bogus 0 fresh "$everything" 2 "" "usage: install-deps.sh [test|fuzz|package]"

if [ "$failures" -ne 0 ]; then
  echo "install_deps: $failures failure(s)"
  exit 1
fi
echo "install_deps: ok"
