#!/usr/bin/env bash
# A program linked against the system's C++ runtime loads no library but the C library's:
# whatever it used of the C++ runtime would have libstdc++ loaded at every start, which
# nearly doubles the time of a run on a small file.
set -euo pipefail
readelf=$1
libc_library=$2 # a regular expression for a name
program=$3
dynamic=$("$readelf" --dynamic --wide "$program")
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$dynamic")
for library in $needed; do
  if ! [[ $library =~ $libc_library ]]; then
    printf 'the program needs %s:\n%s\n' "$library" "$(grep NEEDED <<<"$dynamic")"
    exit 1
  fi
done
