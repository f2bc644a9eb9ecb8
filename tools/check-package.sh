#!/usr/bin/env bash
# The crates as a registry would serve them: packs kelvo-instrument and kelvo,
# extracts the .crate files outside this checkout and builds and tests a
# user's crate (tests/package-sample) against those copies only, with every
# C++ compiler on the machine (and libc++ where clang has it) and on Rust 1.63,
# the builds in parallel. Then checks the build script's one error for a
# compiler that is missing, too old or not a C++ compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Uncommitted edits are packed only when there are some (a developer's run).
dirty=()
[ -z "$(git status --porcelain -- kelvo-instrument kelvo Cargo.toml Cargo.lock README.md)" ] || dirty=(--allow-dirty)
# Packed together, kelvo's dependency on kelvo-instrument resolves against the
# one just packed. Not verified here: the sample below builds both, outside the
# checkout, which is the stronger test.
cargo package -p kelvo-instrument -p kelvo --offline --no-verify "${dirty[@]}" \
  --target-dir "$work/pack" 2>&1 | grep -v -e 'no documentation, homepage or repository' -e 'manifest.html#package-metadata' -e '^  |$'
mkdir "$work/crates"
for crate in "$work"/pack/package/*.crate; do
  tar -xzf "$crate" -C "$work/crates"
  # A directory source, as `cargo vendor` lays one out; no file checksums kept.
  echo '{"files":{}}' > "$work/crates/$(basename "$crate" .crate)/.cargo-checksum.json"
done
# Every copy of the sample below $work reads this: crates come from the extracted packages.
mkdir -p "$work/.cargo"
cat > "$work/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "packaged"
[source.packaged]
directory = "$work/crates"
TOML
# The engine's unit tests and their helpers stay out of the package; that every
# header it needs is in is shown by the builds below.
extra=$(find "$work"/crates/kelvo-instrument-* -name '*_test*' -o -name '*_testing*')
[ -z "$extra" ] || { echo "test files in the package:" >&2; echo "$extra" >&2; exit 1; }
snapshot() { (cd "$work/crates" && find . -type f ! -name .cargo-checksum.json -exec md5sum {} + | sort); }
snapshot > "$work/before"

# One build per compiler found (each name once, by the file it resolves to).
builds=()
seen=" "
for cxx in g++ $(compgen -c g++- | sort -u) clang++ $(compgen -c clang++- | sort -u); do
  [[ $cxx =~ ^(g|clang)\+\+(-[0-9]+)?$ ]] || continue
  path=$(command -v "$cxx" 2>/dev/null) || continue
  real=$(readlink -f "$path")
  [[ $seen == *" $real "* ]] && continue
  seen+="$real "
  builds+=("stable|$cxx|")
  # libc++ with the clang it is paired with: Debian's default one.
  if [ "$cxx" = clang++ ] && echo '#include <version>' | "$cxx" -stdlib=libc++ -std=c++20 -x c++ -E - >/dev/null 2>&1; then
    builds+=("stable|$cxx|-stdlib=libc++")
  fi
done
# The oldest toolchain the crates support, when it is there beside the newer one.
if [ -x /usr/bin/cargo ] && [ "$(/usr/bin/rustc --version)" != "$(rustc --version)" ]; then
  builds+=("/usr/bin|c++|")
fi
jobs=$(( ${KELVO_JOBS:-$(nproc 2>/dev/null || echo 2)} / ${#builds[@]} ))
[ "$jobs" -ge 2 ] || jobs=2

pids=()
for i in "${!builds[@]}"; do
  IFS='|' read -r toolchain cxx flags <<< "${builds[$i]}"
  # A copy per build: each toolchain writes its own Cargo.lock.
  cp -r tests/package-sample "$work/sample-$i"
  (
    cd "$work/sample-$i"
    [ "$toolchain" = stable ] || export PATH="$toolchain:$PATH"
    CXX=$cxx CXXFLAGS=$flags CARGO_TARGET_DIR="$work/target-$i" cargo test --offline -j "$jobs"
  ) > "$work/build-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!builds[@]}"; do
  IFS='|' read -r toolchain cxx flags <<< "${builds[$i]}"
  if [ "$toolchain" = stable ]; then rust=$(rustc --version); else rust=$("$toolchain/rustc" --version); fi
  label="$cxx${flags:+ $flags}, $(cut -d' ' -f1-2 <<< "$rust")"
  if wait "${pids[$i]}"; then
    echo "ok: $label"
    grep '^test result:' "$work/build-$i.log" | grep -v ' 0 passed; 0 failed' || true
  else
    echo "FAILED: $label" >&2
    tail -n 40 "$work/build-$i.log" >&2
    failed=1
  fi
done
snapshot | diff "$work/before" - >&2 || { echo "the build changed the packaged sources" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1

# A missing, too old or not a C++ compiler: one error that says what is needed. The fake
# stands for g++ 10, which predefines these when asked for C++20.
printf '#!/bin/sh\nprintf "#define __GNUC__ 10\\n#define __cplusplus 201709L\\n"\n' > "$work/g++-10"
chmod +x "$work/g++-10"
need='kelvo-instrument needs a C++20 compiler: g++ 11 or later or clang++ 13 or later; set CXX to one'
cases=(
  "kelvo-no-such-compiler||(\`kelvo-no-such-compiler\` was not found)"
  "true||(\`true\` defines no __cplusplus when preprocessing C++)"
  "$work/g++-10||(\`$work/g++-10\` is g++ 10)"
  "g++|-std=c++17|(\`g++ -std=c++17\` compiles __cplusplus 201703, not C++20's 202002)"
)
for case in "${cases[@]}"; do
  IFS='|' read -r cxx flags detail <<< "$case"
  out=$(cd "$work/sample-0" && CXX=$cxx CXXFLAGS=$flags CARGO_TARGET_DIR="$work/target-errors" \
    cargo build --offline -p kelvo-instrument 2>&1) && { echo "CXX=$cxx built" >&2; exit 1; }
  if [ "$(grep -c 'error: kelvo-instrument needs' <<< "$out")" -ne 1 ] || ! grep -qF "$need $detail" <<< "$out"; then
    echo "CXX=$cxx CXXFLAGS=$flags: expected the error \"$need $detail\", got:" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "ok: CXX=$cxx${flags:+ CXXFLAGS=$flags} is refused: $detail"
done
