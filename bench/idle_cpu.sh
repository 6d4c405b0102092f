#!/bin/bash
# Idle CPU of the main loop's poll point; fails when it reaches 1% of one core.
#   idle_cpu.sh [build-folder] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
exe="$build/bench/idle_cpu"
if [[ ! -x "$exe" ]]; then
  echo "no $exe: build the idle_cpu target first" >&2
  exit 2
fi
"$exe" "$seconds" || { rc=$?; [[ $rc -eq 3 ]] && echo "idle CPU at or above 1% of one core" >&2; exit $rc; }
