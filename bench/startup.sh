#!/usr/bin/env bash
# How much more it costs to start and run taulukot than an empty C program
# (int main(void) { return 0; }, built with the C compiler's default flags), measured side by
# side in one run: instructions (valgrind's callgrind), wall time and peak resident memory
# (medians of runs taken by turns). It prints the three ratios and their bounds, and exits 1
# when a ratio is over its bound. A benchmark, not a test: run it on a quiet machine.
#
#   bench/startup.sh [PROGRAM]     default: builds and measures the default preset's program
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-400}

program=${1:-}
if [ -z "$program" ]; then
  (cd "$here/.." && cmake --preset default >/dev/null && cmake --build --preset default >/dev/null)
  program="$here/../build/default/taulukot"
fi
program=$(realpath "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
"${CC:-cc}" -o "$work/empty" "$work/empty.c"
"${CC:-cc}" -O2 -Wall -Wextra -o "$work/spawn" "$here/spawn.c"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" </dev/null 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

read -r empty_wall empty_peak program_wall program_peak \
  <<<"$("$work/spawn" "$runs" "$work/empty" "$program")"
empty_instructions=$(instructions "$work/empty")
program_instructions=$(instructions "$program")

awk -v runs="$runs" \
    -v ei="$empty_instructions" -v pi="$program_instructions" \
    -v ew="$empty_wall" -v pw="$program_wall" \
    -v ep="$empty_peak" -v pp="$program_peak" '
function row(what, empty, mine, unit, bound) {
  ratio = mine / empty
  printf "%-13s %10d %10d %-3s %6.2f  (at most %.2f)%s\n", what, empty, mine, unit, ratio, bound,
         ratio <= bound ? "" : "  OVER"
  return ratio <= bound
}
BEGIN {
  printf "taulukot against an empty C program, %d runs each by turns\n", runs
  printf "%-13s %10s %10s %-3s %6s\n", "", "empty C", "taulukot", "", "ratio"
  ok = row("instructions", ei, pi, "", 1.25)
  ok = row("wall time", ew, pw, "us", 1.10) && ok
  ok = row("peak memory", ep, pp, "KiB", 1.50) && ok
  exit ok ? 0 : 1
}'
