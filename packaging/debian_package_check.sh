#!/usr/bin/env bash
# Packages the source tarball as a Debian maintainer would: unpacked, with packaging/debian
# as its debian/ and no other change, built by dpkg-buildpackage.
#   debian_package_check.sh TARBALL
#     The native package, its tests run in the build: blhc judges the build log, lintian the
#     package, hardening-check its program; the package holds what it should and its program
#     counts; the autopkgtest passes against that program, unpacked here rather than
#     installed. A second build, from another folder, at another time and in another time
#     zone, under the nocheck profile with GoogleTest's files hidden, gives the same package.
#   debian_package_check.sh ARCH... TARBALL
#     Cross-built for each ARCH under the cross and nocheck profiles, in a throwaway overlay
#     of this system where dpkg has ARCH's libc6, which dh_shlibdeps reads (this system's
#     dpkg is left as it is: the cross libc that the compilers and qemu-user use would clash
#     with a foreign libc6 in the system's library folders). lintian judges each
#     package; its program is built for ARCH, the package depends on libc6 alone at a version
#     that has every symbol version the program asks for, and it counts under qemu-user.
#   debian_package_check.sh --tests ARCH TARBALL
#     Cross-built for ARCH under the cross profile alone: the tests are built, and the build
#     passes with them reported as not run, there being nothing to run them.
# A tarball of unreleased changes (VERSION+git) first gets a snapshot entry at the top of
# debian/changelog, as a packager of a snapshot would add.
set -euo pipefail
with_tests=false
if [ "$1" = --tests ]; then
  with_tests=true
  shift
fi
tarball=$(realpath "${!#}")
foreign=("${@:1:$#-1}")
packaging=$(realpath "$(dirname "$0")")
name=$(basename "$tarball" .tar.gz)
version=${name#palabras-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
snapshot_date=$(date -R)

# unpack FOLDER: the tarball in FOLDER with its debian/; prints the tree.
unpack() {
  mkdir -p "$1"
  tar -xzf "$tarball" -C "$1"
  local tree=$1/$name
  cp -r "$packaging/debian" "$tree/debian"
  if [[ $version == *+git ]]; then
    local maintainer
    maintainer=$(sed -n 's/^Maintainer: //p' "$tree/debian/control")
    { printf 'palabras (%s-1) unstable; urgency=medium\n\n  * Snapshot of unreleased changes.\n\n -- %s  %s\n\n' \
        "$version" "$maintainer" "$snapshot_date"
      cat "$packaging/debian/changelog"; } >"$tree/debian/changelog"
  fi
  echo "$tree"
}

# build TREE LOG DPKG-BUILDPACKAGE-OPTION...: the binary packages, or the log's end.
build() {
  local tree=$1 log=$2
  if ! (cd "$tree" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$(nproc)" \
    dpkg-buildpackage -us -uc -b "${@:3}") >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
}

# As root lintian says it should not be; that line is not about the package.
judge() {
  echo "lintian $(basename "$1"):"
  lintian --fail-on error,warning "$1" 2> >(grep -v 'running with root privileges' >&2)
}

counts() {
  local out
  out=$(printf 'hola mundo\n\n' | "${@}")
  [ "$out" = "El total de palabras es: 3" ] || { echo "the package's program printed: $out"; exit 1; }
}

# The program is for ARCH when it asks for the dynamic loader of ARCH's C library, which
# differs on every architecture (armhf's from armel's too), and then runs under ARCH's qemu.
for_arch() {
  local program=$1 triple=$2 loader
  loader=$(readelf --program-headers "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
  [ -n "$loader" ] && [ -e "/usr/$triple$loader" ] ||
    { echo "the program asks for the loader '$loader', which /usr/$triple has not"; exit 1; }
}

# libc6, unqualified, at a version no older than any glibc symbol version the program asks for.
libc_dependency() {
  local deb=$1 program=$2 depends needed
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends =~ ^libc6\ \(\>=\ ([0-9.]+)\)$ ]] || { echo "Depends: $depends"; exit 1; }
  for needed in $(readelf --wide --version-info "$program" | sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p'); do
    dpkg --compare-versions "${BASH_REMATCH[1]}" ge "$needed" ||
      { echo "Depends: $depends, but the program needs GLIBC_$needed"; exit 1; }
  done
  echo "Depends: $depends"
}

# in_foreign_system PACKAGES COMMAND...: COMMAND in an overlay of this system, thrown away
# after, where dpkg has the architectures of foreign and PACKAGES installed; only $work is
# shared with this system.
in_foreign_system() {
  local setup="for arch in ${foreign[*]}; do dpkg --add-architecture \$arch; done
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get install -qq -y --no-install-recommends $1 >/dev/null"
  # shellcheck disable=SC2016 # expanded by the shell that unshare starts
  unshare --mount --fork bash -euo pipefail -c '
    work=$1 setup=$2
    shift 2
    mkdir "$work/system"
    mount -t tmpfs none "$work/system"
    mkdir "$work/system/upper" "$work/system/work" "$work/system/root"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$work/system/upper,workdir=$work/system/work" "$work/system/root"
    for folder in /proc /sys /dev; do mount --rbind "$folder" "$work/system/root$folder"; done
    mount --bind "$work" "$work/system/root$work"
    exec chroot "$work/system/root" bash -euo pipefail -c "$setup; \"\$@\"" - "$@"
  ' - "$work" "$setup" "${@:2}"
}
export -f build
# The foreign libc6 at this system's version, as multiarch wants.
libc_version=$(dpkg-query -W -f '${Version}' libc6)
libc6s=$(printf "libc6:%s=$libc_version " "${foreign[@]}")

if $with_tests; then
  arch=${foreign[0]}
  tree=$(unpack "$work/tests")
  in_foreign_system "$libc6s libgtest-dev:$arch" build "$tree" "$work/build.log" -a"$arch" -Pcross
  grep -E 'Test +#|tests passed' "$work/build.log"
  exit 0
fi

if ((${#foreign[@]})); then
  for arch in "${foreign[@]}"; do
    unpack "$work/$arch" >/dev/null
  done
  # shellcheck disable=SC2016 # expanded in the foreign system
  DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} nocheck" in_foreign_system "$libc6s" bash -c '
    name=$1
    shift
    for arch in "$@"; do build "$0/$arch/$name" "$0/$arch.log" -a"$arch" -Pcross,nocheck; done' \
    "$work" "$name" "${foreign[@]}"
  for arch in "${foreign[@]}"; do
    deb=$(echo "$work/$arch"/palabras_*_"$arch".deb)
    judge "$deb"
    dpkg-deb -x "$deb" "$work/$arch/root"
    program=$work/$arch/root/usr/bin/palabras
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
      { echo "Architecture: $(dpkg-deb -f "$deb" Architecture)"; exit 1; }
    triple=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
    for_arch "$program" "$triple"
    libc_dependency "$deb" "$program"
    qemu=qemu-${triple%%-*}
    case $arch in
      i386) counts "$program" ;; # an x86-64 kernel runs it
      s390x) counts "$qemu" -cpu max -L "/usr/$triple" "$program" ;;
      *) counts "${qemu/powerpc/ppc}" -L "/usr/$triple" "$program" ;;
    esac
    echo "$(basename "$deb"): a program for $arch that counts"
  done
  exit 0
fi

tree=$(unpack "$work/one")
build "$tree" "$work/build.log"
grep -E '^[0-9]+% tests passed' "$work/build.log"
# debian/copyright is .reuse/dep5 with the license's text, as the format wants it.
{ cat "$tree/.reuse/dep5"; printf '\nLicense: MIT\n'; sed -n '/^Permission/,$p' "$tree/LICENSE" | sed 's/^$/./; s/^/ /'; } |
  cmp - "$tree/debian/copyright"

echo "blhc:"
blhc --all --debian "$work/build.log"
debian_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
deb=$work/one/palabras_${debian_version}_$(dpkg --print-architecture).deb
judge "$deb"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }')
expected=$(printf './usr/%s\n' bin/palabras share/doc/palabras/README.md.gz share/doc/palabras/changelog.Debian.gz \
  share/doc/palabras/changelog.gz share/doc/palabras/copyright share/man/man1/palabras.1.gz)
[ "$files" = "$expected" ] || { printf 'the package holds:\n%s\n' "$files"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
# debhelper takes the installed CHANGELOG.md for the upstream changelog.
zcat "$work/root/usr/share/doc/palabras/changelog.gz" | cmp - "$tree/CHANGELOG.md"
zcat "$work/root/usr/share/man/man1/palabras.1.gz" | head -n 1 | grep -qF "\"palabras $version\"" ||
  { echo "the manual page is not of $version"; exit 1; }
# This dpkg's hardening=+all gives no -fcf-protection (nor -fstack-clash-protection,
# which hardening-check reports without failing).
hardening-check --nocfprotection "$work/root/usr/bin/palabras"
counts "$work/root/usr/bin/palabras"

echo "autopkgtest, against $work/root/usr/bin/palabras:"
mkdir "$work/autopkgtest"
grep -qx 'Tests: suite' "$tree/debian/tests/control"
if ! (cd "$tree" && AUTOPKGTEST_TMP=$work/autopkgtest PALABRAS_UNDER_TEST=$work/root/usr/bin/palabras \
  debian/tests/suite) >"$work/autopkgtest.log" 2>&1; then
  tail -n 60 "$work/autopkgtest.log"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/autopkgtest.log"

# The same package again, elsewhere, without GoogleTest: its headers and CMake files are
# hidden under empty folders for this build alone.
sleep 1
tree=$(unpack "$work/two/deeper/elsewhere")
hide=()
for folder in /usr/include/gtest /usr/include/gmock "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake/GTest" \
  /usr/src/googletest; do
  [ ! -d "$folder" ] || hide+=("mount -t tmpfs none $folder;")
done
DEB_BUILD_OPTIONS=nocheck TZ=Pacific/Kiritimati unshare --mount bash -c \
  "${hide[*]} build '$tree' '$work/nocheck.log' -Pnocheck"
second=$work/two/deeper/elsewhere/$(basename "$deb")
cmp "$deb" "$second"
echo "the same package from another folder, under nocheck without GoogleTest: $(basename "$deb") ($(wc -c <"$deb") bytes)"
