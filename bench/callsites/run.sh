#!/usr/bin/env bash
# rustc's cost for the code kelvo's macros leave in a crate: the replay of
# #[instrument]'s output and hand-written call sites, against the log crate
# (see measure.py for what each row is).
#
# usage: bash bench/callsites/run.sh [--functions N] [--call-sites M] [--rounds R]
#                                    [--span-guard enter|entered] [--skip-callgrind] [--before DIR]
set -euo pipefail
export KELVO_BENCH_CALLER_DIR="$PWD"
cd "$(dirname "$0")"
# log from Debian's packaged crate sources; callgrind; cmake for kelvo-expand.
need=()
for p in librust-log-dev valgrind cmake; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
exec python3 measure.py "$@"
