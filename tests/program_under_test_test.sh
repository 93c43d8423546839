#!/usr/bin/env bash
# The suite runs the program that PALABRAS_UNDER_TEST names: a stand-in that prints the
# right line for one input and ignores the rest is spawned, and the suite fails.
set -euo pipefail
suite=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/stand_in" <<STAND_IN
#!/bin/sh
touch "$work/spawned"
echo 'El total de palabras es: 3'
STAND_IN
chmod +x "$work/stand_in"
# The tests of the program's output on inputs of every kind: the rest of the suite spawns it
# the same way, and some of it waits on what a real count does before it gives up.
if PALABRAS_UNDER_TEST=$work/stand_in "$suite" --gtest_brief=1 \
  --gtest_filter='Table/*:Differential.*:Stream.*' >"$work/log" 2>&1; then
  echo "the suite passed with a program that always prints the same line"
  exit 1
fi
[ -e "$work/spawned" ] || { cat "$work/log"; echo "the suite never ran PALABRAS_UNDER_TEST"; exit 1; }
failed=$(grep -c '^\[  FAILED  \] [A-Za-z]' "$work/log" || true)
echo "with the stand-in, $failed tests failed"
