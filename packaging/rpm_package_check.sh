#!/usr/bin/env bash
# Builds the source tarball with packaging/palabras.spec as an RPM distribution would, by
# rpmbuild -bb, with the suite in its %check; then checks the package's files and runs its
# program. Debian's rpm database holds none of the build requirements, which dpkg has
# installed, hence --nodeps.
set -euo pipefail
tarball=$(realpath "$1")
spec=$(realpath "$(dirname "$0")")/palabras.spec
name=$(basename "$tarball" .tar.gz)
version=${name#palabras-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

spec_version=$(rpmspec -q --srpm --qf '%{version}' "$spec")
[ "$spec_version" = "$version" ] || { echo "palabras.spec is at $spec_version, the release is $version"; exit 1; }
mkdir "$work/SOURCES"
cp "$tarball" "$work/SOURCES/"
if ! rpmbuild -bb --nodeps --define "_topdir $work" "$spec" >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/build.log"
rpm=$(echo "$work"/RPMS/*/palabras-"$version"-*.rpm)

files=$(rpm -qlp "$rpm" | grep -v '^/usr/lib/\.build-id')
expected=$(printf '%s\n' /usr/bin/palabras /usr/share/doc/palabras/CHANGELOG.md \
  /usr/share/doc/palabras/LICENSE /usr/share/doc/palabras/README.md /usr/share/man/man1/palabras.1.gz)
[ "$files" = "$expected" ] || { printf 'package holds:\n%s\n' "$files"; exit 1; }
[ "$(rpm -qlp --licensefiles "$rpm")" = /usr/share/doc/palabras/LICENSE ] || { echo "LICENSE is not marked as the license"; exit 1; }

mkdir "$work/root"
rpm2archive - <"$rpm" | tar -xz -C "$work/root"
out=$(printf 'hola mundo\n\n' | "$work/root/usr/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "the package's program printed: $out"; exit 1; }
echo "$(basename "$rpm"): $(wc -l <<<"$files") files, its program runs"
