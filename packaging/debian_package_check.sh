#!/usr/bin/env bash
# Packages the source tarball as a Debian maintainer would: unpacked, with packaging/debian
# as its debian/ and no other change, built by dpkg-buildpackage with the hardening flags;
# blhc judges the build log, lintian the package, hardening-check its program, and the
# autopkgtest runs the suite against the package's program, unpacked here rather than
# installed into this system.
set -euo pipefail
tarball=$(realpath "$1")
packaging=$(realpath "$(dirname "$0")")
name=$(basename "$tarball" .tar.gz)
version=${name#palabras-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tar -xzf "$tarball" -C "$work"
tree=$work/$name
ln -s "$tarball" "$work/palabras_$version.orig.tar.gz"
cp -r "$packaging/debian" "$tree/debian"
debian_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
[ "${debian_version%-*}" = "$version" ] ||
  { echo "debian/changelog is at $debian_version, the release is $version"; exit 1; }

if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/build.log"
# The copyright file the build makes from .reuse/dep5 and LICENSE is what debian/ holds.
made=$(find "$tree" -path "$tree/obj-*/copyright")
cmp "$made" "$tree/debian/copyright"

echo "blhc:"
blhc --all --debian "$work/build.log"
deb=$work/palabras_${debian_version}_$(dpkg --print-architecture).deb
echo "lintian:"
# As root lintian says it should not be; that line is not about the package.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }'
dpkg-deb -x "$deb" "$work/root"
# This dpkg's hardening=+all gives no -fcf-protection (nor -fstack-clash-protection,
# which hardening-check reports without failing).
hardening-check --nocfprotection "$work/root/usr/bin/palabras"

echo "autopkgtest, against $work/root/usr/bin/palabras:"
mkdir "$work/autopkgtest"
grep -qx 'Tests: suite' "$tree/debian/tests/control"
if ! (cd "$tree" && AUTOPKGTEST_TMP=$work/autopkgtest PALABRAS_UNDER_TEST=$work/root/usr/bin/palabras \
  debian/tests/suite) >"$work/autopkgtest.log" 2>&1; then
  tail -n 60 "$work/autopkgtest.log"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/autopkgtest.log"
