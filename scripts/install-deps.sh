#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when they are missing.
# With --bench also the peers that the benchmarks compare with (tclsh and python3 for the QEX
# loop, [CALC] and the start).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest libbenchmark-dev
  libtiff-dev libgeotiff-dev libjpeg-dev
  gdal-bin python3-gdal libgdal-dev
  clang libclang-rt-14-dev
  proj-bin libproj-dev libtiff-tools geotiff-bin libjpeg-turbo-progs grass-core
  rpcbind libtirpc-dev
  sqlite3 libsqlite3-dev libpq-dev postgresql
  gettext
  libfreetype-dev fonts-dejavu-core
  libpng-dev libx11-dev libxtst-dev xvfb
  netpbm
  qhull-bin libcgal-dev
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(tcl python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
