#!/usr/bin/env bash
# The macro inside rustc: time of macro expansion for N instrumented functions
# against the same functions under an attribute that returns its input
# unchanged. Prints the medians of R runs of rustc's own expansion timer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
n=${1:-400}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expand_ms() {  # dir -> milliseconds of expand_crate, one run
  touch "$1/src/lib.rs"
  (cd "$1" && RUSTC_BOOTSTRAP=1 cargo rustc --offline -q --lib -- -Z time-passes 2>&1) |
    awk '/time:.*expand_crate/ { for (i = 1; i <= NF; i++) if ($i == "time:") { v = $(i+1); sub(/;/, "", v); print v * 1000 } }' | head -n 1
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for attr in identity instrument; do
  python3 "$here/gen.py" "$work/$attr" "$n" "$attr"
  (cd "$work/$attr" && CARGO_TARGET_DIR="$work/target-$attr" cargo build --offline -q --lib)
done
for attr in identity instrument; do
  for _ in $(seq "$runs"); do CARGO_TARGET_DIR="$work/target-$attr" expand_ms "$work/$attr"; done | median > "$work/$attr.ms"
done
id=$(cat "$work/identity.ms"); ins=$(cat "$work/instrument.ms")
echo "functions: $n, runs: $runs (medians of rustc's expand_crate time)"
echo "identity attribute:   ${id} ms"
echo "#[instrument]:        ${ins} ms"
awk -v a="$ins" -v b="$id" -v n="$n" 'BEGIN { printf "ratio: %.2fx; extra per function: %.1f us\n", a / b, (a - b) * 1000 / n }'
