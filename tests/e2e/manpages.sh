#!/usr/bin/env bash
# The manual pages in man/: each renders at 80 columns with no warning from man or groff, has the
# usual sections, and the program's page lists every command key and directory reply.
# Usage: manpages.sh BUILD_DIR SOURCE_DIR
set -u
source_dir=$(cd "${2:?source dir}" && pwd)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for tool in man groff; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

pages=("$source_dir"/man/*.1)
[ -f "${pages[0]}" ] || { echo "FAIL: no manual pages in $source_dir/man"; exit 1; }
for page in "${pages[@]}"; do
  name=$(basename "$page")
  warnings=$(MANWIDTH=80 man -l --warnings=all "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name: man warns:"$'\n'"$warnings"
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$name: groff warns:"$'\n'"$warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  wide=$(awk 'length > 80' <<<"$text")
  [ -z "$wide" ] || fail "$name: lines wider than 80 columns:"$'\n'"$wide"
  # A word is never hyphenated inside a written form such as name,frequency,mode.
  broken=$(grep -E ',[[:alnum:]]+(‐|-)$' <<<"$text")
  [ -z "$broken" ] || fail "$name: a written form is hyphenated:"$'\n'"$broken"
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$name: no $section section"
  done
done

# orvex(1): the KEYS section names each of the sixteen keys and the directory prompt's replies,
# each as an item of its own.
keys=$(MANWIDTH=80 man -l "$source_dir/man/orvex.1" 2>/dev/null | sed -n '/^KEYS$/,/^FILES$/p')
[ -n "$keys" ] || fail "orvex.1: no KEYS section before FILES"
item() { grep -cE "^ {7}$(sed 's/[^[:alnum:]]/[&]/g' <<<"$1")( |\$)" <<<"$keys"; }
for key in F M S U D W L R T O E V B I '#' '&' number Q; do
  [ "$(item "$key")" -ge 1 ] || fail "orvex.1: KEYS has no item for $key"
done
[ $(($(item E) + $(item L) + $(item B) + $(item S))) -ge 8 ] ||
  fail "orvex.1: KEYS lacks the directory's E, L, B and S replies beside the main screen's"

# The tools' pages name every option their usage lists.
build_dir=${1:?build dir}
for tool in "$build_dir/tools/radio/orvex-radio" "$build_dir/orvex-linkcheck"; do
  [ -x "$tool" ] || { fail "$tool is not built"; continue; }
  name=$(basename "$tool")
  text=$(MANWIDTH=80 man -l "$source_dir/man/$name.1" 2>/dev/null)
  for option in $("$tool" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qE -- "(^|[ ,(])$option([] ,)]|\$)" <<<"$text" || fail "$name.1 does not describe $option"
  done
done

# orvex(1) gives the directory file's line as it is written, spaces and all.
MANWIDTH=80 man -l "$source_dir/man/orvex.1" 2>/dev/null | grep -q '^ *name,frequency in kHz,mode' ||
  fail "orvex.1: FILES does not show the directory line as name,frequency in kHz,mode"

if [ "$failures" -ne 0 ]; then
  echo "manpages: $failures failure(s)"
  exit 1
fi
echo "manpages: ok"
