#!/usr/bin/env bash
# Installs what is missing, builds the command shell and runs the main job: a TOVRAN command
# line through zemexec. The conversion programs are not built yet, so every command name
# leads to the probe program, which reads the command's argument stream, prints its
# records and ends the way a command ends.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target zemexec argprobe

bin="$root/build/default/bin"
commands="$(mktemp -d)"
trap 'rm -rf "$commands"' EXIT
for c in tovran meskil pundra korvel salvin brenik; do
  ln -s "$bin/argprobe" "$commands/$c"
done

ZEMBIN="$commands" "$bin/zemexec" -c "TOVRAN roads CODE # # # roadgrid 10"
