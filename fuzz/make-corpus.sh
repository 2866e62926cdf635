#!/usr/bin/env bash
# Makes the seed inputs of the fuzz targets from the test fixtures:
#   fuzz/make-corpus.sh [<build directory>]      (default: build/default)
# The build directory must hold zemfix, zemexec, rasterfix and nitffix (bin/) of a default or
# asan build; the raster seeds also need gdal-bin and libjpeg-turbo-progs. Seeds are written as corpus/<target>/seed-*; inputs kept
# from faults (crash-*) and others are left alone.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/default}" && pwd)"
bin="$build/bin"
corpus="$root/fuzz/corpus"
fixtures="$root/tests/data/zemfix"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for t in argstream lintrp cover qiro grid etak vfile shell tiff bilhdr bmp evaluator nitf nitfjpeg rpf jfif grass adrg tin; do
  mkdir -p "$corpus/$t"
  rm -f "$corpus/$t"/seed-*
done

# ---- Lines for the function evaluator ----------------------------------------------------------
# evaluator: control byte bits 0-1 the code-page class (0, 12, 11, 13), bit 2 delimiters from
# the input, bits 3-4 the capacity (1024, the line's, +8, 64), bit 5 quoted strings hidden.
# Every line of the evaluator's case table with quoted strings hidden; a few of them with the
# "(+" "+)" delimiters, unhidden, in a double-byte code page and in a small capacity.
n=0
while IFS=$'\t' read -r line _; do
  case "$line" in '#'*|'') continue ;; esac
  n=$((n + 1))
  { printf '\040'; printf '%s' "$line"; } > "$corpus/evaluator/seed-case-$n"
  if [ $((n % 7)) -eq 1 ]; then
    paren="$(printf '%s' "$line" | sed -e 's/\[/(+/g' -e 's/\]/+)/g')"
    { printf '\044\002(+\002+)'; printf '%s' "$paren"; } > "$corpus/evaluator/seed-paren-$n"
    { printf '\000'; printf '%s' "$line"; } > "$corpus/evaluator/seed-unhidden-$n"
    { printf '\041'; printf '%s' "$line"; } > "$corpus/evaluator/seed-dbcs-$n"
    { printf '\070'; printf '%s' "$line"; } > "$corpus/evaluator/seed-small-$n"
  fi
done < "$root/tests/qex/funsys/cases.tsv"
printf '\040[VALUE 25] [LENGTH abc]' > "$corpus/evaluator/seed-deep"
printf "\\040[VARIABLE '[LENGTH [QUOTE a b]]'] x" > "$corpus/evaluator/seed-nested"
# (The NUL at the end, where the line's scan stops anyway, keeps git from taking it for text.)
printf '\041[LENGTH \210\240\210\241] [SUBSTR \201[ 1] [INDEX a\302\313\301\301b b]\000' > "$corpus/evaluator/seed-dbcs"
printf '\044\003<<<\002>>a<<<LENGTH x<<<QUOTE y>>>>' > "$corpus/evaluator/seed-long-delimiters"

# A seed: the control byte (octal escape for printf) followed by a file.
seed() {  # seed <target> <name> <control byte or ""> <file>
  { [ -n "$3" ] && printf "$3"; cat "$4"; } > "$corpus/$1/seed-$2"
}

# ---- Datasets of the fixtures --------------------------------------------------------------
ws="$work/ws"
"$bin/zemfix" build "$fixtures/roads.zfx" "$ws"
"$bin/zemfix" build "$fixtures/parcels.zfx" "$ws"
"$bin/zemfix" build "$fixtures/wells.zfx" "$ws"
"$bin/zemfix" build "$fixtures/grids.zfx" "$ws"
cat > "$work/wide.zfx" <<'EOF'
grid wide float
  origin -50 10
  cell 2.5 5
  rows
EOF
# Two tiles across: 300 columns of three rows.
for r in 1 2 3; do
  printf '   ' >> "$work/wide.zfx"
  for c in $(seq 1 300); do printf ' %d.5' $(( (r * c) % 97 )) >> "$work/wide.zfx"; done
  echo >> "$work/wide.zfx"
done
echo end >> "$work/wide.zfx"
"$bin/zemfix" build "$work/wide.zfx" "$ws"

# cover: control bits 0-2 the member (0 arc, 1 lab, 2 pal, 3 tic, 4 bnd, 5 tol, 6 region PAL;
# 7 the member of bits 5-7 beside valid files), bit 3 double precision, bit 4 PRE-7.0 names.
member_bits() {
  case "$1" in arc) echo 0 ;; lab) echo 1 ;; pal) echo 2 ;; tic|dbltic) echo 3 ;; bnd) echo 4 ;; tol) echo 5 ;; esac
}
for cov in roads parcels wells; do
  prec=0
  [ -f "$ws/$cov/dbltic.adf" ] && prec=8
  for f in "$ws/$cov"/*.adf; do
    m="$(basename "$f" .adf)"
    b="$(member_bits "$m")"
    [ -n "$b" ] || continue
    seed cover "$cov-$m" "$(printf '\\%03o' $((b | prec)))" "$f"
    seed cover "$cov-$m-pre" "$(printf '\\%03o' $((b | prec | 16)))" "$f"
    [ "$b" -lt 6 ] && seed cover "$cov-$m-beside" "$(printf '\\%03o' $((7 | prec | (b << 5))))" "$f"
  done
  [ -f "$ws/$cov/pal.adf" ] && seed cover "$cov-region" "$(printf '\\%03o' $((6 | prec)))" "$ws/$cov/pal.adf"
done

# grid: the header (128 bytes) followed by the cells.
for g in band depth tall wide; do
  cat "$ws/$g/hdr.adf" "$ws/$g/cells.tif" > "$corpus/grid/seed-$g"
done

# qiro: control bits 0-1 which file (0 the directory file, 1 table t1, 2 a raw data file,
# 3 the directory beside a damaged table), bit 2 PRE-7.0 names. Table files of every table of
# the fixtures; directory files listing t1 and t2 (files 1 and 2); raw data files of t1's
# records (34 bytes).
for f in "$ws"/qiro/zem*.dat; do
  seed qiro "table-$(basename "$f" .dat)" '\001' "$f"
  seed qiro "table-$(basename "$f" .dat)-pre" '\005' "$f"
done
printf 'table t1\n  item A 4 5 B 0\n  rows\n    1\nend\ntable t2\n  item B 4 5 B 0\nend\n' > "$work/t.zfx"
"$bin/zemfix" build "$work/t.zfx" "$work/tws"
seed qiro dir '\000' "$work/tws/qiro/zem.dir"
seed qiro dir-beside '\003' "$work/tws/qiro/zem.dir"
python3 - "$corpus/qiro" <<'EOF'
import struct, sys
out = sys.argv[1]
def dirfile(pre, deleted=False):
    b = b'MFQD' + struct.pack('<3i', 1, 380, 2)
    for n in (1, 2):
        r = bytearray(380)
        r[0:32] = (b't%d' % n).ljust(32)
        r[32:40] = (b'ZEM%03d  ' % n) if pre else (b'ZEM%04d ' % n)
        r[40:48] = b'ZEM'.ljust(8)
        r[63] = 1 if deleted and n == 2 else 0
        r[78:80] = b'  '
        b += bytes(r)
    return b
open(out + '/seed-dir-pre', 'wb').write(b'\x04' + dirfile(True))
open(out + '/seed-dir-deleted', 'wb').write(b'\x00' + dirfile(False, True))
def rec(code, name, v, d, n):
    return struct.pack('<i', code) + name.ljust(6) + struct.pack('<d', v) + d + n.rjust(8)
recs = rec(7, b'road', 0.0, b'19990131', b'12.25') + rec(4, b'path', 0.5, b'        ', b'-2.50')
open(out + '/seed-raw', 'wb').write(b'\x02' + b'MFQR' + struct.pack('<3i', 1, 34, 2) + recs)
open(out + '/seed-raw-short', 'wb').write(b'\x02' + b'MFQR' + struct.pack('<3i', 1, 34, 3) + recs)
EOF

# vfile: record files with records in order, rewritten, with gaps.
python3 - "$corpus/vfile" <<'EOF'
import struct, sys
out = sys.argv[1]
head = struct.pack('<4i', 0x4652564D, 1, 0, 0)
def entry(n, words):
    return struct.pack('<2i', n, len(words)) + struct.pack('<%di' % len(words), *words)
open(out + '/seed-records', 'wb').write(head + entry(1, [7]) + entry(2, [5, 6]) + entry(3, []))
open(out + '/seed-rewritten', 'wb').write(head + entry(1, [1, 2]) + entry(1, [3]) + entry(2, [4]))
open(out + '/seed-gaps', 'wb').write(head + entry(5, [9]) + entry(70000, [1, 2, 3]) + entry(2, [8]))
EOF

# ---- ETAK files ------------------------------------------------------------------------------
cp "$root/data/sample/brenik/old.etk" "$corpus/etak/seed-old"
cp "$root/data/sample/brenik/dime.etk" "$corpus/etak/seed-dime"
{ printf 'HEADER  C\n'; printf 'X stray line\n'; printf 'S 000009    122.100000  37.100000\n';
  sed -n '2,$p' "$root/data/sample/brenik/old.etk"; } > "$corpus/etak/seed-old-orphans"

# ---- Replies for the tokeniser and parsers -----------------------------------------------------
# The program: every parser at every position once; the replies of the prompt-loop fixtures.
prog="$work/program"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(80)))' > "$prog"
n=0
for f in "$root"/tests/zemlib/lintrp/data/*.in "$root"/tests/zemlib/lintrp/data/replies.txt; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  { cat "$prog"; printf '\n--\n'; cat "$f"; printf '\n--\nTHIN 3, 4\nALL\n'; } > "$corpus/lintrp/seed-$n"
done
{ printf '\110\000\004\110\010'; printf '\n--\n'; printf "'quoted ''twice''' x:1 p:2.5 #, ,3\\\\\nnext 5e3 1.5d2\n"; } \
  > "$corpus/lintrp/seed-strings"

# ---- Argument streams as zemexec writes them -----------------------------------------------
# A stand-in for each command copies its argument stream and ends "AOK".
fake="$work/fakebin"
mkdir -p "$fake" "$work/streams"
for cmd in tovran meskil pundra korvel salvin brenik; do
  cat > "$fake/$cmd" <<EOF
#!/bin/sh
cp "\$1.arg" "$work/streams/\$(basename "\$0").\$\$"
printf 'AOK             \n' > "\$1.sts"
EOF
  chmod +x "$fake/$cmd"
done
cat > "$work/lines" <<'EOF'
TOVRAN ws/roads V # # # ws/g1 10
SETWINDOW 0 0 100 50
SETCELL 5
SETMASK ws/band
TOVRAN ws/roads # ws/landuse CLASS ws/weights ws/g2 2.5 ZERO
MESKIL ws/parcels ZONE # # # ws/g3 1
PUNDRA ws/wells VALUE # # # ws/g4 2 NODATA
KORVEL ws/band ws/lines ws/params.txt ALL NOTHIN FILTER 1 CODE 25 4 0.5
SALVIN ws/depth ws/points DEPTH
BRENIK map.etk ws/lines ws/marks
EOF
( cd "$work" && ZEMBIN="$fake" "$bin/zemexec" "$work/lines" > /dev/null 2>&1 || true )
n=0
for f in "$work"/streams/*; do
  n=$((n + 1))
  case "$(basename "$f")" in
    tovran.*|pundra.*) c='\000' ;; meskil.*) c='\001' ;; korvel.*) c='\002' ;; salvin.*) c='\003' ;;
    *) c='\004' ;;
  esac
  seed argstream "$(basename "$f" | cut -d. -f1)-$n" "$c" "$f"
done
# Command lines for the shell: the lines above, one a seed, and all of them in one.
cp "$work/lines" "$corpus/shell/seed-all"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s\n' "$line" > "$corpus/shell/seed-$n"
done < "$work/lines"
printf "brenik 'map file.etk' \"ws/out\" ''\nKORVEL g o o.par all thin filter 2 # -1 0 #\n" > "$corpus/shell/seed-quotes"
# The arbitrary reader sequence: 12 reader codes, then a TOVRAN stream.
first="$(ls "$work"/streams/tovran.* | head -1)"
seed argstream any '\005\014\000\001\002\003\004\005\006\007\010\011\012\013' "$first"

# ---- Raster files: the fixtures of the rasterfmt tests -----------------------------------------
# tiff: a TIFF file; bmp: a BMP file; bilhdr: header, colour and statistics files joined by
# "\n--\n".
raster="$work/raster"
"$root/tools/rasterfix/make-fixtures.sh" "$bin/rasterfix" "$raster"
for f in "$raster"/*.tif; do cp "$f" "$corpus/tiff/seed-$(basename "$f" .tif)"; done
for f in "$raster"/*.bmp; do cp "$f" "$corpus/bmp/seed-$(basename "$f" .bmp)"; done
for h in "$raster"/*.hdr; do
  b="${h%.hdr}"
  {
    cat "$h"
    printf '\n--\n'
    if [ -f "$b.clr" ]; then cat "$b.clr"; fi
    printf '\n--\n'
    if [ -f "$b.stx" ]; then cat "$b.stx"; fi
  } > "$corpus/bilhdr/seed-$(basename "$b")"
done

# nitf: uncompressed NITF 2.0 files; nitfjpeg: JPEG-compressed ones; rpf: CADRG and CIB frames
# of two subframes (the others absent) with the control byte last; jfif: JPEG files.
nitf="$work/nitf"
"$root/tools/nitffix/make-fixtures.sh" "$bin/nitffix" "$nitf" > /dev/null
for f in nc-b nc-p nc-s nbpp1 nbpp8 nbpp12 abpp11 lut icords-g polar nm nm-s; do
  cp "$nitf/$f-20.ntf" "$corpus/nitf/seed-$f"
done
for f in c3-one c3-blocks c3-mono m3 comrat2 comrat7; do cp "$nitf/$f-20.ntf" "$corpus/nitfjpeg/seed-$f"; done
absent="$(seq -s, 0 33)"
"$bin/nitffix" frame cadrg "$work/cadrg.ntf" --absent "$absent" --transparent 0
"$bin/nitffix" frame cadrg "$work/cadrg-nocov.ntf" --absent "$(seq -s, 2 35)" --no-coverage --seed 3
"$bin/nitffix" frame cib "$work/cib.ntf" --absent "$absent" --colours 200
{ cat "$work/cadrg.ntf"; printf '\002'; } > "$corpus/rpf/seed-cadrg"
{ cat "$work/cadrg-nocov.ntf"; printf '\032'; } > "$corpus/rpf/seed-cadrg-nocov"
{ cat "$work/cib.ntf"; printf '\001'; } > "$corpus/rpf/seed-cib"
for f in cjpeg-rgb cjpeg-grey gdal; do cp "$nitf/$f.jpg" "$corpus/jfif/seed-$f"; done

# ---- GRASS data bases and ADRG description files -----------------------------------------------
# grass: cellhd/m, colr/m, cellhd/r, the range of m, colr2/PERMANENT/m and the floating-point
# format file of m joined by "\n--\n" (the last byte odd: the copy in the old colour format).
# The hang-* inputs (kept, not made here) put a link to /dev/zero or a FIFO in place of one
# file, as do those of bilhdr and imgident. Maps made by GRASS
# (make-grass-fixtures.sh, needs grass-core), with their reclass, and hand-made tables.
grassdb="$work/grass"
"$root/tools/rasterfix/make-grass-fixtures.sh" "$grassdb"
joined() {  # joined <target> <seed> <files...>: the files ("" for none) joined by "\n--\n"
  local out="$corpus/$1/seed-$2" i=0
  shift 2
  : > "$out"
  for f in "$@"; do
    [ $i -gt 0 ] && printf '\n--\n' >> "$out"
    [ -n "$f" ] && [ -f "$f" ] && cat "$f" >> "$out"
    i=$((i + 1))
  done
}
u="$grassdb/utm/PERMANENT"
for m in m1 m2 m3 big neg; do
  joined grass "$m" "$u/cellhd/$m" "$u/colr/$m" "$u/cellhd/rc1" "$u/cell_misc/$m/range" ""
done
l="$grassdb/ll/PERMANENT"
joined grass ll1 "$l/cellhd/ll1" "" "" "$l/cell_misc/ll1/range" ""
printf '#1 first color\n0 0 0\n255\n255 0\n' > "$work/old.colr"
printf 'first line\n0 0 0\n0.5 1 0.25\n' > "$work/frac.colr"
printf '%% 1 9\nshift:3\ninvert\n%%%%\n1:1:2:3 4:4:5:6\n%%%%\n7:9\n0:5\n' > "$work/modular.colr"
joined grass old "$u/cellhd/m1" "$work/old.colr" "" "" "$u/colr/m2"
joined grass frac "$l/cellhd/ll1" "$work/frac.colr" "$u/cellhd/rc1" "" ""
joined grass modular "$u/cellhd/m3" "$work/modular.colr" "" "$u/cell_misc/neg/range" ""
printf '\001' >> "$corpus/grass/seed-old"
# Maps of GRASS 8: an east edge past 180, a reclass of another mapset (m1@PERMANENT) and the
# floating-point maps with their format files (the sixth part).
joined grass wide "$l/cellhd/wide" "" "" "$l/cell_misc/wide/range" "" ""
joined grass rc2 "$u/cellhd/m1" "$u/colr/m1" "$grassdb/utm/other/cellhd/rc2" "$u/cell_misc/m1/range" "" ""
joined grass fp "$u/cellhd/fp" "$u/colr/fp" "" "" "" "$u/cell_misc/fp/f_format"
joined grass dp "$u/cellhd/dp" "" "" "" "" "$u/cell_misc/dp/f_format"

# adrg: ABCDEF01.GEN, TRANSH01.THF and ABCDEF01/ABCDEF01.SOU joined by "\n--\n". Images
# written by GDAL (make-adrg-fixtures.sh) and the hand-made files of rasterfix.
adrgdir="$work/adrg"
"$root/tools/rasterfix/make-adrg-fixtures.sh" "$adrgdir"
mkdir -p "$work/adrg-hand"
"$bin/rasterfix" adrg "$work/adrg-hand"
h="$work/adrg-hand"
# (The title of the standard that GDAL writes into the header's quality field is blanked, at the
# same length, so that no document title travels with the seeds.)
for d in north south; do
  LC_ALL=C sed -i 's/MILITARY [A-Z]\{13\} /                       /' "$adrgdir/$d/TRANSH01.THF"
done
joined adrg gdal-north "$adrgdir/north/ABCDEF01.GEN" "$adrgdir/north/TRANSH01.THF" ""
joined adrg gdal-south "$adrgdir/south/SOUTHS01.GEN" "$adrgdir/south/TRANSH01.THF" ""
joined adrg image "$h/image/ABCDEF01.GEN" "$h/cph/TRANSH01.THF" "$h/legend/ABCDEF01/ABCDEF01.SOU"
joined adrg polar "$h/polar/ABCDEF01.GEN" "" ""
joined adrg across "$h/across/ABCDEF01.GEN" "$h/cph/TRANSH01.THF" ""

# ---- TIN file sets -----------------------------------------------------------------------------
# tin: a control byte (bit 0 the 6.0 names, bit 1 a battery), then the header, coordinates,
# heights, triangle nodes, neighbours, hull and mask files joined by "\n--\n". TINs built by
# tintool: the square of the file-set tests, with a mask, and 60 random points triangulated by
# qdelaunay (qhull-bin); the square once more as a 6.0 set (its version word the real 6.0).
tins="$work/tins"
mkdir -p "$tins/qiro"
: > "$tins/qiro/zem.dir"
"$bin/tintool" build "$root/tests/data/tinio/square.tin" "$tins/square" > /dev/null
{ cat "$root/tests/data/tinio/square.tin"; echo "mask 2"; } > "$work/masked.tin"
"$bin/tintool" build "$work/masked.tin" "$tins/masked" > /dev/null
awk 'BEGIN { srand(11); print "2"; print "60"; for (i = 0; i < 60; i++) printf "%.6f %.6f\n", rand() * 100, rand() * 50 }' \
  > "$work/points"
{
  awk 'NR > 2 { printf "node %s %s %d\n", $1, $2, NR }' "$work/points"
  qdelaunay Qt i < "$work/points" | awk 'NR > 1 { printf "tri %d %d %d\n", $1 + 1, $2 + 1, $3 + 1 }'
} > "$work/random.tin"
"$bin/tintool" build "$work/random.tin" "$tins/random" > /dev/null
printf '\000' > "$work/c0"
printf '\002' > "$work/c2"
printf '\001' > "$work/c1"
tin_files() {  # tin_files <directory>: the component files in the order of the input
  local d="$1"
  echo "$d/tdenv.adf" "$d/tnxy.adf" "$d/tnz.adf" "$d/tnod.adf" "$d/tedg.adf" "$d/thul.adf" "$d/tmsk.adf"
}
# shellcheck disable=SC2046
joined tin square "$work/c0" $(tin_files "$tins/square")
# shellcheck disable=SC2046
joined tin masked-battery "$work/c2" $(tin_files "$tins/masked")
# shellcheck disable=SC2046
joined tin random-battery "$work/c2" $(tin_files "$tins/random")
# shellcheck disable=SC2046
joined tin random "$work/c0" $(tin_files "$tins/random")
cp "$tins/square/tdenv.adf" "$work/denv"
printf '\100\300\000\000' | dd of="$work/denv" bs=1 seek=88 conv=notrunc status=none
# shellcheck disable=SC2046
joined tin six-zero "$work/c1" "$work/denv" $(tin_files "$tins/masked" | cut -d' ' -f2-)

echo "make-corpus: seeds written under $corpus"
