#!/usr/bin/env bash
# Runs two builds of kelvo-expand over the same inputs and reports every input on which
# their output differs: the readable expansion, `--json` (tokens with spans) and
# `--parse`, each with its standard error and exit status. The inputs are every `.rs`
# file of this repository (the expansion fixtures, the lexer fixtures, the crates'
# own sources) and of the corpus packages that are installed (see check-corpus.sh); each
# file from outside the repository also goes in with `#[instrument]` put before every
# function that starts a line, so that the macro runs on real code.
#
# Usage: tools/compare-expansions.sh BEFORE_KELVO_EXPAND AFTER_KELVO_EXPAND [FILE...]
#        (FILE... in place of the default inputs; KELVO_CORPUS_PACKAGES names the package list)
# Exit status: 0 when every output is the same, 1 when some differ, 2 on bad usage.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
for b in "$before" "$after"; do [ -x "$b" ] || { echo "not an executable: $b" >&2; exit 2; }; done

list=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$list" "$work"' EXIT
if [ $# -gt 0 ]; then
  printf '%s\0' "$@" > "$list"
else
  git -C "$root" ls-files -z '*.rs' | sed -z "s|^|$root/|" > "$list"
  packages=${KELVO_CORPUS_PACKAGES:-$root/tests/corpus-packages.txt}
  if [ -f "$packages" ]; then
    "$root/tools/corpus-packages.sh" | while read -r p; do
      if dpkg -s "$p" >/dev/null 2>&1; then
        dpkg -L "$p" | grep '\.rs$' | while IFS= read -r f; do [ -f "$f" ] && printf '%s\0' "$f"; done
      else
        echo "corpus package $p is not installed: skipped (tools/check-corpus.sh --install)" >&2
      fi
    done >> "$list"
  fi
fi

# One input: every mode through both binaries; a line per mode that differs.
compare_input() {
  local f=$1 label=$2 i=$3 mode
  for mode in readable --json --parse; do
    local args=("$f")
    [ "$mode" = readable ] || args=("$mode" "$f")
    "$before" "${args[@]}" > "$work/$i.b" 2>&1 && echo "exit 0" >> "$work/$i.b" || echo "exit $?" >> "$work/$i.b"
    "$after" "${args[@]}" > "$work/$i.a" 2>&1 && echo "exit 0" >> "$work/$i.a" || echo "exit $?" >> "$work/$i.a"
    if ! cmp -s "$work/$i.b" "$work/$i.a"; then
      echo "differs: $mode $label"
      diff "$work/$i.b" "$work/$i.a" | head -n 6 | sed 's/^/    /'
    fi
  done
  rm -f "$work/$i.b" "$work/$i.a"
  echo "input: $label" >> "$work/$i.count"
}

# One file: as it is and, from outside the repository, instrumented.
compare_one() {
  local f=$1 i
  i=$(printf '%s' "$f" | cksum | cut -d' ' -f1)
  compare_input "$f" "$f" "$i"
  case $f in
    "$root"/*) ;;
    *)
      sed -E 's/^([[:space:]]*)((pub(\([a-z]+\))? )?(async )?(unsafe )?fn [A-Za-z_])/\1#[instrument] \2/' "$f" \
        > "$work/$i.instrumented.rs"
      compare_input "$work/$i.instrumented.rs" "$f (instrumented)" "$i"
      rm -f "$work/$i.instrumented.rs"
      ;;
  esac
}
export -f compare_input compare_one
export before after work root

files=$(tr -cd '\0' < "$list" | wc -c)
xargs -0 -n 1 -P "${KELVO_JOBS:-4}" bash -c 'compare_one "$1"' _ < "$list" > "$work/report"
inputs=$(cat "$work"/*.count 2>/dev/null | wc -l)
differing=$(grep -c '^differs: ' "$work/report" || true)
cat "$work/report"
echo "compare-expansions: $files files, $inputs inputs, 3 modes each, $differing outputs differ"
[ "$differing" -eq 0 ]
