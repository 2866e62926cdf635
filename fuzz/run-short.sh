#!/usr/bin/env bash
# One short fuzzing run: run-short.sh <target> <seed corpus> <executions> <work directory>.
# New inputs go to the work directory (made afresh), never into the seed corpus; a crash,
# hang or sanitizer report fails the run and leaves its input in the work directory.
set -euo pipefail
target="$1" corpus="$2" runs="$3" work="$4"
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$target" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/artifacts/" "$work/new" "$corpus"
