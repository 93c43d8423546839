#!/usr/bin/env bash
# An install into a fresh prefix holds the program, its manual page and the documents a
# redistribution needs, and the installed program runs (through the emulator that follows
# the build folder, if any).
set -euo pipefail
build_dir=$1
emulator=("${@:2}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/palabras"
zcat "$prefix/share/man/man1/palabras.1.gz" | grep -q '^\.TH PALABRAS 1 '
test -f "$prefix/share/doc/palabras/copyright"
test -f "$prefix/share/doc/palabras/changelog.gz"
out=$(printf 'uno dos\n\n' | "${emulator[@]}" "$prefix/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "installed program printed: $out"; exit 1; }
