#!/usr/bin/env bash
# What tools/test.sh needs, as Debian packages. Run as root, it installs what
# is missing; run as anyone else, it names each missing piece and prints the
# apt-get line that installs them all, and exits with 2.
#
# Usage: tools/check-prerequisites.sh            everything the test command needs
#        tools/check-prerequisites.sh --corpus   only the corpus packages (tests/corpus-packages.txt)
# shellcheck disable=SC2317 # the checks are called through the table below
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The corpus: real crates' sources, one Debian package a line.
corpus_packages() { "$root/tools/corpus-packages.sh"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
have() { command -v "$1" >/dev/null 2>&1; }
# Whether clang++ links a program with libFuzzer and the sanitizers (clang's runtime libraries).
clang_fuzzer() {
  local dir status=0
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' > "$dir/f.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/f.cpp" -o "$dir/f" >/dev/null 2>&1 || status=1
  rm -rf "$dir"
  return "$status"
}
libcxx() { echo '#include <version>' | clang++ -stdlib=libc++ -std=c++20 -x c++ -E - >/dev/null 2>&1; }
gtest() { [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ]; }
chromium() { have chromium || have chromium-browser; }
both() { have "$1" && have "$2"; }
debian_rust() { [ -x /usr/bin/cargo ] && [ -x /usr/bin/rustc ]; }
exists() { [ -f "$1" ]; }

# Each prerequisite: the check that it is there (a function and its argument) | the Debian packages that provide it | what it is for.
checks=()
if [ "${1:-}" != --corpus ]; then
  checks+=(
    "have cmake|cmake|CMake and CTest, which build and run the C++ suites"
    "have make|make|make, CMake's build tool"
    "both g++ c++|g++|g++, the default C++ compiler (c++) of the build script and CMake"
    "have clang++|clang|clang++, the second compiler every build is tried with"
    "libcxx|libc++-dev libc++abi-dev|libc++, which clang++ builds the packaged crates with too"
    "clang_fuzzer|libclang-rt-dev|clang's runtime libraries, for the fuzzers (libFuzzer, ASan, UBSan)"
    "gtest|libgtest-dev|GoogleTest, for the C++ unit tests"
    "have nm|binutils|nm, which shows what the engine's library defines"
    "have python3|python3|python3, for the Unicode tables' check and the symbol check"
    "have git|git|git, which the package check asks about uncommitted edits"
    "both cargo rustc|cargo rustc|cargo and rustc, for the Rust workspace"
    "debian_rust|cargo rustc|Debian's cargo and rustc (1.63 on Debian 12), the oldest toolchain supported"
    "exists /usr/share/unicode/DerivedAge.txt|unicode-data|the Unicode character database, which the lexer's tables are checked against"
    "chromium|chromium|Chromium, which renders the flame graph in its test"
  )
fi
while read -r p; do
  checks+=("installed $p|$p|a real crate's sources, for the parser's corpus tests")
done < <(corpus_packages)

missing() {
  local entry check
  for entry in "${checks[@]}"; do
    read -r -a check <<< "${entry%%|*}"
    "${check[@]}" || printf '%s\n' "$entry"
  done
}
# The packages of the missing pieces, each once.
packages_of() { printf '%s\n' "$@" | cut -d'|' -f2 | tr ' ' '\n' | awk '!seen[$0]++' | paste -sd' '; }

mapfile -t absent < <(missing)
[ ${#absent[@]} -eq 0 ] && exit 0
packages=$(packages_of "${absent[@]}")

if [ "$(id -u)" -eq 0 ] && have apt-get; then
  echo "installing $packages" >&2
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck disable=SC2086 # one word per package
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends $packages; } >/dev/null ||
    echo "apt-get could not install all of: $packages" >&2
  mapfile -t absent < <(missing)
  [ ${#absent[@]} -eq 0 ] && exit 0
  packages=$(packages_of "${absent[@]}")
fi

echo "The tests need what is not installed here:" >&2
printf '%s\n' "${absent[@]}" | awk -F'|' '{ printf "  %s: %s\n", $2, $3 }' >&2
if have apt-get; then
  echo "Run tools/test.sh as root to install it, or install it with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $packages" >&2
else
  echo "Install it with the system's package manager." >&2
fi
exit 2
