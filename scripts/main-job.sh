#!/usr/bin/env bash
# Installs what is missing, builds the suite's programs (the target "programs": the shell, the
# commands, the tools, the dispatcher and the DBMS servers) and runs the main job on the bundled
# sample data:
# every command of the suite through the command shell zemexec, in a fresh output workspace.
#   TOVRAN  the road network (lines) to a grid of road classes
#   MESKIL  the land parcels (polygons) to a grid of zones
#   PUNDRA  the wells (points) to a grid of well depths
#   KORVEL  the road grid back into a line coverage with arc-node topology
#   SALVIN  the zone grid into a point coverage, one point a cell
#   BRENIK  an ETAK map file into a street coverage with its code table and landmarks
#   TOVRAN  the imported streets to a grid
# The output workspace is printed at the end, with how to look at what was made.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target programs

build="$root/build/default"
bin="$build/bin"
out="${MORVANE_OUT:-$build/mainjob}"
rm -rf "$out"
mkdir -p "$out"
cp -r "$build/sample/." "$out/"
rm -f "$out/.built"
cp "$root/data/sample/streets.etk" "$out/streets.etk"

cat > "$out/mainjob.zem" <<'ZEM'
TOVRAN roads CLASS # # # roadgrid 10
MESKIL parcels ZONE # # # zonegrid 50
PUNDRA wells DEPTH # # # depthgrid 100
KORVEL roadgrid roadlines roadlines.par POSITIVE THIN NOFILTER 0 CLASS
SALVIN zonegrid zonepts ZONE
BRENIK streets.etk streets marks
TOVRAN streets # # # # streetgrid 0.001
ZEM

cd "$out"
ZEMBIN="$bin" ZEMHOME="$build/zemhome" "$bin/zemexec" mainjob.zem

echo
echo "Output workspace: $out"
echo "  grids (GeoTIFF cells, open with gdalinfo or any GIS tool): roadgrid zonegrid depthgrid streetgrid"
echo "    e.g. gdalinfo $out/roadgrid/cells.tif"
echo "  coverages (dump as text with zemfix): roadlines zonepts streets marks"
echo "    e.g. $bin/zemfix dump $out roadlines"
# The first lines only; every tool reads its whole input, so none is cut off by a closed pipe.
gdalinfo "$out/roadgrid/cells.tif" | sed -n '1,2p;/^Size is/p;/^Coordinate System/p;/Pixel Size/p;/NoData/p'
"$bin/zemfix" dump "$out" roadlines | sed -n '1,12p'
