#!/usr/bin/env bash
# The source tarball, made as the README says, from the source root, leaves nothing in the
# tree and holds exactly the files git tracks and their folders; it builds and passes its
# tests the way a distribution builds it: out of tree, from a folder it cannot write to,
# with the long test turned off by the option for it, not by a ctest argument.
set -euo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
version=$3
cmake_command=$4
ctest_command=$5
cpack_command=$6
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$source_dir" ]; then
  echo "skipped: $source_dir is not a git checkout, so there is no list of tracked files to match"
  exit 77
fi
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

tree_state() { git -C "$source_dir" status --porcelain --ignored --untracked-files=all -- . ':!build'; }
before=$(tree_state)
(cd "$source_dir" && "$cpack_command" --config "$build_dir/CPackSourceConfig.cmake" -G TGZ >/dev/null)
after=$(tree_state)
if [ "$before" != "$after" ]; then
  echo "cpack, run from the source root, changed the tree:"
  diff <(echo "$before") <(echo "$after") | grep '^[<>]' || true
  exit 1
fi
tarball=$work/palabras-$version.tar.gz
mv "$build_dir/palabras-$version.tar.gz" "$tarball"

held=$(tar -tzf "$tarball" | sort)
tracked=$(git -C "$source_dir" ls-files | sed "s|^|palabras-$version/|" |
  awk -F/ '{ print; path = $1 "/"; for (i = 2; i < NF; i++) { path = path $i "/"; print path } }' | sort -u)
if [ "$held" != "$tracked" ]; then
  echo "the tarball and git ls-files, with their folders, differ (< tarball only, > tracked only):"
  diff <(echo "$held") <(echo "$tracked") | grep '^[<>]' || true
  exit 1
fi

# Root writes through any mode bits, so as root the build runs as nobody.
builder=()
if [ "$(id -u)" = 0 ]; then
  builder=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
mkdir "$work/source" "$work/build" "$work/home"
tar -xzf "$tarball" -C "$work/source"
chmod -R a-w "$work/source"
[ ${#builder[@]} = 0 ] || chown 65534:65534 "$work/build" "$work/home"
chmod 755 "$work"
tree=$work/source/palabras-$version
if "${builder[@]}" touch "$tree/probe" 2>/dev/null; then
  echo "the unpacked source is writable by its builder: the test would prove nothing"
  exit 1
fi

run() { "${builder[@]}" env HOME="$work/home" "$@" >>"$work/build.log" 2>&1; }
if ! { run "$cmake_command" -S "$tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPALABRAS_LONG_TESTS=OFF &&
  run "$cmake_command" --build "$work/build" &&
  run "$ctest_command" --test-dir "$work/build" --output-on-failure; }; then
  cat "$work/build.log"
  exit 1
fi
if grep -q 'LongStream' "$work/build.log"; then
  echo "PALABRAS_LONG_TESTS=OFF, and the long test still ran"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/build.log"
