#!/usr/bin/env bash
# Two release builds of the committed source, from clones in different folders, at other
# times, in other time zones and locales but with the same SOURCE_DATE_EPOCH, give the same
# program, binary archive and source tarball byte for byte. The umask is 022 in both, as in
# Debian's builds: cpack gives the archives' members the modes the umask leaves.
set -euo pipefail
source_dir=$(realpath "$1")
cmake_command=$2
cpack_command=$3
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$source_dir" ]; then
  echo "skipped: $source_dir is not a git checkout, and the builds start from clones of one"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
epoch=$(git -C "$source_dir" log -1 --format=%ct)

build() {
  local clone=$1
  git clone -q --no-hardlinks "$source_dir" "$clone"
  (
    cd "$clone"
    export SOURCE_DATE_EPOCH=$epoch
    "$cmake_command" --workflow --preset release
    "$cpack_command" --config build/release/CPackConfig.cmake -B "$clone/binary"
    "$cpack_command" --config build/release/CPackSourceConfig.cmake -B "$clone/source"
  ) >"$clone.log" 2>&1 || { cat "$clone.log"; exit 1; }
}
umask 022
(TZ=UTC LC_ALL=C build "$work/one/palabras")
sleep 1
(TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$work/two/deeper/elsewhere")

status=0
for file in build/release/palabras binary/palabras-*.tar.gz source/palabras-*.tar.gz; do
  # shellcheck disable=SC2086 # the patterns name one file each
  first=$(echo "$work"/one/palabras/$file)
  second=$(echo "$work"/two/deeper/elsewhere/$file)
  if [ ! -f "$first" ] || [ ! -f "$second" ]; then
    echo "missing: $first or $second"
    status=1
  elif ! cmp "$first" "$second"; then
    status=1
  else
    echo "same: $file ($(wc -c <"$first") bytes)"
  fi
done
exit $status
