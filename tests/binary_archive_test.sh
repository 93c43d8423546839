#!/usr/bin/env bash
# A plain cpack, run from anywhere, makes one archive: a .tar.gz named for the version
# label and the architecture, holding the program, its manual page, and the documents as
# they are in the source, the license among them; the program unpacked from it runs.
set -euo pipefail
source_dir=$1
build_dir=$2
cpack_command=$3
label=$4
emulator=("${@:5}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$cpack_command" --config "$build_dir/CPackConfig.cmake" -B "$work/out" >/dev/null)
made=$(cd "$work/out" && find . -maxdepth 1 -type f | sed 's|^\./||')
[[ $made =~ ^palabras-"$label"-linux-[a-z0-9]+\.tar\.gz$ ]] || { printf 'cpack made:\n%s\n' "$made"; exit 1; }
top=${made%.tar.gz}
held=$(tar -tzf "$work/out/$made" | grep -v '/$' | sort)
expected=$(printf "$top/%s\n" bin/palabras share/doc/palabras/CHANGELOG.md share/doc/palabras/LICENSE \
  share/doc/palabras/README.md share/man/man1/palabras.1 | sort)
[ "$held" = "$expected" ] || { printf '%s holds:\n%s\n' "$made" "$held"; exit 1; }

tar -xzf "$work/out/$made" -C "$work"
for document in CHANGELOG.md LICENSE README.md; do
  cmp "$source_dir/$document" "$work/$top/share/doc/palabras/$document"
done
out=$(printf 'hola mundo\n\n' | "${emulator[@]}" "$work/$top/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "the archive's program printed: $out"; exit 1; }
