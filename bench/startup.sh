#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# How much more it costs to start and run taulukot than an empty C program
# (int main(void) { return 0; }, built with the C compiler's default flags), measured side by
# side in one run: instructions (valgrind's callgrind), wall time (hyperfine, no shell between)
# and peak resident memory (GNU time). Wall time and memory are medians of runs taken in
# rounds whose order alternates, so that neither program always runs first. It prints the
# three ratios and their bounds, and exits 1 when a ratio is over its bound. A benchmark, not a
# test: run it on a quiet machine. Needs release/install-missing bench.
#
#   bench/startup.sh [PROGRAM]     default: builds and measures the default preset's program
#   ROUNDS=20 RUNS=20              rounds, and runs of each program in a round
set -euo pipefail
program=${1:-}
[ -z "$program" ] || program=$(realpath "$program")  # before the cd, which a relative one needs
cd "$(dirname "$0")/.."
source cmake/shell/common.sh
source bench/measure.sh
rounds=${ROUNDS:-20}
runs=${RUNS:-20}
program=$(program_of default "$program")

make_work_folder
empty_program
empty="$work/empty"

for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order=("$empty" "$program"); else order=("$program" "$empty"); fi
  # hyperfine gives each program /dev/null for standard input and output.
  if ! hyperfine -N --warmup 3 --runs "$runs" --style none --export-json "$work/wall-$round.json" \
    "${order[@]}" >/dev/null 2>"$work/hyperfine.log"; then
    fail "hyperfine failed:" "$work/hyperfine.log"
  fi
  for _ in $(seq "$runs"); do
    for command in "${order[@]}"; do
      if [ "$command" = "$empty" ]; then name=empty; else name=program; fi
      /usr/bin/time -f %M -a -o "$work/peak-$name" "$command" </dev/null >/dev/null
    done
  done
done

awk -v rounds="$rounds" -v runs="$runs" \
    -v ei="$(instructions "$empty")" -v pi="$(instructions "$program")" \
    -v ew="$(wall "$empty")" -v pw="$(wall "$program")" \
    -v ep="$(median <"$work/peak-empty")" -v pp="$(median <"$work/peak-program")" '
function row(what, empty, mine, unit, bound) {
  ratio = mine / empty
  printf "%-13s %10d %10d %-3s %6.2f  (at most %.2f)%s\n", what, empty, mine, unit, ratio, bound,
         ratio <= bound ? "" : "  OVER"
  return ratio <= bound
}
BEGIN {
  printf "taulukot against an empty C program, %d rounds of %d runs each, by turns\n", rounds, runs
  printf "%-13s %10s %10s %-3s %6s\n", "", "empty C", "taulukot", "", "ratio"
  ok = row("instructions", ei, pi, "", 1.25)
  ok = row("wall time", ew, pw, "us", 1.10) && ok
  ok = row("peak memory", ep, pp, "KiB", 1.50) && ok
  exit ok ? 0 : 1
}'
