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

# A tarball of unreleased changes (VERSION+git) is packaged as a snapshot: palabras.spec's
# version is the tarball's, with a %changelog entry for it, as a packager would write.
if [[ $version == *+git ]]; then
  sed -e "s/^Version: .*/Version:        $version/" \
    -e "/^%changelog/a * $(LC_ALL=C date '+%a %b %d %Y') $(sed -n 's/^\* [A-Za-z]* [A-Za-z]* [0-9]* [0-9]* \(.*\) - .*/\1/p;' "$spec" | head -n 1) - $version-1\n- Snapshot of unreleased changes." \
    "$spec" >"$work/palabras.spec"
  spec=$work/palabras.spec
fi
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

# The license folder and whether the manual page is compressed are the distribution's choice.
files=$(rpm -qlp "$rpm" | grep -v -e '^/usr/lib/\.build-id' -e '^/usr/share/licenses/' | sed 's/\.1\.gz$/.1/')
expected=$(printf '%s\n' /usr/bin/palabras /usr/share/doc/palabras/CHANGELOG.md \
  /usr/share/doc/palabras/README.md /usr/share/man/man1/palabras.1)
[ "$files" = "$expected" ] || { printf 'package holds:\n%s\n' "$files"; exit 1; }
license=$(rpm -qlp --licensefiles "$rpm")
[[ $license =~ ^/usr/share/licenses/palabras[^/]*/LICENSE$ ]] || { echo "the license files: $license"; exit 1; }

mkdir "$work/root"
rpm2archive - <"$rpm" | tar -xz -C "$work/root"
out=$(printf 'hola mundo\n\n' | "$work/root/usr/bin/palabras")
[ "$out" = "El total de palabras es: 3" ] || { echo "the package's program printed: $out"; exit 1; }
echo "$(basename "$rpm"): $(wc -l <<<"$files") files and $license, its program runs"
