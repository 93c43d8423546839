#!/usr/bin/env bash
# The version of a release is written in four places, which must agree: project(),
# CHANGELOG.md's newest release, packaging/debian/changelog and packaging/palabras.spec,
# each with the release's date. A build with changes under [Unreleased] is labelled
# VERSION+git, not as the release it follows, and the manual page it installs says which.
set -euo pipefail
source_dir=$1
version=$2
label=$3
manual_page=$4
export LC_ALL=C
failures=0
differ() { echo "$1"; failures=$((failures + 1)); }

heading=$(grep -m1 -E '^## \[[0-9]' "$source_dir/CHANGELOG.md")
[[ $heading =~ ^##\ \[([^]]+)\]\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]] ||
  { echo "CHANGELOG.md's newest release heading: $heading"; exit 1; }
[ "${BASH_REMATCH[1]}" = "$version" ] || differ "CHANGELOG.md's newest release is ${BASH_REMATCH[1]}, project() says $version"
date=${BASH_REMATCH[2]}

debian=$source_dir/packaging/debian/changelog
debian_version=$(sed -n '1s/^palabras (\([^)]*\)).*/\1/p' "$debian")
[ "${debian_version%-*}" = "$version" ] || differ "packaging/debian/changelog is at $debian_version, the release is $version"
debian_date=$(sed -n '/^ -- /{s/.*>  //p;q}' "$debian")
[ "$debian_date" = "$(date -u -d "$date" '+%a, %d %b %Y %H:%M:%S +0000')" ] ||
  differ "packaging/debian/changelog's newest entry is of $debian_date, the release of $date"

rpm_recipe=$source_dir/packaging/palabras.spec
rpm_version=$(sed -n 's/^Version: *//p' "$rpm_recipe")
[ "$rpm_version" = "$version" ] || differ "palabras.spec's Version is $rpm_version, the release is $version"
rpm_entry=$(sed -n '/^%changelog/{n;p;q}' "$rpm_recipe")
[[ $rpm_entry == "* $(date -u -d "$date" '+%a %b %d %Y') "*" - $version-"* ]] ||
  differ "palabras.spec's newest %changelog entry is '$rpm_entry', the release $version of $date"

unreleased=$(awk '/^## / { inside = ($0 == "## [Unreleased]"); next } inside && /^- /' "$source_dir/CHANGELOG.md")
if [ -n "$unreleased" ]; then
  [ "$label" = "$version+git" ] || differ "CHANGELOG.md lists unreleased changes, yet the build is labelled $label"
else
  [ "$label" = "$version" ] || differ "CHANGELOG.md lists no unreleased change, yet the build is labelled $label"
fi
title=$(head -n 1 "$manual_page")
[ "$title" = ".TH PALABRAS 1 $date \"palabras $label\" \"User Commands\"" ] ||
  differ "the manual page's title is $title, for $label of $date"
exit $((failures > 0))
