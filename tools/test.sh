#!/usr/bin/env bash
# Runs every test: the C++ suites (plain, then under ASan+UBSan), the Rust
# workspace's tests (end to end in the real compiler), and the parser over the
# real-crate corpus. Run as root, it first installs what it needs; else it
# says what is missing. KELVO_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KELVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
export KELVO_JOBS=$jobs CARGO_BUILD_JOBS=$jobs

step() { printf '\n==> %s (at %ds)\n' "$*" "$SECONDS"; }

# Every runner's output also goes to one log, from which the closing line counts the tests.
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# rustup's toolchain, where it is installed but not on PATH.
if ! command -v cargo >/dev/null && [ -x "$HOME/.cargo/bin/cargo" ]; then
  export PATH="$HOME/.cargo/bin:$PATH"
fi
# Every tool and package below (the corpus crates, Chromium, the Unicode database among
# them): installed when missing if we are root, else named with the command that installs them.
tools/check-prerequisites.sh
cmake --version | head -n 1
c++ --version | head -n 1
clang++ --version | head -n 1
cargo --version
rustc --version

step "C++ build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" | tee -a "$log"

step "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON -DKELVO_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" | tee -a "$log"

step "Fuzzers, a short run each (libFuzzer with ASan and UBSan)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZERS=ON -DKELVO_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" >/dev/null
for fuzzer in build-fuzz/*_fuzzer; do
  echo "$(basename "$fuzzer")"
  # Inputs that once crashed or took seconds replay first; a replay that hangs fails at the timeout.
  regressions=fuzz/regressions/$(basename "$fuzzer")
  if [ -d "$regressions" ]; then
    "$fuzzer" -timeout=20 "$regressions"/* > "$log.fuzz" 2>&1 || { tail -n 40 "$log.fuzz" >&2; echo "$(basename "$fuzzer"): a regression input failed" >&2; exit 1; }
  fi
  corpus=$(mktemp -d)
  status=0
  # A fixed seed: every run replays (a prefix of) the same inputs; set KELVO_FUZZ_SEED=0 for a random one.
  "$fuzzer" -seed="${KELVO_FUZZ_SEED:-1}" -max_total_time="${KELVO_FUZZ_SECONDS:-15}" -print_final_stats=1 "$corpus" > "$corpus.log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units|ERROR|SUMMARY' "$corpus.log" || true
  [ "$status" -eq 0 ] || { tail -n 40 "$corpus.log" >&2; echo "$(basename "$fuzzer") failed" >&2; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done

step "Rust workspace tests (the doctests of the documentation among them)"
cargo test --offline --workspace 2>&1 | tee -a "$log"

step "The build script's errors and rebuilds, with fake and changed compilers"
tools/check-build-script.sh

step "No test-only entry in the engine the macro crate links (nm)"
tools/check-engine-symbols.sh

step "Rust documentation, warnings as errors"
RUSTDOCFLAGS="-D warnings" cargo doc --offline --no-deps --workspace

# The oldest toolchain we support is Debian 12's (Rust 1.63): when it is
# installed beside a newer one, the workspace must build and pass there too.
if [ -x /usr/bin/cargo ] && [ -x /usr/bin/rustc ] && [ "$(/usr/bin/rustc --version)" != "$(rustc --version)" ]; then
  step "Rust workspace tests with $(/usr/bin/rustc --version)"
  PATH="/usr/bin:$PATH" CARGO_TARGET_DIR=target/debian-rust cargo test --offline --workspace 2>&1 | tee -a "$log"
fi

step "Packages extracted outside the checkout, built with each C++ compiler and on Rust 1.63"
tools/check-package.sh 2>&1 | tee -a "$log"

step "Parser over the real-crate corpus"
tools/check-corpus.sh build

# ctest: "100% tests passed, 0 tests failed out of N"; cargo: "test result: ok. N passed; M failed".
awk '/tests passed, .* tests failed out of/ { p += $NF - $4; f += $4 }
     /^test result:/ { p += $4; f += $6 }
     END { printf "\nsummary: %d passed, %d failed\n", p, f }' "$log"
