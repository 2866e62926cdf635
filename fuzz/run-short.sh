#!/usr/bin/env bash
# One short fuzzing run: run-short.sh <target> <seed corpus> <executions> <work directory>.
# New inputs go to the work directory (made afresh), never into the seed corpus; a crash, hang,
# leak or sanitizer report fails the run and leaves its input in <work directory>/artifacts/.
set -euo pipefail
target="$1" corpus="$2" runs="$3" work="$4"
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
# The targets write their scratch files often: a memory file system when there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Leaks are looked for once, when the run ends (the libraries keep some bookkeeping for the life
# of a process, which would make libFuzzer look for leaks after every input).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# A CADRG or CIB frame holds 64 KB of look-up tables alone.
max_len=65536
[ "$(basename "$target")" = fuzz_rpf ] && max_len=131072
exec "$target" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 -detect_leaks=0 -max_len="$max_len" -close_fd_mask=1 \
  -artifact_prefix="$work/artifacts/" "$work/new" "$corpus"
