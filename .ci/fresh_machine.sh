#!/usr/bin/env bash
# fresh_machine.sh CODENAME...: the README's two commands on a new Debian system that has
# apt and nothing else until the README's install line runs. For each release named, a
# minimal system is made with mmdebstrap from this machine's own Debian mirrors, the one
# fenced line of the README that starts `sudo apt-get install` runs in it as root, without
# sudo and without recommended packages (so what it names must be enough), and then the
# README's `cmake --workflow` lines run on a copy of the tree. Both lines are read from
# README.md, so the README cannot name one thing while this checks another. Prints one
# line per step with its time; a failing step's output follows its line. Run as root,
# with mmdebstrap installed.
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || { echo "usage: $0 CODENAME..." >&2; exit 2; }

# The fenced lines of the README's section on building, running and testing.
section_lines=$(awk '/^## / { inside = ($0 == "## Build, run and test") }
  inside && /^```/ { fenced = !fenced; next }
  inside && fenced' README.md)
install_line=$(grep '^sudo apt-get install ' <<<"$section_lines" || true)
commands=$(grep '^cmake --workflow ' <<<"$section_lines" || true)
[ "$(grep -c . <<<"$install_line")" = 1 ] || { echo "README.md holds no single install line"; exit 1; }
[ "$(grep -c . <<<"$commands")" = 2 ] || { echo "README.md holds no two cmake --workflow lines"; exit 1; }

# This machine's Debian sources as apt reads them, whichever file format holds them: one
# "URI SUITE COMPONENT" a line, for this machine's release and its -updates and -security.
host_codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
host_sources=$(apt-get indextargets --format '$(ORIGIN) $(REPO_URI) $(CODENAME) $(COMPONENT)' |
  awk -v host="$host_codename" '$1 == "Debian" && ($3 == host || index($3, host "-") == 1) { print $2, $3, $4 }' |
  sort -u)
[ -n "$host_sources" ] || { echo "apt knows no Debian source for $host_codename here"; exit 1; }

work=$PWD/build/fresh-machine
# What a run that was killed left; its mounts went with its namespaces.
rm -rf "$work"
mkdir -p "$work"
tree=$(mktemp "$work/tree.XXXXXX.tar")
trap 'rm -rf "$work"' EXIT
# What a clone would hold, with the changes not yet committed.
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf "$tree" 2>/dev/null

# step LABEL COMMAND...: runs it with its output in the log, then prints the label and the
# time it took, and on failure the end of that output.
step() {
  local label=$1 start=$SECONDS status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  printf '%s  %4d s  %s\n' "$system" $((SECONDS - start)) "$label"
  if ((status)); then
    tail -n 80 "$log" | sed "s/^/$system  /"
    echo "$system: failed with status $status: $label"
    return "$status"
  fi
}

# inside COMMAND: runs a shell command as root in the new system, in a mount namespace of
# its own, so that its /proc and the rest go when it ends, whatever ends it.
inside() {
  unshare --mount --propagation private --pid --fork -- bash -c '
    root=$1
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs tmpfs "$root/dev/shm"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/bash -euo pipefail -c "$2"' bash "$root" "$1" </dev/null
}

# check_system CODENAME: the whole check on one new system, its lines prefixed with its name.
check_system() {
  local codename=$1 command sources
  system="debian-$codename"
  root=$work/$codename
  log=$work/$codename.log
  sources=$(awk -v host="$host_codename" -v target="$codename" \
    '{ sub("^" host, target, $2); print "deb", $1, $2, $3 }' <<<"$host_sources")
  step "mmdebstrap --variant=apt $codename: $(tr '\n' ';' <<<"$sources")" \
    mmdebstrap --variant=apt --mode=root "$codename" "$root" - <<<"$sources"
  # The answers a person gives at apt's prompt, and the recommended packages left out.
  printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\n' \
    >"$root/etc/apt/apt.conf.d/90fresh-machine"
  printf '%s  %s\n' "$system" "$(. "$root/etc/os-release" && echo "$PRETTY_NAME")"
  step "apt-get update" inside 'apt-get update'
  step "${install_line#sudo }" inside "${install_line#sudo }"
  printf '%s  %s; %s\n' "$system" "$(inside 'c++ --version | head -n 1')" \
    "$(inside 'cmake --version | head -n 1')"
  mkdir "$root/root/palabras"
  tar -xf "$tree" -C "$root/root/palabras"
  while read -r command; do
    step "$command" inside "cd /root/palabras && $command"
    # What the program printed, ctest's summary, and the tests it skipped.
    grep -E '^El total de palabras es: |tests passed|\(Skipped\)' "$log" | sed "s/^[[:space:]]*/$system  /" || true
  done <<<"$commands"
  rm -rf "$root"
}

# The systems side by side: much of each one's time is spent waiting on the mirror and the
# disk, which the other's compiles fill.
pids=()
for codename in "$@"; do
  check_system "$codename" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit "$failed"
