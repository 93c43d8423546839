#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, checks its metadata and
# contents, unpacks it and runs the unpacked program (through the emulator that follows
# the cpack command, if any).
set -euo pipefail
build_dir=$1
cpack_command=$2
emulator=("${@:3}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack_command" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
deb=$(echo "$work"/out/palabras_*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = palabras ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; exit 1; }
[ -n "$(field Description)" ] || { echo "no Description"; exit 1; }
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 2 ] || { echo "no long description"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/palabras ./usr/share/doc/palabras/README.md \
  ./usr/share/man/man1/palabras.1 | sort)
if [ "$files" != "$expected" ]; then
  printf 'package holds:\n%s\n' "$files"
  exit 1
fi

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/palabras

# The Debian name of the machine that the ELF header names: its class (byte 4), byte order
# (byte 5) and machine number (bytes 18 and 19, in that order).
read -r -a header <<<"$(od -An -tu1 -N20 -w20 "$program")"
if [ "${header[5]}" = 1 ]; then
  machine=$((header[18] + 256 * header[19]))
else
  machine=$((header[19] + 256 * header[18]))
fi
case "${header[4]}:$machine" in
2:62) elf_arch=amd64 ;;
1:3) elf_arch=i386 ;;
2:183) elf_arch=arm64 ;;
2:22) elf_arch=s390x ;;
*) elf_arch="class ${header[4]}, machine $machine" ;;
esac
[ "$(field Architecture)" = "$elf_arch" ] ||
  { echo "Architecture: $(field Architecture), the binary: $elf_arch"; exit 1; }

# Exactly libc6, not the i386 compatibility package nor an architecture-qualified name, at a
# version no older than any glibc version the binary asks for.
depends=$(field Depends)
[[ $depends =~ ^libc6\ \(\>=\ ([0-9.]+)\)$ ]] || { echo "Depends: $depends"; exit 1; }
libc_version=${BASH_REMATCH[1]}
for needed in $(readelf --wide --version-info "$program" | grep -o 'Name: GLIBC_[0-9.]*' |
  sed 's/.*GLIBC_//'); do
  dpkg --compare-versions "$libc_version" ge "$needed" ||
    { echo "Depends: $depends, but the binary needs GLIBC_$needed"; exit 1; }
done

out=$(printf 'hola mundo\n\n' | "${emulator[@]}" "$program")
[ "$out" = "El total de palabras es: 3" ] || { echo "unpacked program printed: $out"; exit 1; }
