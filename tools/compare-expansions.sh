#!/usr/bin/env bash
# Compares what two builds of kelvo-expand print, byte for byte: `--json` (every token of the
# expansion with its span) and `--parse` over the expansion fixtures (tests/expand/*.rs) and
# the corpus files (the .rs files of the corpus packages), each corpus file also with
# `#[instrument]` put before every function that starts a line, so that the macro runs on
# real code. For a change that must not change the output: build the old tree and the new
# one, then compare them.
#
# Usage: tools/compare-expansions.sh BEFORE_BINARY AFTER_BINARY
# Prints each file whose outputs differ (with the first lines of the difference) and a count;
# exits 1 when any differs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] && [ -x "$1" ] && [ -x "$2" ] || { sed -n 's/^# \{0,1\}//; 2,10p' "$0" >&2; exit 2; }
before=$1
after=$2
list=${KELVO_CORPUS_PACKAGES:-$root/../shared/corpus-packages.txt}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=("$root"/tests/expand/*.rs)
if [ -f "$list" ]; then
  while IFS= read -r p; do
    while IFS= read -r f; do [ -f "$f" ] && files+=("$f"); done < <(dpkg -L "$p" 2>/dev/null | grep '\.rs$' | sort)
  done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list" | awk '{print $1}')
fi

# One file's outputs by one binary, into a directory; what stdout and the exit status say.
run() {
  local bin=$1 file=$2 out=$3
  local mode
  for mode in json parse; do
    { "$bin" "--$mode" "$file" 2>&1 && echo "status 0" || echo "status $?"; } > "$out.$mode"
  done
}

compared=0
differ=0
for f in "${files[@]}"; do
  inputs=("$f")
  case $f in
    "$root"/tests/*) ;;
    *)
      instrumented=$work/instrumented.rs
      sed -E 's/^([[:space:]]*)((pub(\([a-z]+\))? )?(async )?(unsafe )?fn [A-Za-z_])/\1#[instrument] \2/' "$f" > "$instrumented"
      inputs+=("$instrumented")
      ;;
  esac
  for input in "${inputs[@]}"; do
    run "$before" "$input" "$work/before"
    run "$after" "$input" "$work/after"
    compared=$((compared + 1))
    for kind in json parse; do
      if ! cmp -s "$work/before.$kind" "$work/after.$kind"; then
        differ=$((differ + 1))
        label=$f
        [ "$input" = "$f" ] || label="$f, instrumented"
        echo "differs ($kind): $label"
        diff "$work/before.$kind" "$work/after.$kind" | head -n 6 || true
      fi
    done
  done
done
echo "compared $compared inputs (${#files[@]} files): $differ outputs differ"
[ "$differ" -eq 0 ]
