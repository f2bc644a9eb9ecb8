#!/usr/bin/env bash
# Peak resident memory of kelvo-expand (default output, --json, --parse) on a generated
# file of ordinary instrumented functions, in bytes per input byte. Big inputs need
# several GB: run one at a time.
#
# Usage: tools/peak-memory.sh [MEGABYTES] [KELVO_EXPAND_BINARY]   (default: 50 build/kelvo-expand)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-50}
expand=${2:-$root/build/kelvo-expand}
[ -x "$expand" ] || { echo "no $expand: build first" >&2; exit 2; }
input=$(mktemp --suffix=.rs)
trap 'rm -f "$input"' EXIT

bash "$root/bench/gen-instrumented.sh" "$mb" > "$input"
bytes=$(stat -c %s "$input")
echo "input: $bytes bytes"

for mode in default --json --parse; do
  args=("$input")
  [ "$mode" = default ] || args=("$mode" "$input")
  kb=$( { /usr/bin/time -v "$expand" "${args[@]}" > /dev/null; } 2>&1 | awk '/Maximum resident set size/ { print $NF }')
  awk -v m="$mode" -v kb="$kb" -v n="$bytes" 'BEGIN { printf "%-8s peak %d MB, %.1f bytes per input byte\n", m, kb / 1024, kb * 1024 / n }'
done
