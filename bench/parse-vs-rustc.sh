#!/usr/bin/env bash
# `kelvo-expand --parse` of two builds (before, after) against nightly rustc's
# `-Zparse-crate-root-only`, in the same run: wall time and peak resident memory
# on a generated file of ordinary instrumented functions (median and range of
# RUNS runs), and the peak of the expander over the corpus files in one run.
#
# Usage: bench/parse-vs-rustc.sh BEFORE_KELVO_EXPAND AFTER_KELVO_EXPAND [MEGABYTES] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=$1 after=$2 mb=${3:-50} runs=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/subject.rs
bash "$root/bench/gen-instrumented.sh" "$mb" > "$input"
echo "input: $(stat -c %s "$input") bytes, $runs runs each"

# One run: "seconds kilobytes".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2>&1 || true
  tail -n1 "$work/time"
}
# Median and range of a column of numbers.
summary() { sort -n | awk '{ v[NR] = $1 } END { printf "median %s (range %s..%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

declare -A cmd=(
  [before]="$before --parse $input"
  [after]="$after --parse $input"
  [rustc]="rustc +nightly -Zparse-crate-root-only --edition 2021 $input"
)
for name in before after rustc; do : > "$work/$name"; done
for _ in $(seq "$runs"); do
  for name in before after rustc; do measure ${cmd[$name]} >> "$work/$name"; done
done
for name in before after rustc; do
  printf '%-7s time s: %s; peak MB: %s\n' "$name" "$(awk '{ print $1 }' "$work/$name" | summary)" \
    "$(awk '{ printf "%.0f\n", $2 / 1024 }' "$work/$name" | summary)"
done

list=${KELVO_CORPUS_PACKAGES:-$root/tests/corpus-packages.txt}
if [ -f "$list" ]; then
  "$root/tools/corpus-packages.sh" |
    while read -r p; do dpkg -L "$p" 2>/dev/null | grep '\.rs$' || true; done | sort > "$work/corpus"
  echo "corpus: $(wc -l < "$work/corpus") files, $(xargs -a "$work/corpus" cat | wc -c) bytes, parsed in one run"
  for name in before after; do
    bin=$([ $name = before ] && echo "$before" || echo "$after")
    /usr/bin/time -f '%e %M' -o "$work/time" xargs -a "$work/corpus" "$bin" --parse > /dev/null 2>&1 || true
    printf '%-7s time s, peak KB: %s\n' "$name" "$(tail -n1 "$work/time")"
  done
fi
