#!/usr/bin/env bash
# Parses the sources of real crates with `kelvo-expand --parse`: every `.rs` file of the
# corpus packages (tests/corpus-packages.txt) that rustc itself parses (with the crate's
# own edition) must parse, and its readable output (`kelvo-expand FILE`) must lex back to
# exactly the file's tokens. The packages are installed when missing (as root, else the
# command that installs them is printed). rustc's verdicts are cached, keyed by file path,
# size and modification time.
#
# Usage: tools/check-corpus.sh [BUILD_DIR | KELVO_EXPAND_BINARY]   (default: build)
#        tools/check-corpus.sh --install   (only install the packages, for the C++ tests' round trip)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
arg=${1:-$root/build}
if [ -f "$arg" ]; then
  expand=$arg
  build=$(dirname "$arg")
else
  build=$arg
  expand=${KELVO_EXPAND:-$build/kelvo-expand}
fi
list=${KELVO_CORPUS_PACKAGES:-$root/tests/corpus-packages.txt}
[ -f "$list" ] || { echo "no package list $list" >&2; exit 2; }
cache=$build/corpus-rustc-verdicts.txt
failures=$build/corpus-failures.txt

mapfile -t packages < <("$root/tools/corpus-packages.sh")

# Installs the missing packages as root; else says how and stops.
"$root/tools/check-prerequisites.sh" --corpus
[ "$arg" = --install ] && exit 0
[ -x "$expand" ] || { echo "no $expand: build first" >&2; exit 2; }

# The edition of the crate that holds FILE: its nearest Cargo.toml, else 2015.
edition_of() {
  local dir
  dir=$(dirname "$1")
  while [ "$dir" != / ]; do
    if [ -f "$dir/Cargo.toml" ]; then
      local e
      e=$(sed -n 's/^[[:space:]]*edition[[:space:]]*=[[:space:]]*"\([0-9]*\)".*/\1/p' "$dir/Cargo.toml" | head -n1)
      echo "${e:-2015}"
      return
    fi
    dir=$(dirname "$dir")
  done
  echo 2015
}

declare -A verdict
if [ -f "$cache" ]; then
  while IFS=$'\t' read -r key v; do verdict[$key]=$v; done < "$cache"
fi

total=0
accepted=()
for p in "${packages[@]}"; do
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    total=$((total + 1))
    key="$f:$(stat -c '%s:%Y' "$f")"
    v=${verdict[$key]:-}
    if [ -z "$v" ]; then
      if RUSTC_BOOTSTRAP=1 rustc -Zparse-crate-root-only --edition "$(edition_of "$f")" "$f" \
           >/dev/null 2>&1; then v=ok; else v=rejected; fi
      verdict[$key]=$v
      printf '%s\t%s\n' "$key" "$v" >> "$cache"
    fi
    [ "$v" = ok ] && accepted+=("$f")
  done < <(dpkg -L "$p" | grep '\.rs$' | sort)
done

: > "$failures"
if [ ${#accepted[@]} -gt 0 ]; then
  printf '%s\0' "${accepted[@]}" | xargs -0 -n 64 "$expand" --parse 2>&1 | grep ': error: ' >> "$failures" || true
fi
# The printer's spacing may never change a token: compare the --json token lists, spans aside.
relex() {
  local printed status=0
  printed=$(mktemp --suffix=.rs)
  "$expand" "$1" > "$printed"
  cmp -s <("$expand" --json "$1" | sed 's/, "span": "[^"]*"//') \
         <("$expand" --json "$printed" | sed 's/, "span": "[^"]*"//') || status=1
  rm -f "$printed"
  [ "$status" -eq 0 ] || echo "$1:1:1: error: the readable output lexes to other tokens"
}
export -f relex
export expand
if [ ${#accepted[@]} -gt 0 ]; then
  printf '%s\0' "${accepted[@]}" | xargs -0 -n 1 -P 4 bash -c 'relex "$1"' _ >> "$failures"
fi
if [ "$total" -gt 0 ] && [ ${#accepted[@]} -eq 0 ]; then
  echo "corpus: rustc here cannot tell which files parse (it needs -Zparse-crate-root-only); nothing compared" >&2
fi
failed=$(wc -l < "$failures")
echo "corpus: $total files, ${#accepted[@]} parsed by rustc and printed back, $((total - ${#accepted[@]})) skipped (rustc rejects them), $failed failed"
if [ "$failed" -gt 0 ]; then
  head -n 20 "$failures"
  exit 1
fi
