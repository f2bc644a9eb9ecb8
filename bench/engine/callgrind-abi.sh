#!/usr/bin/env bash
# Instructions per macro call, by case, for one or more builds of
# instrument_benchmark side by side: callgrind counts the instructions under
# kelvo_instrument_expand (decoding, engine, encoding) over all its calls in the
# AbiCall benchmark, divided by the number of calls. Instruction counts do not
# depend on the machine's load, so builds compare well even on a busy machine.
#
# usage: bash bench/engine/callgrind-abi.sh BENCHMARK... [-- CASE...]
#        (each BENCHMARK an instrument_benchmark binary; the cases default to all)
set -euo pipefail

builds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do builds+=("$(realpath "$1")"); shift; done
[ $# -gt 0 ] && shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(small medium large async_fn async_wrapper syntax_error)
[ ${#builds[@]} -gt 0 ] || { sed -n '2,10p' "$0" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Calls of the entry and their inclusive instructions, summed over every call site in a callgrind file.
per_call() {
  python3 - "$1" <<'EOF'
import re, sys
names, target, calls, cost, pending, callee = {}, "kelvo_instrument_expand", 0, 0, False, ""
for line in open(sys.argv[1]):
    m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2)
        callee = names.get(m.group(1), "")
        continue
    if line.startswith("calls="):
        pending = callee == target
        if pending:
            calls += int(line.split()[0][6:])
        continue
    if pending:
        cost += int(line.split()[1])
        pending = False
    m = re.match(r"fn=\((\d+)\) (.*)", line)
    if m:
        names[m.group(1)] = m.group(2)
print(f"{cost / calls:.0f}" if calls else "-")
EOF
}

printf '%-16s' case
for b in "${builds[@]}"; do printf '%16s' "$(basename "$(dirname "$b")")"; done
echo
for c in "${cases[@]}"; do
  printf '%-16s' "$c"
  for b in "${builds[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$b" --benchmark_filter="^AbiCall/$c\$" \
      >/dev/null 2>&1
    printf '%16s' "$(per_call "$work/out")"
  done
  echo
done
