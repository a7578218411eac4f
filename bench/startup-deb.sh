#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# How much it costs to start and run the Debian package's taulukot, which loads the system's
# libc6 and libstdc++6 (and libgcc_s through it), beside an empty dynamic C program
# (int main(void) { return 0; }, built with the C compiler's default flags) and beside the
# obvious build, the project's own with the shared runtimes (TAULUKOT_STATIC_LINK=OFF), all
# measured side by side in one run, as bench/startup.sh measures the static program:
# instructions (valgrind's callgrind), wall time (hyperfine, no shell between) and peak
# resident memory (GNU time). Wall time and memory are medians of runs taken in rounds whose
# order turns, so that no program always runs first. It prints the figures, the ratios and
# their bounds, and exits 1 when a ratio is over its bound: against the empty program, at most
# 15x the instructions, 2.3x the wall time and 3.4x the peak memory (loading and relocating
# libstdc++6, and its start-up, are most of it: the price of its security updates through apt).
# The ratio to the obvious build, which the package's program is but for its stripping and
# release flags, is shown, with no bound. A benchmark, not a test: run it on a quiet machine.
# Needs Debian's valgrind, hyperfine, jq and time.
#
#   bench/startup-deb.sh [PROGRAM]   default: builds and measures the deb-amd64 preset's program
#   ROUNDS=20 RUNS=20                rounds, and runs of each program in a round
set -euo pipefail
program=${1:-}
[ -z "$program" ] || program=$(realpath "$program")  # before the cd, which a relative one needs
cd "$(dirname "$0")/.."
source cmake/shell/common.sh
source bench/measure.sh
rounds=${ROUNDS:-20}
runs=${RUNS:-20}
make_work_folder
program=$(program_of deb-amd64 "$program")
readelf -d "$program" | grep -q '(NEEDED)' ||
  fail "$program loads no shared library: bench/startup.sh measures a static program"
empty_program
cmake -S . -B "$work/obvious" -G Ninja -DTAULUKOT_STATIC_LINK=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/obvious" >/dev/null
names=(empty deb obvious)
programs=("$work/empty" "$program" "$work/obvious/taulukot")

for round in $(seq "$rounds"); do
  # Each round starts with the next program in turn.
  order=()
  for i in 0 1 2; do order+=("${programs[$(((round + i) % 3))]}"); done
  # hyperfine gives each program /dev/null for standard input and output.
  hyperfine -N --warmup 3 --runs "$runs" --style none --export-json "$work/wall-$round.json" \
    "${order[@]}" >/dev/null 2>"$work/hyperfine.log" || fail "hyperfine failed:" "$work/hyperfine.log"
  for _ in $(seq "$runs"); do
    for i in 0 1 2; do
      k=$(((round + i) % 3))
      /usr/bin/time -f %M -a -o "$work/peak-${names[$k]}" "${programs[$k]}" </dev/null >/dev/null
    done
  done
done


figures=()
for k in 0 1 2; do
  figures+=("$(instructions "${programs[$k]}")" "$(wall "${programs[$k]}")"
    "$(median <"$work/peak-${names[$k]}")")
done
awk -v rounds="$rounds" -v runs="$runs" -v figures="${figures[*]}" '
function row(what, i, unit, bound) {
  e = f[i]; d = f[i + 3]; o = f[i + 6]; ratio = d / e
  printf "%-13s %10d %10d %10d %-3s %6.2f (at most %.2f)%s %6.3f\n", what, e, d, o, unit,
         ratio, bound, ratio <= bound ? "" : " OVER", d / o
  return ratio <= bound
}
BEGIN {
  split(figures, f, " ")
  printf "the .deb'\''s taulukot against an empty C program, beside the obvious build (shared " \
         "runtimes, unstripped),\n%d rounds of %d runs each, by turns\n", rounds, runs
  printf "%-13s %10s %10s %10s %-3s %6s %15s %6s\n", "", "empty C", ".deb", "obvious", "",
         "ratio", "", "/obvious"
  ok = row("instructions", 1, "", 15)
  ok = row("wall time", 2, "us", 2.3) && ok
  ok = row("peak memory", 3, "KiB", 3.4) && ok
  exit ok ? 0 : 1
}'
