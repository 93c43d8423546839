#!/usr/bin/env bash
# The source tarball holds exactly the files git tracks, and builds and passes its tests
# the way a distribution builds it: out of tree, from a folder it cannot write to.
set -euo pipefail
source_dir=$(realpath "$1")
build_dir=$2
cpack_command=$3
version=$4
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$source_dir" ]; then
  echo "skipped: $source_dir is not a git checkout, so there is no list of tracked files to match"
  exit 77
fi
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

"$cpack_command" --config "$build_dir/CPackSourceConfig.cmake" -G TGZ -B "$work/out" >/dev/null
tarball=$work/out/palabras-$version.tar.gz
[ -f "$tarball" ] || { echo "no $tarball; cpack made: $(ls "$work/out")"; exit 1; }

held=$(tar -tzf "$tarball" | grep -v '/$' | sort)
tracked=$(git -C "$source_dir" ls-files | sed "s|^|palabras-$version/|" | sort)
if [ "$held" != "$tracked" ]; then
  echo "the tarball and git ls-files differ (< tarball only, > tracked only):"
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
if ! { run cmake -S "$tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  run cmake --build "$work/build" &&
  run ctest --test-dir "$work/build" -LE long --output-on-failure; }; then
  cat "$work/build.log"
  exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/build.log"
