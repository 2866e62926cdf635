#!/usr/bin/env bash
# Long fuzzing runs of every target, side by side (one per core at a time):
#   fuzz/run-long.sh [<build directory> [<executions per target> [<targets>...]]]
# Defaults: build/fuzz (the preset "fuzz"), 200000 executions, every target. Each target starts
# from its seed corpus (corpus/<t>/); what it finds goes to a work corpus under the build
# directory (fuzz/long/<t>/), never into the repository. A crash, hang, leak or sanitizer report
# ends that target's run, leaves the input in fuzz/long/<t>/artifacts/ and fails the script.
# Prints the executions and the time of each target.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/fuzz}" && pwd)"
runs="${2:-200000}"
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  # Every target the build declares: the calls of morvane_fuzz_target in CMakeLists.txt and in
  # targets/*.cmake.
  mapfile -t targets < <(sed -nE 's/^[[:space:]]*morvane_fuzz_target\(([A-Za-z0-9_]+)[[:space:]].*/\1/p' \
    "$root/fuzz/CMakeLists.txt" "$root"/fuzz/targets/*.cmake | sort -u)
  if [ "${#targets[@]}" -eq 0 ]; then
    echo "run-long: no targets found in $root/fuzz" >&2
    exit 2
  fi
fi

# The targets write their scratch files often: a memory file system when there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Leaks are looked for once, when the run ends (the libraries keep some bookkeeping for the life
# of a process, which would make libFuzzer look for leaks after every input).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# At most one target per core at a time (FUZZ_JOBS to set another number): more would only
# share the cores, and slow inputs would pass for hangs.
jobs="${FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

for t in "${targets[@]}"; do
  if [ ! -x "$build/bin/fuzz_$t" ]; then
    echo "run-long: $build/bin/fuzz_$t is missing (build the target fuzz_targets of the preset fuzz)" >&2
    exit 2
  fi
done

pids=()
failed=0
# Waits for the run of target i and says how it ended.
report() {
  local t="${targets[$1]}" work="$build/fuzz/long/${targets[$1]}"
  if wait "${pids[$1]}"; then
    done_line="$(grep -E '^Done [0-9]+ runs' "$work/log" | tail -1)"
    echo "run-long: fuzz_$t: $done_line"
  else
    failed=1
    echo "run-long: fuzz_$t FAILED; log $work/log, inputs in $work/artifacts/" >&2
    grep -E '^==[0-9]+==ERROR|^SUMMARY|deadly signal|timeout|out-of-memory' "$work/log" | head -5 >&2
  fi
}

for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  [ "$i" -ge "$jobs" ] && report $((i - jobs))
  exe="$build/bin/fuzz_$t"
  work="$build/fuzz/long/$t"
  rm -rf "$work"
  mkdir -p "$work/new" "$work/artifacts"
  # A CADRG or CIB frame holds 64 KB of look-up tables alone.
  max_len=65536
  [ "$t" = rpf ] && max_len=131072
  "$exe" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 -detect_leaks=0 -max_len="$max_len" -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/new" "$root/fuzz/corpus/$t" \
    > "$work/log" 2>&1 &
  pids+=($!)
done
first=$(( ${#targets[@]} > jobs ? ${#targets[@]} - jobs : 0 ))
for ((i = first; i < ${#targets[@]}; ++i)); do report "$i"; done
exit "$failed"
