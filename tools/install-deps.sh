#!/usr/bin/env bash
# What a fresh Debian machine lacks to build and test ORVEX, installed with apt-get when run as
# root; otherwise the exact command to run is printed and the script stops with status 1.
# Used by `make demo`, `make test` (and `make build`) and by .ci/run.
#   install-deps.sh          the build and every test
#   install-deps.sh fuzz     clang with libFuzzer for the fuzz targets
#   install-deps.sh package  CPack's Debian tools (dpkg-shlibdeps) and lintian for `make package`
set -euo pipefail

case ${1:-test} in
  test)
    packages=(cmake ninja-build g++ make libncurses-dev libgtest-dev libasound2-dev)
    # The end-to-end tests: tmux for the terminal, Hamlib's rigctl against the simulated radio,
    # python3 for the scripted far ends, man and groff for the manual pages.
    packages+=(tmux libhamlib-utils python3 man-db groff-base)
    # GNU time for the memory a tool takes on a large input; stress-ng to run the fault suite's
    # timing cases on a machine whose every core is busy.
    packages+=(time stress-ng)
    ;;
  fuzz) packages=(clang libclang-rt-14-dev) ;;
  package) packages=(dpkg-dev lintian) ;;
  *)
    echo "usage: install-deps.sh [test|fuzz|package]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: not a Debian system; make sure these (or their like) are there: ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: this machine lacks ${missing[*]}; install them with" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's package lists may be missing or stale: fetch them once when the first try fails.
apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; }
