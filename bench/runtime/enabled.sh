#!/usr/bin/env bash
# The enabled path beside `log` with `env_logger` (Debian's packaged crates),
# in one run: medians and min-max of R runs (default 5) of each case, then
# allocations per event and per span (a counting global allocator).
#
# usage: bench/runtime/enabled.sh [RUNS]
#   BIN=path/to/enabled runs another build of the same cases (an earlier commit's).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$here/../../target/bench-runtime}"
if [ -z "${BIN:-}" ]; then
  (cd "$here" && cargo build --offline -q --release -j 4 --bin enabled)
  BIN="$CARGO_TARGET_DIR/release/enabled"
fi

stats() {  # numbers, one a line -> "median (min-max)"
  sort -g | awk '{ a[NR] = $1 } END { printf "%s (%s-%s)", a[int((NR + 1) / 2)], a[1], a[NR] }'
}

row() {  # label case threads count; a run that fails ends the bench
  local out
  out=$(for _ in $(seq "$runs"); do "$BIN" "$2" "$3" "$4" || exit 1; done) || { echo "$1: failed" >&2; exit 1; }
  printf '%-46s %s\n' "$1" "$(stats <<< "$out")"
}

echo "events per second, a message with three values to /dev/null: median (min-max)"
for format in line json; do
  for mode in record buffered; do
    row "kelvo $format, $mode, 1 thread" "$format-$mode" 1 1000000
    row "kelvo $format, $mode, 8 threads" "$format-$mode" 8 200000
  done
done
row "env_logger, 8 KiB buffer, 1 thread" env_logger 1 1000000
row "env_logger, 8 KiB buffer, 8 threads" env_logger 8 200000
echo "ns per call: median (min-max)"
row "kelvo, below warn,elsewhere=debug" below-filter 1 20000000
row "env_logger, below warn,elsewhere=debug" env_logger-below-filter 1 20000000
row "kelvo, below it, target app::orders" below-filter-apart 1 20000000
row "env_logger, below it, target app::orders" env_logger-below-filter-apart 1 20000000
row "#[instrument] trivial fn, no-op subscriber" instrument-noop 1 10000000
row "#[instrument] trivial fn, JSON lines (buffered)" instrument-json 1 2000000
row "span, tree (buffered)" span-tree 1 2000000
row "span, tree without durations (buffered)" span-tree-bare 1 2000000
echo "allocations per call"
"$BIN" allocs
