#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, checks its metadata and
# contents, unpacks it and runs the unpacked program.
set -euo pipefail
build_dir=$1
cpack_command=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack_command" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
deb=$(echo "$work"/out/palabras_*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = palabras ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; exit 1; }
[ -n "$(field Description)" ] || { echo "no Description"; exit 1; }
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 2 ] || { echo "no long description"; exit 1; }
field Depends | grep -q 'libc6' || { echo "Depends: $(field Depends)"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/palabras ./usr/share/doc/palabras/README.md \
  ./usr/share/man/man1/palabras.1 | sort)
if [ "$files" != "$expected" ]; then
  printf 'package holds:\n%s\n' "$files"
  exit 1
fi

dpkg-deb -x "$deb" "$work/root"
out=$(printf 'hola mundo\n\n' | "$work/root/usr/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "unpacked program printed: $out"; exit 1; }
