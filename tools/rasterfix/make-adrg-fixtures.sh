#!/usr/bin/env bash
# Makes the ADRG images of the rasterfmt ADRG tests with GDAL's writer, one in a directory each
# (XXXXXX01.GEN, .IMG and TRANSH01.THF):
#   tools/rasterfix/make-adrg-fixtures.sh <directory>
#   north/ABCDEF01: origin 10E 46N, 0.003125 degrees a pixel (115200 pixels in 360 degrees),
#                   300 x 200 pixels (3 x 2 tiles);
#   south/SOUTHS01: origin 20W 30S, 0.0025 x 0.002 degrees, 130 x 260 pixels (2 x 3 tiles).
# Fails, naming it, when a tool is missing.
set -euo pipefail

out="$1"
if ! command -v gdal_translate > /dev/null 2>&1; then
  echo "make-adrg-fixtures: gdal_translate (gdal-bin) is missing; scripts/install-deps.sh installs it" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/north" "$out/south"
cd "$out"

grid() {  # grid <columns> <rows>: an ASCII grid of values 0 to 255
  echo "ncols $1"
  echo "nrows $2"
  echo "xllcorner 0"
  echo "yllcorner 0"
  echo "cellsize 1"
  awk -v c="$1" -v r="$2" 'BEGIN { for (i = 0; i < r; i++) { s = ""; for (j = 0; j < c; j++) s = s (i * 7 + j * 3) % 256 " "; print s } }'
}

adrg() {  # adrg <directory/NAME01> <columns> <rows> <ulx> <uly> <lrx> <lry>
  local src="$1.src"
  grid "$2" "$3" > "$src.asc"
  gdal_translate -q -ot Byte -a_srs EPSG:4326 -a_ullr "$4" "$5" "$6" "$7" "$src.asc" "$src.tif"
  gdal_translate -q -of VRT -b 1 -b 1 -b 1 "$src.tif" "$src.vrt"
  gdal_translate -q -of ADRG "$src.vrt" "$1.GEN"
  rm -f "$src".* "$1".GEN.aux.xml
}

adrg north/ABCDEF01 300 200 10 46 10.9375 45.375
adrg south/SOUTHS01 130 260 -20 -30 -19.675 -30.52
