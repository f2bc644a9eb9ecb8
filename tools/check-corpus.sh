#!/usr/bin/env bash
# Parses the sources of real crates with `kelvo-expand --parse`: every `.rs` file of the
# corpus packages that rustc itself parses (with the crate's own edition) must parse.
# The packages are installed when missing. rustc's verdicts are cached, keyed by file
# path, size and modification time.
#
# Usage: tools/check-corpus.sh [BUILD_DIR]   (default: build; KELVO_EXPAND overrides the binary)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
expand=${KELVO_EXPAND:-$build/kelvo-expand}
list=${KELVO_CORPUS_PACKAGES:-/work/shared/corpus-packages.txt}
cache=$build/corpus-rustc-verdicts.txt
failures=$build/corpus-failures.txt

[ -x "$expand" ] || { echo "no $expand: build first" >&2; exit 2; }
mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list" | awk '{print $1}')

missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  apt-get install -y "${missing[@]}" >/dev/null
fi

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
failed=$(wc -l < "$failures")
echo "corpus: $total files, ${#accepted[@]} parsed by rustc, $((total - ${#accepted[@]})) skipped (rustc rejects them), $failed failed"
if [ "$failed" -gt 0 ]; then
  head -n 20 "$failures"
  exit 1
fi
