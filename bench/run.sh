#!/usr/bin/env bash
# The macro's costs to its users: clean build and expansion inside rustc,
# against a syn-based peer and the floor (see run.py for what each row is).
#
# usage: bash bench/run.sh [--functions N] [--build-runs R] [--build-jobs 1,2,4,all] [--expand-runs R]
#                          [--skip-build] [--skip-expand] [--profile N] [--before DIR]
set -euo pipefail
# Paths among the arguments (--before DIR) are the caller's.
export KELVO_BENCH_CALLER_DIR="$PWD"
cd "$(dirname "$0")"
# The syn peer builds from Debian's packaged crate sources; callgrind for --profile.
need=()
for p in librust-syn-dev librust-quote-dev librust-proc-macro2-dev valgrind cmake; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi
exec python3 run.py "$@"
