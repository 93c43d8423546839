#!/usr/bin/env bash
# An install into a fresh root, at the install folders the build was configured with,
# holds the program, its manual page and the documents as they are in the source, but not
# the license, which distributions ship their own way; and the installed program runs
# (through the emulator that follows the folders, if any).
set -euo pipefail
cmake_command=$1
build_dir=$2
bindir=$3
mandir=$4
docdir=$5
emulator=("${@:6}")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake_command" --install "$build_dir" >/dev/null
test -x "$root$bindir/palabras"
held=$(cd "$root$docdir" && ls)
expected=$(printf '%s\n' CHANGELOG.md README.md)
[ "$held" = "$expected" ] || { printf '%s holds:\n%s\n' "$docdir" "$held"; exit 1; }
grep -q '^\.TH PALABRAS 1 ' "$root$mandir/man1/palabras.1"
out=$(printf 'uno dos\n\n' | "${emulator[@]}" "$root$bindir/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "installed program printed: $out"; exit 1; }
