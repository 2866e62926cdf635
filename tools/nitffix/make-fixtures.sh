#!/usr/bin/env bash
# Makes the NITF, CADRG, CIB and JPEG fixtures of the rasterfmt tests (and the seeds of the nitf,
# nitfjpeg, rpf and jfif fuzz targets) in a directory:
#   tools/nitffix/make-fixtures.sh <nitffix program> <directory>
# GDAL writes only NITF 2.1: gdal_translate writes each case and nitffix rewraps it as NITF 2.0
# (with the layouts GDAL cannot write: IMODE P and S, 1 and 12 bits a sample, absent blocks).
# cjpeg writes the JPEG streams whose quantisation tables are left out, nitffix the CADRG and CIB
# frames. Fails, naming it, when a tool is missing.
set -euo pipefail

nitffix="$1"
out="$2"
for tool in gdal_translate:gdal-bin cjpeg:libjpeg-turbo-progs djpeg:libjpeg-turbo-progs; do
  if ! command -v "${tool%%:*}" > /dev/null 2>&1; then
    echo "make-fixtures: ${tool%%:*} (${tool##*:}) is missing; scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done
mkdir -p "$out"
cd "$out"
rm -rf ./*.ntf ./*.pgm ./*.ppm ./*.vrt ./*.jpg ./*.raw ./*.txt ./*.xml ./blocks-*
gt() {  # gt <output> <source> <options...>: a NITF 2.1 file from GDAL
  local o="$1" s="$2"
  shift 2
  gdal_translate -q -of NITF "$@" "$s" "$o"
}
rewrap() {  # rewrap <name> <options...>: name.ntf (2.1) as name-20.ntf
  local n="$1"
  shift
  "$nitffix" rewrap "$n.ntf" "$n-20.ntf" "$@"
}

"$nitffix" pattern rgb.ppm 40 30 rgb
"$nitffix" pattern rgb64.ppm 64 48 rgb
"$nitffix" pattern grey.pgm 40 30 grey
"$nitffix" pattern grey64.pgm 64 48 grey
"$nitffix" pattern wide.pgm 1000 20 grey
"$nitffix" pattern bits.pgm 64 24 bits
"$nitffix" pattern word11.pgm 40 30 word11
"$nitffix" pattern word12.pgm 40 30 word12
"$nitffix" pattern index.pgm 40 30 index

# Uncompressed: three bands in blocks of 16 (partial blocks at the right and bottom), in each
# interleaving mode; one band of 1, 8, 12 and 16 bits; 1000 columns in blocks of 512.
gt nc-b.ntf rgb.ppm -co BLOCKSIZE=16
rewrap nc-b
cp nc-b.ntf nc-p.ntf && rewrap nc-p --imode P
cp nc-b.ntf nc-s.ntf && rewrap nc-s --imode S
gt nbpp1.ntf bits.pgm
rewrap nbpp1 --nbpp 1
gt nbpp8.ntf grey.pgm -co BLOCKSIZE=16
rewrap nbpp8
gt nbpp12.ntf word12.pgm -ot UInt16 -co BLOCKSIZE=16
rewrap nbpp12 --nbpp 12
gt abpp11.ntf word11.pgm -ot UInt16 -co ABPP=11 -co BLOCKSIZE=16
rewrap abpp11
gt wide.ntf wide.pgm -co BLOCKXSIZE=512 -co BLOCKYSIZE=20
rewrap wide

# One band of colour indices with a colour table (RGB/LUT).
cat > index.vrt <<'EOF'
<VRTDataset rasterXSize="40" rasterYSize="30">
  <VRTRasterBand dataType="Byte" band="1">
    <ColorInterp>Palette</ColorInterp>
    <ColorTable>
      <Entry c1="10" c2="200" c3="30" c4="255"/>
      <Entry c1="250" c2="0" c3="90" c4="255"/>
      <Entry c1="0" c2="0" c3="255" c4="255"/>
      <Entry c1="77" c2="88" c3="99" c4="255"/>
      <Entry c1="255" c2="255" c3="0" c4="255"/>
      <Entry c1="1" c2="2" c3="3" c4="255"/>
    </ColorTable>
    <SimpleSource><SourceFilename relativeToVRT="1">index.pgm</SourceFilename><SourceBand>1</SourceBand></SimpleSource>
  </VRTRasterBand>
</VRTDataset>
EOF
gt lut.ntf index.vrt -co BLOCKSIZE=16
rewrap lut

# Georeference: geographic corners (G), none (N), UTM (U); a frame near the north pole.
gt icords-g.ntf grey.pgm -a_srs EPSG:4326 -a_ullr -75.504166667 45.208333333 -75.170833333 44.958333333
rewrap icords-g
cp nbpp8.ntf icords-n.ntf && rewrap icords-n
gt icords-u.ntf grey.pgm -a_srs EPSG:32618 -a_ullr 440720 5010000 441920 5009100
rewrap icords-u
gt polar.ntf grey.pgm -a_srs EPSG:4326 -a_ullr 10 86 30 81
rewrap polar

# Masked: blocks 1 and 4 of six absent, pad value 7; the same without a pad value.
cp nc-b.ntf nm.ntf && rewrap nm --absent 1,4 --pad 7
cp nc-s.ntf nm-s.ntf && "$nitffix" rewrap nm-s.ntf nm-s-20.ntf --imode S --absent 0,5

# JPEG: one block and 2 x 2 blocks, three bands and one; masked (M3).
gt c3-one.ntf rgb.ppm -co IC=C3
rewrap c3-one
gt c3-blocks.ntf rgb64.ppm -co IC=C3 -co BLOCKSIZE=32
rewrap c3-blocks
gt c3-mono.ntf grey64.pgm -co IC=C3 -co BLOCKSIZE=32
rewrap c3-mono
gt m3.ntf rgb64.ppm -co IC=M3 -co BLOCKSIZE=32
rewrap m3
cp c3-blocks.ntf c3-again.ntf && rewrap c3-again
mkdir -p c3-elsewhere && cp c3-mono-20.ntf c3-elsewhere/c3-blocks-20.ntf
for n in c3-one c3-blocks c3-mono m3; do
  mkdir -p "blocks-$n" && "$nitffix" blocks "$n-20.ntf" "blocks-$n"
done

# The default quantisation tables of levels 2 and 4, in the order they are installed; cjpeg
# writes them as tables (quality 50 keeps them unscaled), nitffix leaves them out.
cat > level2.txt <<'EOF'
8 36 36 36 36 36 36 36 36 36 39 37 38 37 39 45 41 42 42 41 45 53 47 47 50 47 47 53 65 56 54 59
59 54 56 65 68 64 69 73 69 64 68 78 81 89 89 81 78 98 108 115 108 98 130 144 144 130 178 190 178 243
243 255
EOF
cat > level4.txt <<'EOF'
8 7 7 7 7 7 7 7 7 7 8 7 8 7 8 9 8 8 8 8 9 11 9 9 10 9 9 11 13 11 11 12
12 11 11 13 14 13 14 15 14 13 14 16 16 18 18 16 16 20 22 23 22 20 26 29 29 26 36 38 36 49
49 65
EOF
for level in 2 4; do
  cjpeg -grayscale -baseline -quality 50 -qtables "level$level.txt" -outfile "level$level.jpg" grey64.pgm
  "$nitffix" jpeg "level$level.jpg" "comrat$level-20.ntf" --level "$level"
done
# Level 7 repeats level 2.
"$nitffix" jpeg level2.jpg comrat7-20.ntf --level 7
"$nitffix" jpeg level2.jpg comrat0-20.ntf --level 0

# JPEG files: cjpeg's (colour, grey and progressive) and GDAL's.
cjpeg -outfile cjpeg-rgb.jpg rgb.ppm
cjpeg -grayscale -outfile cjpeg-grey.jpg grey.pgm
cjpeg -progressive -outfile cjpeg-progressive.jpg rgb.ppm
gdal_translate -q -of JPEG rgb64.ppm gdal.jpg
rm -f ./*.aux.xml

# CADRG and CIB frames: subframes 7 and 20 absent, transparent value 0; a frame without a
# coverage section; a CIB frame of 200 grey levels with its first subframe absent.
"$nitffix" frame cadrg cadrg.ntf --absent 7,20 --transparent 0
"$nitffix" frame cadrg cadrg-nocov.ntf --no-coverage --seed 2
"$nitffix" frame cib cib.ntf --colours 200 --absent 0
