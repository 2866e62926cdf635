#!/usr/bin/env bash
# Makes the GRASS data base of the rasterfmt GRASS tests in a directory, with GRASS itself, and
# what GRASS reads from its maps (the oracle answers the tests compare with):
#   tools/rasterfix/make-grass-fixtures.sh <directory>
# The location "utm" (EPSG:32633) holds maps imported by r.in.gdal, with colour tables from
# r.colors, a reclass by r.reclass, maps written with GRASS_COMPRESSOR=RLE and made
# uncompressed by r.compress -u, floating-point maps of both cell types (fp, dp), and in the
# mapset "other" a reclass (rc2) of m1 of PERMANENT; the location "ll" (latitude-longitude) a
# map of 10740 rows and one (wide) whose east edge lies past 180 (181E).
# For each map M the files M.info (r.info -g), M.region (g.region -gu), M.compress
# (r.compress -p), M.colors (r.colors.out), M.range (r.info -r) and M.what (r.what.color of
# every category of the range, for a map with a colour file) hold GRASS's answers, and
# rc1.pairs (r.stats -c of m1 and its reclass rc1) the categories of the reclass. Fails, naming it, when a tool is missing.
set -euo pipefail

out="$1"
for tool in grass:grass-core gdal_translate:gdal-bin; do
  if ! command -v "${tool%%:*}" > /dev/null 2>&1; then
    echo "make-grass-fixtures: ${tool%%:*} (${tool##*:}) is missing; scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# GRASS keeps its settings below HOME: a home of the fixtures' own.
export HOME="$out/home"
mkdir -p "$HOME"

cat > src.asc << 'EOF'
ncols 7
nrows 5
xllcorner 500000
yllcorner 5000000
cellsize 30
0 1 2 3 4 5 6
1 2 3 4 5 6 7
2 3 4 5 6 7 8
3 4 5 6 7 8 9
4 5 6 7 8 9 10
EOF

# GRASS's answers about one map, for the tests.
cat > answers.sh << 'EOF'
for m in "$@"; do
  r.info -g "$m" > "$m.info"
  g.region -gu raster="$m" > "$m.region"
  r.compress -p "$m" > "$m.compress" 2>&1
  r.colors.out map="$m" > "$m.colors"
  r.info -r "$m" > "$m.range"
  if g.findfile element=colr file="$m" > /dev/null; then
    eval "$(r.info -r "$m")"
    r.what.color input="$m" value="$(seq -s, "$min" "$max")" format="%d:%d:%d" > "$m.what"
  fi
done
EOF

run() {  # run <mapset> <script>
  grass "$1" --exec sh -c "$2" > /dev/null 2>grass.log || { cat grass.log >&2; exit 1; }
}

grass -c EPSG:32633 -e utm > /dev/null 2>&1
run utm/PERMANENT '
set -e
r.in.gdal -o input=src.asc output=m1
g.region raster=m1
r.colors map=m1 color=elevation
printf "0 thru 4 = 1\n5 thru 10 = 2\n" | r.reclass input=m1 output=rc1 rules=-
r.stats -c -n input=m1,rc1 > rc1.pairs
GRASS_COMPRESSOR=RLE r.mapcalc "m2 = m1 * 100"
r.colors map=m2 color=rainbow
r.mapcalc "m3 = m1"
r.compress -u m3
r.mapcalc "big = m1 * 10000"
r.compress -u big
r.mapcalc "neg = m1 - 5"
r.colors map=neg color=grey
printf "0 white\n3 100:0:0\n10 0:0:255\nnv black\n" | r.colors map=m3 rules=-
r.mapcalc "fp = float(m1 * 1.5)"
r.colors map=fp color=elevation
r.mapcalc "dp = double(m1) / 3"
sh answers.sh m1 rc1 m2 m3 big neg fp dp
'
grass -c -e utm/other > /dev/null 2>&1
run utm/other '
set -e
printf "0 thru 4 = 1\n5 thru 10 = 2\n" | r.reclass input=m1@PERMANENT output=rc2 rules=-
sh answers.sh rc2
'

grass -c EPSG:4326 -e ll > /dev/null 2>&1
run ll/PERMANENT '
set -e
g.region n=45N s=44:30S e=10:00:30E w=9W res=0:00:30
r.mapcalc "ll1 = 1"
g.region n=10N s=0 w=170E e=181E res=1
r.mapcalc "wide = row()"
sh answers.sh ll1 wide
'
rm -f grass.log
