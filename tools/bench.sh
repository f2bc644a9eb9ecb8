#!/usr/bin/env bash
# Benchmarks: the engine alone (Google Benchmark, medians of 5 repetitions),
# then the macro's costs to its users (bench/run.sh: clean build and expansion
# inside rustc, against a syn-based peer and the floor).
#
# usage: tools/bench.sh [--engine-only] [ARGS...]   (ARGS go to bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
engine_only=0
if [ "${1:-}" = "--engine-only" ]; then engine_only=1; shift; fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "==> engine benchmark"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELVO_BENCHMARKS=ON -DKELVO_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target instrument_benchmark >/dev/null
if ! build-bench/instrument_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/engine.json" --benchmark_out_format=json >/dev/null 2>"$work/engine.err"; then
  cat "$work/engine.err" >&2
  exit 1
fi

# Instrument: copy of the inputs + instrument(); Copy: that copy alone; FloorIn / FloorInOut: the
# inputs (and the output) rebuilt token by token, the least a bridge converting every token pays.
python3 - "$work/engine.json" <<'EOF'
import json, sys
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    kind, case = b["run_name"].split("/", 1)
    rows.setdefault(case, {})[kind] = b
print(f"{'case':<15}{'tokens':>7}{'instrument ns':>15}{'copy ns':>9}{'engine ns':>11}"
      f"{'Mtok/s':>8}{'floor-in ns':>13}{'ratio':>8}{'floor-io ns':>13}{'ratio':>8}")
for case, r in rows.items():
    t = {k: v["real_time"] * scale[v["time_unit"]] for k, v in r.items()}
    engine = t["Instrument"] - t["Copy"]
    toks = r["Instrument"]["tokens"]
    print(f"{case:<15}{toks:>7.0f}{t['Instrument']:>15.0f}{t['Copy']:>9.0f}{engine:>11.0f}"
          f"{r['Instrument']['tokens/s'] / 1e6:>8.2f}{t['FloorIn']:>13.0f}{engine / t['FloorIn']:>7.1f}x"
          f"{t['FloorInOut']:>13.0f}{engine / t['FloorInOut']:>7.1f}x")
print("engine ns = instrument ns - copy ns; ratios are engine ns over each floor (medians of 5)")
EOF

[ "$engine_only" = 1 ] && exit 0
echo
echo "==> the macro's costs to its users"
bash bench/run.sh "$@"
