#!/usr/bin/env bash
# Nanoseconds per record through the bridge to log, each way, beside the same
# record without the bridge, in one run: medians and min-max of R runs
# (default 5) of 10^6 records, one thread. Needs librust-log-dev and
# librust-env-logger-dev (tools/check-log-bridge.sh installs them).
#
# usage: bench/log-bridge/run.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$here/../../target/bench-log-bridge}"
(cd "$here" && cargo build --offline -q --release -j 4)
bin="$CARGO_TARGET_DIR/release/kelvo-log-bench"

declare -A median
row() {  # case -> prints "case  median (min-max)", keeps the median
  local values
  values=$(for _ in $(seq "$runs"); do "$bin" "$1"; done | sort -n)
  median[$1]=$(awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' <<<"$values")
  printf '%-24s %8s (%s-%s)\n' "$1" "${median[$1]}" "$(head -1 <<<"$values")" "$(tail -1 <<<"$values")"
}
ratio() { awk -v a="${median[$1]}" -v b="${median[$2]}" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-24s %s\n' "case (ns per record)" "median (min-max)"
for case in log-to-kelvo kelvo-line kelvo-line-located kelvo-to-log log-env-logger \
  log-refused-by-kelvo log-refused-by-nothing log-refused-by-log kelvo-refused-by-log kelvo-refused; do
  row "$case"
done
echo
echo "log -> kelvo, written:  $(ratio log-to-kelvo kelvo-line)x kelvo's own event, $(ratio log-to-kelvo kelvo-line-located)x with the same fields"
echo "kelvo -> log, written:  $(ratio kelvo-to-log log-env-logger)x log's own record"
echo "log -> kelvo, refused:  $(ratio log-refused-by-kelvo log-refused-by-nothing)x a logger that refuses at once"
echo "kelvo -> log, refused:  $(ratio kelvo-refused-by-log kelvo-refused)x kelvo's own refusal"
