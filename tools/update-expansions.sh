#!/usr/bin/env bash
# Rewrites the expected expansions of tests/expand/ after an intended change:
# each NAME.expanded.rs becomes what build/kelvo-expand prints for NAME.rs.
# Review the diff before committing it; the C++ tests check the files and
# kelvo/tests/expanded.rs compiles and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
expand=${KELVO_EXPAND:-build/kelvo-expand}
[ -x "$expand" ] || { echo "no $expand: build it first (cmake --build build)" >&2; exit 1; }
for input in tests/expand/*.rs; do
  case $input in *.expanded.rs) continue ;; esac
  "$expand" "$input" > "${input%.rs}.expanded.rs"
done
