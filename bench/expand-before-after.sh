#!/usr/bin/env bash
# kelvo-expand's wall time on one generated file of instrumented functions, in each mode
# (default, --json, --parse, and --fn of one function), this checkout against a git
# revision (default main), in the same run: runs alternate between the two builds, and
# `cat FILE > /dev/null` is the floor of reading the file at all. Prints the median and
# range of each, and the ratio of the medians, after / before.
#
# Usage: bash bench/expand-before-after.sh [REV] [MEGABYTES] [RUNS]   (default: main 20 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-main}
mb=${2:-20}
runs=${3:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/before-src"
git -C "$root" archive "$rev" | tar -x -C "$work/before-src"
build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF >/dev/null
  cmake --build "$2" -j 4 --target kelvo-expand >/dev/null
}
build "$work/before-src" "$work/before"
build "$root" "$work/after"
input=$work/input.rs
bash "$root/bench/gen-instrumented.sh" "$mb" > "$input"
echo "input: $(stat -c %s "$input") bytes, $runs runs each"

seconds() {  # the wall time of one run of "$@", output dropped; a run that fails ends the bench
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2> "$work/stderr" || { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
# "MEDIAN s (MIN-MAX)" of the numbers on standard input
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f s (%.3f-%.3f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
median() { summary | cut -d' ' -f1; }

for run in $(seq "$runs"); do seconds cat "$input" >> "$work/floor"; done
echo "floor (cat FILE): $(summary < "$work/floor")"
printf '%-10s %-24s %-24s %s\n' mode before after after/before
for mode in default --json --parse --fn; do
  args=("$input")
  case $mode in
    --json | --parse) args=("$mode" "$input") ;;
    --fn) args=(--fn load_1000 "$input") ;;  # new: no before
  esac
  : > "$work/b"
  : > "$work/a"
  for run in $(seq "$runs"); do
    [ "$mode" = --fn ] || seconds "$work/before/kelvo-expand" "${args[@]}" >> "$work/b"
    seconds "$work/after/kelvo-expand" "${args[@]}" >> "$work/a"
  done
  if [ "$mode" = --fn ]; then
    printf '%-10s %-24s %-24s %s\n' "$mode" - "$(summary < "$work/a")" -
  else
    ratio=$(echo "$(median < "$work/a") / $(median < "$work/b")" | bc -l)
    printf '%-10s %-24s %-24s %.3f\n' "$mode" "$(summary < "$work/b")" "$(summary < "$work/a")" "$ratio"
  fi
done
