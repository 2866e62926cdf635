#!/usr/bin/env bash
# Installs what is missing and starts rpcbind when it is not running, then builds and runs
# every test in the default preset and in the sanitizer preset (asan), then builds the fuzz
# targets (preset fuzz, clang) and runs each for a bounded number of executions, on all the
# cores it may use. The database gateway's tests on PostgreSQL use a private cluster started
# here (scripts/pg-cluster.sh) and stopped at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The inter-application tests talk to rpcbind.
"$root/scripts/start-rpcbind.sh"

cd "$root"
# One build or test job per core this machine gives us (MORVANE_JOBS to set another number):
# the processors we may run on, fewer when a CPU quota of our control group allows fewer.
cores() {
  local n quota period
  n="$(nproc)"
  if read -r quota period 2>/dev/null < /sys/fs/cgroup/cpu.max && [ "$quota" != max ] && [ "${period:-0}" -gt 0 ]; then
    quota=$(( (quota + period - 1) / period ))
    [ "$quota" -ge 1 ] && [ "$quota" -lt "$n" ] && n="$quota"
  fi
  echo "$n"
}
jobs="${MORVANE_JOBS:-$(cores)}"
echo "test-all: $jobs jobs"
pgstate="$(mktemp -d /tmp/zempg-state.XXXXXX)"
stop_cluster() {
  "$root/scripts/pg-cluster.sh" stop "$pgstate" || true
  rm -rf "$pgstate"
}
trap stop_cluster EXIT
ZEM_TEST_PGHOST="$("$root/scripts/pg-cluster.sh" start "$pgstate")"
export ZEM_TEST_PGHOST
for preset in default asan fuzz; do
  echo "test-all: preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
