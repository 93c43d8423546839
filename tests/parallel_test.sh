#!/usr/bin/env bash
# The README's recipes with GNU parallel, run as written there, print the program's own
# line for the whole input: with long, blank and CRLF lines, NULs, no final newline, a
# line longer than parallel's block, and pieces left empty.
set -euo pipefail
readme=$1
program=$(realpath "${PALABRAS_UNDER_TEST:-$2}") # the one the suite spawns
emulator=("${@:3}") # what runs the program, for a build of another architecture
if ! parallel --version 2>/dev/null | grep -q '^GNU parallel'; then
  echo "skipped: GNU parallel is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
if ((${#emulator[@]})); then
  printf '#!/usr/bin/env bash\nexec %s "$@"\n' "$(printf '%q ' "${emulator[@]}" "$program")" >"$work/bin/palabras"
  chmod +x "$work/bin/palabras"
else
  ln -s "$program" "$work/bin/palabras"
fi

# The shell lines in the fenced blocks of the README's section on counting in pieces.
shell_lines=$(awk '/^## / { inside = ($0 == "## Counting past one machine") }
  inside && /^```/ { fenced = !fenced; next }
  inside && fenced' "$readme")
definition=$(grep '^sum_counts() ' <<<"$shell_lines" || true)
file_recipe=$(grep -e '--pipepart' <<<"$shell_lines" | grep -v -e ' -S ' || true)
stream_recipe=$(grep -e '--pipe ' <<<"$shell_lines" || true)
for name in definition file_recipe stream_recipe; do
  [ "$(grep -c . <<<"${!name}")" = 1 ] || { echo "the README holds no single line for $name"; exit 1; }
done

# Two totals past 2^53, where floating point would round the sum.
sum=$(printf 'El total de palabras es: %s\n' 9007199254740993 9007199254740993 |
  bash -c "$definition; sum_counts")
[ "$sum" = "El total de palabras es: 18014398509481986" ] || { echo "sum_counts printed: $sum"; exit 1; }

# Runs a recipe in the folder of big.txt, with options for parallel in $PARALLEL.
run_recipe() {
  local recipe=$1 options=$2
  (cd "$work" && PATH="$work/bin:$PATH" PARALLEL=$options \
    bash -c "set -o pipefail; $definition; $recipe" 2>"$work/stderr")
  # parallel says so when a line is longer than its block; nothing else is expected.
  if grep -v '^parallel: Warning: A record was longer than' "$work/stderr"; then
    echo "the recipe wrote the lines above to standard error: $recipe"
    return 1
  fi
}

mixed() {
  perl -e 'srand(11);
    my @bytes = ((("a" .. "z") x 3), ((" ") x 20), "\t", "\r", "\0", "\xe9");
    for (1 .. 30000) {
      my $length = rand() < 0.05 ? 0 : rand() < 0.02 ? int(rand(6000)) : int(rand(130));
      print map({ $bytes[rand @bytes] } 1 .. $length), rand() < 0.3 ? "\r\n" : "\n";
    }'
}
cases=(mixed no_final_newline long_line tiny empty newlines)
make_case() {
  case $1 in
    mixed) mixed ;;
    no_final_newline) mixed; printf 'the last words  of it' ;;
    long_line) head -c 3000000 /dev/zero | tr '\0' 'w' | sed 's/w\{40\}/& /g'; printf '\n\ntail\0 end' ;;
    tiny) printf 'a\n' ;;
    empty) ;;
    newlines) head -c 2000 /dev/zero | tr '\0' '\n' ;;
  esac
}

failures=0
# By default, then forced into many small pieces on as many jobs, whatever the cores here.
split_options="-j 7 --block 100k --joblog $work/jobs"
for name in "${cases[@]}"; do
  make_case "$name" >"$work/big.txt"
  gzip -c "$work/big.txt" >"$work/big.txt.gz"
  expected=$("$work/bin/palabras" <"$work/big.txt")
  for recipe in "$file_recipe" "$stream_recipe"; do
    for options in "" "$split_options"; do
      rm -f "$work/jobs"
      got=$(run_recipe "$recipe" "$options") || { failures=$((failures + 1)); continue; }
      if [ "$got" != "$expected" ]; then
        echo "$name, PARALLEL='$options': $recipe"
        echo "  printed:  $got"
        echo "  expected: $expected"
        failures=$((failures + 1))
      fi
      # Unless the input was cut, the case shows nothing about the sum of pieces.
      if [ "$name" = mixed ] && [ -n "$options" ] && [ "$(($(wc -l <"$work/jobs") - 1))" -lt 2 ]; then
        echo "$name was not cut into pieces: $recipe"
        failures=$((failures + 1))
      fi
    done
  done
done
[ "$failures" = 0 ] || exit 1
echo "${#cases[@]} inputs, 2 recipes, each by default and cut small: all printed the program's line"
