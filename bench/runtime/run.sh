#!/usr/bin/env bash
# Per-call cost of instrumented code that nothing wants, and stack per frame:
# medians and min-max of R runs (default 5) of 10^7 calls per thread.
#
# usage: bench/runtime/run.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$here/../../target/bench-runtime}"
(cd "$here" && cargo build --offline -q --release -j 4)
bin="$CARGO_TARGET_DIR/release/kelvo-runtime-bench"

stats() {  # numbers, one a line -> "median (min-max)"
  sort -n | awk '{ a[NR] = $1 } END { printf "%s (%s-%s)", a[int((NR + 1) / 2)], a[1], a[NR] }'
}

printf '%-44s %s\n' "case (ns per call, per thread)" "median (min-max)"
for row in "plain 1" "plain 16" "off 1" "plain-ret-err 1" "off-ret-err 1" "warn 1" "warn 4" "warn 16" "warn-ret-err 1" "warn-ret-err 16"; do
  set -- $row
  # A run that fails ends the bench, rather than leaving a row of the others.
  out=$(for _ in $(seq "$runs"); do "$bin" "$1" "$2" || exit 1; done) || { echo "$1: failed" >&2; exit 1; }
  printf '%-44s %s\n' "$1, $2 thread(s)" "$(stats <<< "$out")"
done
read -r plain traced < <("$bin" stack)
echo "stack bytes per recursive frame: plain $plain, instrumented $traced"
