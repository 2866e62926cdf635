#!/bin/bash
# A cluster whose server died (an interrupted run) is not taken for a running one: the next
# start replaces it with one that answers.
set -euo pipefail
script="$1"
unset ZEM_TEST_PGHOST
state="$(mktemp -d)"
trap '"$script" stop "$state/st" > /dev/null 2>&1 || true; rm -rf "$state"' EXIT
pgbin="${ZEM_PG_BIN:-/usr/lib/postgresql/15/bin}"
first="$("$script" start "$state/st")"
base="$(cat "$state/st/base")"
kill -9 "$(head -1 "$base/data/postmaster.pid")"
[ -S "$first/.s.PGSQL.5432" ] || { echo "the dead server's socket is gone already"; exit 1; }
second="$("$script" start "$state/st")"
"$pgbin/pg_isready" -q -h "$second" -t 10 || { echo "the second start left no answering server"; exit 1; }
[ ! -e "$base" ] || { echo "the dead cluster's files were left in $base"; exit 1; }
"$script" stop "$state/st"
echo "stale cluster replaced"
