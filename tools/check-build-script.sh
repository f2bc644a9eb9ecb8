#!/usr/bin/env bash
# The macro crate's build script never passes a bad compiler run off as a
# build, and never reuses objects another compiler or other flags made:
# - fake compilers (one that fails, one that exits 0 and writes nothing, one
#   that writes garbage, one whose objects lack the engine's entry) each stop
#   `cargo build` with one error that names the compiler and the part, even
#   with good objects from an earlier build in place;
# - a change of CXX, of CXXFLAGS, or of the compiler behind the same CXX path
#   compiles every part again, and a rerun with none of these compiles none.
# Builds only kelvo-instrument, in a target folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-build-script.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset CXX CXXFLAGS AR
real=$(command -v g++)
# The other compiler a CXX path can come to stand for, of the same family when
# there is one, so that the flags the build script adds stay the same.
other=
for c in $(compgen -c g++- | grep -E '^g\+\+-[0-9]+$' | sort -u); do
  c=$(command -v "$c")
  [ "$(readlink -f "$c")" != "$(readlink -f "$real")" ] && { other=$c; break; }
done
other=${other:-$(command -v clang++)}
compiles=$work/compiles

# A compiler that is $real, except that when it compiles a part (-c) it runs $2
# (with the object's path in $out) after logging the call. The build script's
# other calls (its probe, -print-prog-name) go to $real.
compiler() {
  cat > "$work/$1" <<SCRIPT
#!/usr/bin/env bash
out= compiling= prev=
for a in "\$@"; do
  [ "\$prev" = -o ] && out=\$a
  [ "\$a" = -c ] && compiling=1
  prev=\$a
done
[ -n "\$compiling" ] || exec $3 "\$@"
echo "\$out" >> "$compiles"
$2
SCRIPT
  chmod +x "$work/$1"
}
compiler logged "exec $real \"\$@\"" "$real"
compiler logged-clang "exec clang++ \"\$@\"" clang++
compiler fails 'echo "fake-cc: internal compiler error" >&2; exit 1' "$real"
compiler nothing 'exit 0' "$real"
# shellcheck disable=SC2016 # $out is the fake's own
compiler garbage 'echo "not an object" > "$out"' "$real"
compiler no-entry "exec $real -x c++ -c /dev/null -o \"\$out\"" "$real"

status=0
# Builds with the environment given as arguments; sets $out and $built (0 or 1).
build() {
  : > "$compiles"
  built=1
  out=$(env "$@" CARGO_TARGET_DIR="$work/target" cargo build --offline -j 4 -p kelvo-instrument 2>&1) || built=0
}
# Expects that many compiler calls (any when "some") of a build that succeeded.
expect_compiles() {
  local n
  n=$(wc -l < "$compiles")
  if [ "$built" -ne 1 ] || { [ "$1" = some ] && [ "$n" -eq 0 ]; } || { [ "$1" != some ] && [ "$n" -ne "$1" ]; }; then
    echo "FAILED: $2: expected a build with $1 compiles, got $n compiles and:" >&2
    echo "$out" | tail -n 20 >&2
    status=1
  else
    echo "ok: $2 ($n compiles)"
  fi
}

build CXX="$work/logged"
expect_compiles some "a first build"
parts=$(wc -l < "$compiles")
build CXX="$work/logged" AR=ar
expect_compiles 0 "a rerun with the same compiler and flags reuses every object"
build CXX="$work/logged" CXXFLAGS=-DKELVO_CHECK_BUILD_SCRIPT
expect_compiles "$parts" "CXXFLAGS changed"
build CXX="$work/logged-clang" CXXFLAGS=-DKELVO_CHECK_BUILD_SCRIPT
expect_compiles "$parts" "CXX changed (g++ to clang++)"

# Each fake after good objects are in place: one error, naming the compiler and what it
# did; a failing compiler's own diagnostics are shown too.
cases=(
  "fails|on unity_0.cpp, failed (exit status: 1)|fake-cc: internal compiler error"
  "nothing|on unity_0.cpp, exited with success but wrote no object"
  "garbage|on unity_0.cpp, unity_0.o is not an object file (no ELF or Mach-O header)"
  "no-entry|does not define the engine's entry \`kelvo_instrument_expand\`, which bridge/abi.cpp does"
)
for case in "${cases[@]}"; do
  IFS='|' read -r fake detail shown <<< "$case"
  build CXX="$work/$fake"
  errors=$(grep -c 'error: the C++ compiler' <<< "$out" || true)
  if [ "$built" -ne 0 ] || [ "$errors" -ne 1 ] ||
     ! grep -qF "error: the C++ compiler \`$work/$fake\` did not build the engine: " <<< "$out" ||
     ! grep -qF "$detail" <<< "$out" || ! grep -qF "$shown" <<< "$out"; then
    echo "FAILED: CXX=$fake: expected one error ending \"$detail\", got:" >&2
    echo "$out" | tail -n 20 >&2
    status=1
  else
    echo "ok: CXX=$fake is refused: ...$detail"
  fi
done

build CXX="$work/logged"
expect_compiles "$parts" "CXX changed back after the fakes"
# The same CXX, now another compiler: an upgrade in place, say.
compiler logged "exec $other \"\$@\"" "$other"
build CXX="$work/logged"
expect_compiles "$parts" "the compiler at CXX's path replaced by $(basename "$other")"
exit "$status"
