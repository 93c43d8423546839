#!/usr/bin/env bash
# The static program needs no shared library, not even the dynamic loader, so a copy of
# it alone runs from an empty folder with an empty environment.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ldd_out=$(ldd "$program" 2>&1); then
  printf 'ldd lists what the program loads:\n%s\n' "$ldd_out"
  exit 1
fi
case $ldd_out in
  *"not a dynamic executable"* | *"statically linked"*) ;;
  *) printf 'ldd: %s\n' "$ldd_out"; exit 1 ;;
esac

mkdir "$work/elsewhere" "$work/empty"
cp "$program" "$work/elsewhere/palabras"
out=$(cd "$work/empty" && printf 'uno dos\n\n' | env -i "$work/elsewhere/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "the copy printed: $out"; exit 1; }
