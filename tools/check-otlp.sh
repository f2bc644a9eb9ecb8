#!/usr/bin/env bash
# The OTLP exporter against the OpenTelemetry project's own protobuf code:
# installs node and the test receiver's pinned npm packages when missing,
# runs the exporter's tests, then the two-process demo, whose joined trace
# it prints.
#
# usage: tools/check-otlp.sh         install, the exporter's tests, the demo
#        tools/check-otlp.sh demo    install and the demo only (the workspace's
#                                    cargo test then runs the exporter's tests)
set -euo pipefail
cd "$(dirname "$0")/.."
receiver=tests/otlp-receiver
mode=${1:-all}

skip() {
  echo "SKIPPED: the OTLP receiver tests and demo: $*" >&2
  exit 0
}

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "==> Installing nodejs and npm for the OTLP test receiver"
  { apt-get update >/dev/null && apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 nodejs npm >/dev/null; } ||
    skip "nodejs and npm are not installed and apt-get cannot install them"
fi

# npm ci wipes and reinstalls, so it runs only when the lockfile changed since the last install.
stamp=$receiver/node_modules/.kelvo-lock
if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$receiver/package-lock.json"; then
  echo "==> npm ci in $receiver (@opentelemetry/otlp-transformer 0.52.1, pinned in package-lock.json)"
  # Install scripts are not run: the receiver needs the packages' files only.
  # Bounded: a registry that does not answer costs minutes at most, then the skip says why.
  (cd "$receiver" && timeout 600 npm ci --fetch-retries=2 --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null) ||
    skip "npm ci failed in $receiver: the npm registry cannot be reached, so @opentelemetry/otlp-transformer 0.52.1 and its dependencies (protobufjs) are missing"
  cp "$receiver/package-lock.json" "$stamp"
fi

if [ "$mode" = all ]; then
  echo "==> The exporter's tests against the receiver"
  KELVO_OTLP_REQUIRED=1 cargo test --offline -q -p kelvo --test otlp_export 2>&1
fi

echo "==> The two-process demo, its spans decoded by the receiver"
cargo build --offline -q -p kelvo --example distributed
target=$(cargo metadata --offline --format-version 1 --no-deps | sed -n 's/.*"target_directory":"\([^"]*\)".*/\1/p')
node "$receiver/demo.js" "${target:-target}/debug/examples/distributed"
