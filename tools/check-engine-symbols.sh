#!/usr/bin/env bash
# The engine that the macro crate links holds no entry that only tests use:
# looks for their symbols in the static library its build script made, and in
# the test twin's, which must have them (so that the names looked for are right).
# Takes cargo's arguments (e.g. --target-dir) for both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
# Demangled names (nm -C), each matched up to its parameter list.
test_only=(
  kelvo_bridge_echo
  kelvo::bridge::encode_input
  kelvo::bridge::read_output
  kelvo::bridge::decode_output
  kelvo::syntax::kind_name
  kelvo::syntax::structurally_equal
)

# The OUT_DIR of the build script of the package in folder $1 (named $2), as cargo reports it.
engine_library() {
  cargo build --offline -p "$2" --message-format=json "${@:3}" |
    DIR="file://$PWD/$1" python3 -c '
import json, os, re, sys
# "path+file:///...#0.1.0" and, on older cargo, "NAME 0.1.0 (path+file:///...)"
mine = re.compile(re.escape(os.environ["DIR"]) + "[#)]")
for line in sys.stdin:
    msg = json.loads(line)
    if msg.get("reason") == "build-script-executed" and mine.search(msg["package_id"]):
        print(msg["out_dir"] + "/libkelvo_engine.a")'
}

# Whether the library defines the symbol (a function of any parameters).
has() {
  local names
  names=$(nm -C -g --defined-only "$1" 2>/dev/null | awk 'NF >= 3 { $1 = ""; $2 = ""; sub(/^  /, ""); print }')
  grep -q -x -F "$2" <<< "$names" || grep -q -F "$2(" <<< "$names"
}

shim=$(engine_library kelvo-instrument kelvo-instrument "$@")
twin=$(engine_library tests/echo kelvo-echo "$@")
for lib in "$shim" "$twin"; do
  [ -f "$lib" ] || { echo "no engine library at '$lib'" >&2; exit 1; }
done
bad=0
for symbol in "${test_only[@]}"; do
  if has "$shim" "$symbol"; then
    echo "test-only symbol $symbol is defined in the macro crate's engine ($shim)" >&2
    bad=1
  fi
  if ! has "$twin" "$symbol"; then
    echo "test-only symbol $symbol is missing from the test twin's engine ($twin)" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "the macro crate's engine defines none of: ${test_only[*]}"
exit "$bad"
