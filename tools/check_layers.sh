#!/usr/bin/env bash
# The layers of src/ include only themselves and the layers below them:
#   platform < civ < core < link < {panel, directory, terminal, net} < app < main.cpp
# civ is the pure CI-V codec; link is the stateful link to the radio, on the shared services.
# platform/linux and platform/virtual sit beside each other on top of platform; only main.cpp
# picks the Linux one. Nothing in src/ includes tools/ or tests/ (the link check, a tool, lives
# in tools/linkcheck on top of the program's layers). Above core, files, the serial
# channel and screen images are reached only through the recovering devices of core.
# Usage: check_layers.sh [SOURCE_DIR]
set -u
cd "${1:-$(dirname "$0")/..}/src" || exit 2

allowed() {  # the include prefixes a folder may use
  case $1 in
    platform) echo "platform" ;;
    platform/linux) echo "platform platform/linux" ;;
    platform/virtual) echo "platform platform/virtual" ;;
    civ) echo "platform civ" ;;
    core) echo "platform civ core" ;;
    link) echo "platform civ core link" ;;
    panel | directory | terminal | net) echo "platform civ core link $1" ;;
    app) echo "platform civ core link panel directory terminal net app" ;;
    .) echo "platform platform/linux app" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  folder=${folder#./}
  ok=$(allowed "$folder")
  if [ -z "$ok" ]; then
    echo "$file: folder $folder is not a known layer"
    status=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"${line#*:}")
    dir=$(dirname "$target")
    fine=0
    for prefix in $ok; do [ "$dir" = "$prefix" ] && fine=1; done
    if [ $fine = 0 ]; then
      echo "$file:${line%%:*}: includes \"$target\", outside what $folder may use ($ok)"
      status=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sort)

# Platform calls that must go through the error recovery.
pattern='\.serial\b|\.files\b|loadImage\(|SerialChannel|FileSystem'
while IFS= read -r hit; do
  case $hit in ./core/devices.*) continue ;; esac
  case ${hit#*:*:} in *devices.*) continue ;; esac
  echo "$hit: a platform call outside the recovering devices"
  status=1
done < <(grep -n -E "$pattern" $(find ./core ./civ ./link ./panel ./directory ./terminal ./net ./app -name '*.h' -o -name '*.cpp' 2>/dev/null) /dev/null | sed 's/^/.\//; s/^\.\/\.\//.\//')

[ $status = 0 ] && echo "layers: every include goes down, every device call goes through the recovery"
exit $status
