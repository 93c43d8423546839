#!/usr/bin/env bash
# An install into a fresh prefix holds the program and its manual page, and the
# installed program runs (through the emulator that follows the build folder, if any).
set -euo pipefail
build_dir=$1
emulator=("${@:2}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/palabras"
test -f "$prefix/share/man/man1/palabras.1"
out=$(printf 'uno dos\n\n' | "${emulator[@]}" "$prefix/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "installed program printed: $out"; exit 1; }
