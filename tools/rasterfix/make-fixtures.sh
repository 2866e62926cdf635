#!/usr/bin/env bash
# Makes the raster fixtures of the rasterfmt tests (and the seeds of the tiff, bilhdr and bmp
# fuzz targets) in a directory:
#   tools/rasterfix/make-fixtures.sh <rasterfix program> <directory>
# GDAL's gdal_translate writes the GeoTIFF, EHdr and BMP files; rasterfix writes what GDAL
# cannot (OS/2, RLE8 and top-down BMP files, the private georeference tag, BIP and BSQ
# headers) and the sources gdal_translate reads. Fails, naming it, when a tool is missing.
set -euo pipefail

rasterfix="$1"
out="$2"
for tool in gdal_translate gdalinfo; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "make-fixtures: $tool (gdal-bin) is missing; scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done
mkdir -p "$out"
cd "$out"
rm -f ./*.tif ./*.tfw ./*.bil ./*.hdr ./*.stx ./*.clr ./*.bmp ./*.bip ./*.bsq ./*.aux.xml
"$rasterfix" .

gt() {  # gt <output> <source> <options...>
  local o="$1" s="$2"
  shift 2
  gdal_translate -q "$@" "$s" "$o"
}
srs=(-ot Byte -a_srs EPSG:26711)

# GeoTIFF in both byte orders and every compression; tie point with scale as PixelIsArea (the
# default) and as PixelIsPoint, a rotated matrix, resolution tags only, BigTIFF.
gt gtiff-le.tif src.asc "${srs[@]}" -co TFW=YES
gt gtiff-be.tif src.asc "${srs[@]}" -co ENDIANNESS=BIG
gt gtiff-lzw.tif src.asc "${srs[@]}" -co COMPRESS=LZW
gt gtiff-packbits.tif src.asc "${srs[@]}" -co COMPRESS=PACKBITS
gt gtiff-deflate.tif src.asc "${srs[@]}" -co COMPRESS=DEFLATE -co TILED=YES -co BLOCKXSIZE=32 -co BLOCKYSIZE=16
gt gtiff-jpeg.tif src.asc "${srs[@]}" -co COMPRESS=JPEG
gt gtiff-ccittrle.tif bits.asc "${srs[@]}" -co NBITS=1 -co COMPRESS=CCITTRLE
gt gtiff-fax3.tif bits.asc "${srs[@]}" -co NBITS=1 -co COMPRESS=CCITTFAX3
gt gtiff-fax4.tif bits.asc "${srs[@]}" -co NBITS=1 -co COMPRESS=CCITTFAX4
gt gtiff-palette.tif palette.vrt
gt gtiff-rgba.tif rgba.vrt
gt gtiff-rgb16.tif rgb16.vrt
gt gtiff-point.tif src.asc "${srs[@]}" -mo AREA_OR_POINT=Point -co TFW=YES
gt gtiff-rotated.tif rotated.vrt -co TFW=YES
gt tiff-resolution.tif plain.vrt -co PROFILE=BASELINE -mo TIFFTAG_XRESOLUTION=300 -mo TIFFTAG_YRESOLUTION=300
gt gtiff-bigtiff.tif src.asc "${srs[@]}" -co BIGTIFF=YES

# EHdr BIL with statistics (gdalinfo -stats writes the .stx) and with a palette (.clr).
gt ehdr.bil src.asc -of EHdr -ot Byte -stats
gdalinfo -stats ehdr.bil > /dev/null
gt ehdr-palette.bil palette.vrt -of EHdr

# BMP of 8 bits (with the palette) and of 24 bits.
gt bmp8.bmp palette.vrt -of BMP
gt bmp24.bmp rgba.vrt -of BMP -b 1 -b 2 -b 3

# What GDAL keeps beside the files would answer in place of the files themselves.
rm -f ./*.aux.xml
