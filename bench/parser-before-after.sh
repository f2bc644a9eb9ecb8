#!/usr/bin/env bash
# The parser's throughput (tokens/s on the corpus and on one generated file parsed whole)
# and the parse's peak memory per input token, this checkout against a git revision
# (default main), in the same run: bench/engine/parser_benchmark.cpp of this checkout
# built against each one's engine.
#
# Usage: bash bench/parser-before-after.sh [REV]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-main}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/before-src"
git -C "$root" archive "$rev" | tar -x -C "$work/before-src"
cp "$root/bench/engine/parser_benchmark.cpp" "$work/before-src/bench/engine/"
build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKELVO_BENCHMARKS=ON -DKELVO_TESTS=OFF >/dev/null
  cmake --build "$2" -j 4 --target parser_benchmark >/dev/null
}
build "$work/before-src" "$work/before"
build "$root" "$work/after"
for side in before after; do
  echo "== $side ($([ $side = before ] && echo "$rev" || echo "this checkout"))"
  "$work/$side/parser_benchmark" --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(Benchmark|BM_)'
done
