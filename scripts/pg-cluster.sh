#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests of the database gateway:
#   scripts/pg-cluster.sh start <state-directory>   start one (or find the one running there);
#                                                   prints its socket directory
#   scripts/pg-cluster.sh stop <state-directory>    stop it and remove its files
# The cluster runs as the user postgres when started by root (else as the caller), from
# Debian's postgresql (initdb and pg_ctl of ZEM_PG_BIN, default /usr/lib/postgresql/15/bin).
# It listens on no TCP port, only on a socket in a private directory under /tmp; local
# connections are trusted (the superuser is postgres), so no password exists anywhere. Tests
# find the socket directory in ZEM_TEST_PGHOST or in <state-directory>/host.
# With ZEM_TEST_PGHOST set (a cluster started for the whole suite), start only records it and
# stop leaves that cluster alone.
set -euo pipefail

what="${1:-}"
state="${2:-}"
if [ -z "$what" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop <state-directory>" >&2
  exit 2
fi
pgbin="${ZEM_PG_BIN:-/usr/lib/postgresql/15/bin}"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
fi

fail() {
  echo "pg-cluster: $*" >&2
  exit 1
}

case "$what" in
  start)
    mkdir -p "$state"
    if [ -n "${ZEM_TEST_PGHOST:-}" ]; then
      [ -S "$ZEM_TEST_PGHOST/.s.PGSQL.5432" ] || fail "ZEM_TEST_PGHOST=$ZEM_TEST_PGHOST holds no PostgreSQL socket"
      echo external > "$state/owner"
      echo "$ZEM_TEST_PGHOST" > "$state/host"
      echo "$ZEM_TEST_PGHOST"
      exit 0
    fi
    if [ -f "$state/base" ]; then
      # A cluster of this state directory: reused only while its server answers; one left by
      # an interrupted run (a stale socket, a dead server) is removed and a new one started.
      old="$(cat "$state/base")"
      if [ -S "$old/socket/.s.PGSQL.5432" ] &&
         "$pgbin/pg_isready" -q -h "$old/socket" -t 5; then
        cat "$state/host"
        exit 0
      fi
      "${as_owner[@]}" "$pgbin/pg_ctl" -D "$old/data" -m immediate -w -t 30 stop > /dev/null 2>&1 || true
      rm -rf "$old"
      rm -f "$state/owner" "$state/base" "$state/host"
    fi
    for tool in initdb pg_ctl; do
      [ -x "$pgbin/$tool" ] || fail "$pgbin/$tool is missing (Debian's postgresql; ZEM_PG_BIN names another directory)"
    done
    base="$(mktemp -d /tmp/zempg.XXXXXX)"
    mkdir "$base/data" "$base/socket"
    chmod 700 "$base" "$base/data" "$base/socket"
    if [ "${#as_owner[@]}" -gt 0 ]; then
      getent passwd postgres > /dev/null || fail "there is no user postgres to run the cluster as"
      chown -R postgres:postgres "$base"
    fi
    if ! "${as_owner[@]}" "$pgbin/initdb" -D "$base/data" -U postgres -A trust -E UTF8 --no-locale --no-sync \
        > "$base/initdb.log" 2>&1; then
      cat "$base/initdb.log" >&2
      rm -rf "$base"
      fail "initdb failed"
    fi
    cat >> "$base/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$base/socket'
unix_socket_permissions = 0700
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
    if ! "${as_owner[@]}" "$pgbin/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 start > /dev/null; then
      cat "$base/server.log" >&2 || true
      rm -rf "$base"
      fail "the cluster did not start"
    fi
    echo own > "$state/owner"
    echo "$base" > "$state/base"
    echo "$base/socket" > "$state/host"
    echo "$base/socket"
    ;;
  stop)
    if [ "$(cat "$state/owner" 2>/dev/null)" = own ] && [ -f "$state/base" ]; then
      base="$(cat "$state/base")"
      "${as_owner[@]}" "$pgbin/pg_ctl" -D "$base/data" -m fast -w -t 60 stop > /dev/null || true
      rm -rf "$base"
    fi
    rm -f "$state/owner" "$state/base" "$state/host"
    ;;
  *)
    echo "usage: $0 start|stop <state-directory>" >&2
    exit 2
    ;;
esac
