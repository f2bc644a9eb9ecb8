#!/usr/bin/env bash
# The engine's layers, bottom up; a file may include headers of its own layer
# and of the layers below it, never above. The entry (src/lib) sits on the
# generators it calls, and the bridge on the entry. Engine sources include
# nothing from outside the engine: the package carries only the engine. The
# engine's test-only C++ (testing) sits on all of them, and only unit tests
# and their support include it.
set -euo pipefail
cd "$(dirname "$0")/../kelvo-instrument/engine"
layers=(platform/lex platform/syntax src/attr src/expand src/lib bridge testing)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [[ $1 == "${layers[$i]}"/* ]] && { echo "$i"; return; }
  done
  echo -1
}

bad=0
while IFS= read -r file; do
  from=$(rank "$file")
  [ "$from" -ge 0 ] || { echo "$file: in no layer (${layers[*]})" >&2; bad=1; continue; }
  while IFS= read -r header; do
    to=$(rank "$header")
    [[ $header == testing/* && $file =~ _test(\.cpp|_support\.hpp)$|_testing\.hpp$ ]] && continue
    if [ "$to" -lt 0 ]; then
      echo "$file includes $header, which is not in the engine" >&2
      bad=1
    elif [ "$to" -gt "$from" ]; then
      echo "$file includes $header, above its layer ${layers[$from]}" >&2
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform src bridge testing -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.def' \) | sort)
[ "$bad" -eq 0 ] && echo "layers: every include goes down (${layers[*]})"
exit "$bad"
