// The fixture set: what GDAL cannot write, made from the file layouts, and the source grids
// and virtual datasets that make-fixtures.sh hands to gdal_translate.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "rasterfix/rasterfix.h"

namespace rasterfix {

namespace {

constexpr int32_t kWidth = 16, kRows = 8;

bool save(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "rasterfix: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

// A colour table of n entries (the 12-byte header's table always has 2 to the bits).
std::vector<std::array<uint8_t, 3>> palette(int n) {
  std::vector<std::array<uint8_t, 3>> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<uint8_t>(i * 16 % 256), static_cast<uint8_t>(255 - i * 16 % 256), static_cast<uint8_t>(i * 37 % 256)});
  return p;
}

// An ASCII grid of 64 x 48 cells of 30 metres; `bits` gives values 0 and 1.
std::string ascii_grid(bool bits) {
  std::string s = "ncols 64\nnrows 48\nxllcorner 440720\nyllcorner 3750320\ncellsize 30\n";
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 64; ++c) {
      const int v = bits ? (r / 4 + c / 8) % 2 : (r * 7 + c * 3) % 256;
      s += std::to_string(v);
      s += c + 1 < 64 ? ' ' : '\n';
    }
  }
  return s;
}

std::string vrt_band(int band, const char* type, const char* interp, const std::string& extra, int scale = 1) {
  std::string s = "  <VRTRasterBand dataType=\"" + std::string(type) + "\" band=\"" + std::to_string(band) + "\">\n";
  s += "    <ColorInterp>" + std::string(interp) + "</ColorInterp>\n" + extra;
  s += "    <ComplexSource><SourceFilename relativeToVRT=\"1\">src.asc</SourceFilename><SourceBand>1</SourceBand>";
  s += "<ScaleRatio>" + std::to_string(scale) + "</ScaleRatio><ScaleOffset>" + std::to_string(band - 1) +
       "</ScaleOffset></ComplexSource>\n";
  return s + "  </VRTRasterBand>\n";
}

std::string vrt(const std::string& geotransform, const std::string& bands) {
  std::string s = "<VRTDataset rasterXSize=\"64\" rasterYSize=\"48\">\n";
  if (!geotransform.empty()) s += "  <SRS>EPSG:26711</SRS>\n  <GeoTransform>" + geotransform + "</GeoTransform>\n";
  return s + bands + "</VRTDataset>\n";
}

std::string colour_table() {
  std::string s = "    <ColorTable>\n";
  for (int i = 0; i < 6; ++i)
    s += "      <Entry c1=\"" + std::to_string(i * 40) + "\" c2=\"" + std::to_string(255 - i * 30) + "\" c3=\"" +
         std::to_string(i * 17) + "\" c4=\"255\"/>\n";
  return s + "    </ColorTable>\n";
}

// A band-interleaved image of 3 bands, 16 x 8 cells; band b of pixel (r, c) is pixel + 40 b.
std::string interleaved(bool bip, bool big16) {
  std::string out;
  auto value = [&](int b, int r, int c) {
    const int v = pixel(r, c) + 40 * b;
    if (!big16) {
      out.push_back(static_cast<char>(v));
    } else {
      const int w = v * 300;
      out.push_back(static_cast<char>(w >> 8));
      out.push_back(static_cast<char>(w));
    }
  };
  if (bip) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kWidth; ++c)
        for (int b = 0; b < 3; ++b) value(b, r, c);
  } else {
    for (int b = 0; b < 3; ++b)
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kWidth; ++c) value(b, r, c);
  }
  return out;
}

}  // namespace

bool write_fixtures(const std::string& dir) {
  const std::string d = dir + "/";
  bool ok = save(d + "src.asc", ascii_grid(false)) && save(d + "bits.asc", ascii_grid(true));
  const std::string gt = "440720, 30, 0, 3751760, 0, -30";
  ok = ok && save(d + "palette.vrt", vrt(gt, vrt_band(1, "Byte", "Palette", colour_table())));
  ok = ok && save(d + "rgba.vrt", vrt(gt, vrt_band(1, "Byte", "Red", "") + vrt_band(2, "Byte", "Green", "") +
                                            vrt_band(3, "Byte", "Blue", "") + vrt_band(4, "Byte", "Alpha", "")));
  ok = ok && save(d + "rgb16.vrt", vrt(gt, vrt_band(1, "UInt16", "Red", "", 200) + vrt_band(2, "UInt16", "Green", "", 150) +
                                             vrt_band(3, "UInt16", "Blue", "", 100)));
  ok = ok && save(d + "rotated.vrt", vrt("440720, 25.98, 15, 3751760, 15, -25.98", vrt_band(1, "Byte", "Gray", "")));
  ok = ok && save(d + "plain.vrt", vrt("", vrt_band(1, "Byte", "Gray", "")));

  // BMP files: the 12-byte header with its 16-bit fields, RLE8 runs, the top row first.
  BmpSpec os2;
  os2.width = kWidth;
  os2.height = kRows;
  os2.info_size = 12;
  os2.palette = palette(256);
  os2.pixels = bmp_rows(kWidth, kRows);
  ok = ok && save(d + "bmp-os2.bmp", bmp_file(os2));
  BmpSpec rle = os2;
  rle.info_size = 40;
  rle.compression = 1;
  rle.colours_used = 16;
  rle.palette = palette(16);
  rle.pixels = bmp_rle8(kWidth, kRows);
  ok = ok && save(d + "bmp-rle8.bmp", bmp_file(rle));
  BmpSpec top = os2;
  top.info_size = 40;
  top.height = -kRows;
  top.colours_used = 16;
  top.palette = palette(16);
  top.pixels = bmp_rows(kWidth, kRows, true);
  ok = ok && save(d + "bmp-topdown.bmp", bmp_file(top));

  // Pixels of 16 bits (5 a colour; 5, 6 and 5 in bit fields) and of 32 bits: no palette.
  BmpSpec direct = top;
  direct.height = kRows;
  direct.colours_used = 0;
  direct.palette.clear();
  direct.bits = 16;
  direct.pixels = bmp_direct_rows(kWidth, kRows, 16);
  ok = ok && save(d + "bmp16.bmp", bmp_file(direct));
  direct.compression = 3;
  direct.masks = {0xF800, 0x07E0, 0x001F};
  direct.pixels = bmp_direct_rows(kWidth, kRows, 16, true);
  ok = ok && save(d + "bmp16-565.bmp", bmp_file(direct));
  direct.compression = 0;
  direct.masks.clear();
  direct.bits = 32;
  direct.pixels = bmp_direct_rows(kWidth, kRows, 32);
  ok = ok && save(d + "bmp32.bmp", bmp_file(direct));

  // TIFF files with the private georeference tag beside GeoTIFF tags: six numbers, and five.
  for (const char* text : {"10 0 0 -10 5000 9000", "10 0 0 -10 5000"}) {
    TiffSpec s = tiff_strip_image(kWidth, kRows);
    s.ifds[0].fields.push_back(tiff_doubles(33550, {30, 30, 0}));
    s.ifds[0].fields.push_back(tiff_doubles(33922, {0, 0, 0, 440720, 3751760, 0}));
    s.ifds[0].fields.push_back(tiff_ascii(34442, text));
    const bool six = std::strlen(text) > 16;
    ok = ok && save(d + (six ? "tiff-private.tif" : "tiff-private5.tif"), tiff_file(s));
  }

  // BIP (8 bits) and BSQ (16 bits, big-endian, keywords in lower case) images with headers.
  ok = ok && save(d + "scene.bip", interleaved(true, false));
  ok = ok && save(d + "scene.hdr",
                  "BYTEORDER I\nLAYOUT BIP\nNROWS 8\nNCOLS 16\nNBANDS 3\nNBITS 8\nBANDROWBYTES 16\n"
                  "TOTALROWBYTES 48\nBANDGAPBYTES 0\nULXMAP 1015\nULYMAP 2985\nXDIM 30\nYDIM 30\n");
  ok = ok && save(d + "bsq.bsq", interleaved(false, true));
  ok = ok && save(d + "bsq.hdr",
                  "byteorder m\nlayout bsq\nnrows 8\nncols 16\nnbands 3\nnbits 16\nbandrowbytes 32\n"
                  "totalrowbytes 32\nbandgapbytes 0\nulxmap 515.5\nulymap 987.5\nxdim 5\nydim 5\n");
  return ok;
}

}  // namespace rasterfix
