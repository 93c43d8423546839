#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, checks its metadata and
# contents (its dependencies by how the C++ runtime is linked: static or shared), unpacks
# it and runs the unpacked program (through the emulator that follows, if any); lintian
# judges it where installed.
set -euo pipefail
build_dir=$1
cpack_command=$2
version=$3
runtime=$4
emulator=("${@:5}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack_command" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
deb=$(echo "$work"/out/palabras_*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = palabras ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version)"; exit 1; }
[ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; exit 1; }
[ -n "$(field Description)" ] || { echo "no Description"; exit 1; }
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 2 ] || { echo "no long description"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/palabras ./usr/share/doc/palabras/README.md \
  ./usr/share/doc/palabras/changelog.gz ./usr/share/doc/palabras/copyright \
  ./usr/share/man/man1/palabras.1.gz | sort)
if [ "$files" != "$expected" ]; then
  printf 'package holds:\n%s\n' "$files"
  exit 1
fi

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/palabras

# The Debian name of the machine that the ELF header names: its class (byte 4), byte order
# (byte 5) and machine number (bytes 18 and 19, in that order); for 32-bit Arm, the float
# ABI that its flags (bytes 36 to 39) name, which tells armhf from armel.
read -r -a header <<<"$(od -An -tu1 -N40 -w40 "$program")"
if [ "${header[5]}" = 1 ]; then
  machine=$((header[18] + 256 * header[19]))
  flags=$((header[36] + 256 * header[37]))
else
  machine=$((header[19] + 256 * header[18]))
  flags=$((header[39] + 256 * header[38]))
fi
float_hard=$((flags & 0x400 ? 1 : 0))
case "${header[4]}:${header[5]}:$machine" in
2:1:62) elf_arch=amd64 ;;
1:1:3) elf_arch=i386 ;;
2:1:183) elf_arch=arm64 ;;
2:2:22) elf_arch=s390x ;;
1:1:40) elf_arch=$( ((float_hard)) && echo armhf || echo armel) ;;
2:1:21) elf_arch=ppc64el ;;
2:1:243) elf_arch=riscv64 ;;
2:1:8) elf_arch=mips64el ;;
*) elf_arch="class ${header[4]}, byte order ${header[5]}, machine $machine" ;;
esac
[ "$(field Architecture)" = "$elf_arch" ] ||
  { echo "Architecture: $(field Architecture), the binary: $elf_arch"; exit 1; }

# libc6, not the i386 compatibility package nor an architecture-qualified name, at a
# version no older than any glibc version the binary asks for; besides it, only the C++
# runtime's packages, and those only where it is linked as shared libraries.
depends=$(field Depends)
others=${depends#libc6 (>= *), }
[ "$others" != "$depends" ] || others=""
[ "$runtime" = shared ] || [ -z "$others" ] || { echo "Depends: $depends, with a static runtime"; exit 1; }
IFS=, read -r -a other_packages <<<"$others"
for package in "${other_packages[@]}"; do
  [[ $package =~ ^\ ?(libgcc-s1|libstdc\+\+6)\ \(\>=\ [0-9.~-]+\)$ ]] || { echo "Depends: $depends"; exit 1; }
done
[[ $depends =~ ^libc6\ \(\>=\ ([0-9.]+)\)(,|$) ]] || { echo "Depends: $depends"; exit 1; }
libc_version=${BASH_REMATCH[1]}
for needed in $(readelf --wide --version-info "$program" | grep -o 'Name: GLIBC_[0-9.]*' |
  sed 's/.*GLIBC_//'); do
  dpkg --compare-versions "$libc_version" ge "$needed" ||
    { echo "Depends: $depends, but the binary needs GLIBC_$needed"; exit 1; }
done

out=$(printf 'hola mundo\n\n' | "${emulator[@]}" "$program")
[ "$out" = "El total de palabras es: 3" ] || { echo "unpacked program printed: $out"; exit 1; }

doc=$work/root/usr/share/doc/palabras
page=$work/root/usr/share/man/man1/palabras.1.gz
# gzip -n: no name and no time in the header, or two builds would differ.
for compressed in "$doc/changelog.gz" "$page"; do
  header=$(head -c 8 "$compressed" | od -An -tx1 | tr -d ' \n')
  [ "$header" = 1f8b080000000000 ] || { echo "$compressed: gzip header $header"; exit 1; }
done
first=$(zcat "$doc/changelog.gz" | head -n 1)
[ "$first" = "palabras ($version) unstable; urgency=medium" ] ||
  { echo "changelog starts: $first"; exit 1; }
title=$(zcat "$page" | head -n 1)
[[ $title =~ ^\.TH\ PALABRAS\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"palabras\ $version\"\ \"User\ Commands\"$ ]] ||
  { echo "manual page title: $title"; exit 1; }
head -n 1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "copyright is not machine-readable"; exit 1; }
grep -q '^ Permission is hereby granted' "$doc/copyright" || { echo "copyright lacks the license"; exit 1; }

if command -v lintian >/dev/null; then
  # As root lintian says it should not be; that line is not about the package.
  lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
else
  echo "lintian is not installed: the package was not checked by it"
fi
