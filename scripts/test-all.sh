#!/usr/bin/env bash
# Installs what is missing and starts rpcbind when it is not running, then builds and runs
# every test in the default preset and in the sanitizer preset (asan), then builds the fuzz
# targets (preset fuzz, clang) and runs each for a bounded number of executions, on all cores.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The inter-application tests talk to rpcbind.
"$root/scripts/start-rpcbind.sh"

cd "$root"
jobs="$(nproc)"
for preset in default asan fuzz; do
  echo "test-all: preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
