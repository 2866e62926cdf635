#!/usr/bin/env bash
# Starts rpcbind (its run directory, then "rpcbind -w") when none answers on 127.0.0.1; the
# inter-application commands and their tests need it. A running rpcbind is left alone, and
# this script never stops one. Exit value 0 when rpcbind answers afterwards.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"

answers() { rpcinfo -p 127.0.0.1 >/dev/null 2>&1; }

if ! command -v rpcinfo >/dev/null 2>&1 || ! command -v rpcbind >/dev/null 2>&1; then
  echo "start-rpcbind: rpcbind is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if answers; then
  exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "start-rpcbind: rpcbind is not running, and starting it needs root (sudo rpcbind -w)" >&2
    exit 1
  fi
fi
# Tests run in parallel: one starter at a time, and one that lost the race (its rpcbind
# finds the port taken) waits for the winner's.
if command -v flock >/dev/null 2>&1; then
  exec 9>"${TMPDIR:-/tmp}/morvane-rpcbind.lock"
  flock -w 20 9 || true
  if answers; then
    exit 0
  fi
fi
"${sudo[@]}" mkdir -p /run/rpcbind
"${sudo[@]}" rpcbind -w || echo "start-rpcbind: rpcbind -w failed; waiting for one to answer" >&2
for _ in $(seq 1 100); do
  if answers; then
    echo "start-rpcbind: rpcbind started"
    exit 0
  fi
  sleep 0.1
done
echo "start-rpcbind: rpcbind was started but does not answer on 127.0.0.1 (rpcinfo -p 127.0.0.1)" >&2
exit 1
