#!/usr/bin/env bash
# Tests the bridge to the log crate (kelvo-log/, outside the workspace)
# against Debian's packaged log and env_logger, which it installs when
# missing: on the default toolchain, then on Debian's Rust 1.63 when that is
# installed beside it. The main workspace never needs these packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/kelvo-log"

missing=()
for package in librust-log-dev librust-env-logger-dev; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf '\n==> Installing %s for the bridge to log\n' "${missing[*]}"
  if ! { apt-get update >/dev/null && apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null; }; then
    echo "${missing[*]} cannot be installed: the tests of the bridge to log (kelvo-log) are skipped" >&2
    exit 0
  fi
fi

printf '\n==> Bridge to log (kelvo-log) with %s\n' "$(rustc --version)"
CARGO_TARGET_DIR="$root/target/log-bridge" cargo test --offline 2>&1

if [ -x /usr/bin/cargo ] && [ -x /usr/bin/rustc ] && [ "$(/usr/bin/rustc --version)" != "$(rustc --version)" ]; then
  printf '\n==> Bridge to log (kelvo-log) with %s\n' "$(/usr/bin/rustc --version)"
  PATH="/usr/bin:$PATH" CARGO_TARGET_DIR="$root/target/log-bridge-debian-rust" cargo test --offline 2>&1
fi
