// The facts of the image description compared with what gdalinfo reads from the same files:
// the fixtures of the raster-format tests (GeoTIFF, BMP, EHdr, BIP, BSQ, NITF, CADRG, CIB,
// JPEG), LAN files from gdal_translate, an ERDAS header of our own and a grid's cells file;
// and the printed report of a rotated GeoTIFF and of a NITF C3 image.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/fstr.h"
#include "imginf/describe.h"
#include "imginf/dispatch.h"
#include "imginf/imginf.h"
#include "imginf/world.h"
#include "oracle.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using oracle::Json;

std::string raster(const std::string& n) { return std::string(IMGINF_RASTER_FIXTURES) + "/" + n; }
std::string nitf(const std::string& n) { return std::string(IMGINF_NITF_FIXTURES) + "/" + n; }

// What to compare beside size, bands and depth.
enum Facts : unsigned {
  kPlace = 1,        // box, cell size and rotation from GDAL's geotransform
  kColourMap = 2,    // a palette in GDAL's first band
  kCompression = 4,  // GDAL's IMAGE_STRUCTURE COMPRESSION
  kStatistics = 8,   // GDAL's band 1 statistics
  kBands = 16,
  kAll = 31,
};

// Compares the description of the path with gdalinfo's facts.
void compare(const std::string& path, unsigned facts, int32_t code) {
  SCOPED_TRACE(path);
  ImageDescription d;
  ASSERT_EQ(img_describe(path.c_str(), &d), 1);
  std::string found;
  int32_t c = 0;
  ASSERT_EQ(img_identify(path.c_str(), found, c), 1);
  EXPECT_EQ(c, code);
  const Json info = oracle::gdalinfo(found);
  const Json* size = info.member("size");
  ASSERT_TRUE(size && size->items.size() == 2);
  EXPECT_EQ(d.size[0], size->items[0].number);
  EXPECT_EQ(d.size[1], size->items[1].number);
  const Json* bands = info.member("bands");
  ASSERT_TRUE(bands && !bands->items.empty());
  if (facts & kBands) {
    EXPECT_EQ(d.bands, static_cast<int32_t>(bands->items.size()));
  }
  EXPECT_EQ(d.depth, oracle::gdal_bits(info, 1));
  const Json& band1 = bands->items[0];
  if (facts & kColourMap) {
    const bool palette = band1.member("colorTable") != nullptr;
    EXPECT_EQ(d.colour_map, palette ? kFlagTrue : kFlagFalse);
  }
  if (facts & kCompression) {
    const bool compressed = oracle::member(info, "metadata/IMAGE_STRUCTURE/COMPRESSION") != nullptr;
    EXPECT_EQ(d.compressed, compressed ? kFlagTrue : kFlagFalse);
  }
  if (facts & kStatistics) {
    const Json* mn = band1.member("minimum");
    ASSERT_NE(mn, nullptr) << "gdalinfo gives no statistics";
    EXPECT_FLOAT_EQ(d.statistics[0], static_cast<float>(mn->number));
    EXPECT_FLOAT_EQ(d.statistics[1], static_cast<float>(band1.member("maximum")->number));
    EXPECT_NEAR(d.statistics[2], band1.member("mean")->number, 1e-3);
    EXPECT_NEAR(d.statistics[3], band1.member("stdDev")->number, 1e-3);
  } else {
    EXPECT_EQ(d.statistics[0], kNoStatistic);
  }
  if (facts & kPlace) {
    ImageTransform t;
    ASSERT_TRUE(oracle::gdal_transform(info, &t)) << "gdalinfo gives no geotransform";
    EXPECT_EQ(d.rotated, std::fabs(t.b) > 0.001 || std::fabs(t.d) > 0.001 ? kFlagTrue : kFlagFalse);
    const double scale = std::fabs(t.c) + std::fabs(t.f) + 1;
    EXPECT_NEAR(d.cell[0], std::fabs(t.a), 1e-9 * scale);
    EXPECT_NEAR(d.cell[1], std::fabs(t.e), 1e-9 * scale);
    double box[4];
    img_transform_box(d.size[1], d.size[0], t, box);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.extent[i], box[i], 1e-7 * scale) << i;
  }
}

class Gdal : public imgtest::Scratch {};

TEST_F(Gdal, GeoTiffVariants) {
  struct C {
    const char* name;
    unsigned facts;
  } cases[] = {
      {"gtiff-le.tif", kAll & ~kStatistics},       {"gtiff-be.tif", kAll & ~kStatistics},
      {"gtiff-lzw.tif", kAll & ~kStatistics},      {"gtiff-packbits.tif", kAll & ~kStatistics},
      // One bit a pixel: GDAL gives a black-and-white table the files do not hold.
      {"gtiff-ccittrle.tif", kPlace | kBands | kCompression}, {"gtiff-fax3.tif", kPlace | kBands | kCompression},
      {"gtiff-fax4.tif", kPlace | kBands | kCompression},     {"gtiff-palette.tif", kAll & ~kStatistics},
      {"gtiff-rgba.tif", kAll & ~kStatistics},     {"gtiff-point.tif", kAll & ~kStatistics},
      {"gtiff-rotated.tif", kAll & ~kStatistics},  {"tiff-resolution.tif", kBands | kColourMap | kCompression},
  };
  for (const auto& c : cases) compare(raster(c.name), c.facts, kImageTiff);
  // Deflate and JPEG are compressions; three samples of 16 bits have the depth 16.
  compare(raster("gtiff-deflate.tif"), kAll & ~kStatistics, kImageTiff);
  compare(raster("gtiff-jpeg.tif"), kAll & ~kStatistics, kImageTiff);
  compare(raster("gtiff-rgb16.tif"), kAll & ~kStatistics, kImageTiff);
  for (const auto& [n, method] : {std::pair{"gtiff-deflate.tif", "TIFF-8"}, {"gtiff-jpeg.tif", "TIFF-7"}}) {
    std::string name;
    EXPECT_EQ(img_compression(kImageTiff, raster(n).c_str(), name), 1) << n;
    EXPECT_EQ(name, method) << n;
  }
  // Grey and alpha: two bits-per-sample values held in the entry itself, depth 8.
  int st = 0;
  oracle::run("gdal_translate -q -b 1 -b 4 " + oracle::quoted(raster("rgba.vrt")) + " " +
                  oracle::quoted(at("grey-alpha.tif")),
              &st);
  ASSERT_EQ(st, 0);
  compare(at("grey-alpha.tif"), kAll & ~kStatistics, kImageTiff);
}

TEST_F(Gdal, BmpAndBandInterleaved) {
  for (const char* n : {"bmp8.bmp", "bmp24.bmp", "bmp-topdown.bmp", "bmp-os2.bmp"})
    compare(raster(n), kBands | kColourMap | kCompression, kImageBmp);
  // Pixels of 16 and 32 bits are red, green and blue, without a palette: three bands of 8 bits
  // as GDAL reads them, no colour map, MULTIBAND as a 24-bit file is.
  for (const char* n : {"bmp16.bmp", "bmp16-565.bmp", "bmp32.bmp"}) {
    compare(raster(n), kBands | kColourMap | kCompression, kImageBmp);
    ImageDescription d;
    ASSERT_EQ(img_describe(raster(n).c_str(), &d), 1) << n;
    EXPECT_EQ(d.image_class, kClassMultiband) << n;
    EXPECT_EQ(d.colour_map, kFlagFalse) << n;
    EXPECT_EQ(d.compressed, kFlagFalse) << n;
  }
  // GDAL does not report a BMP's run-length compression.
  compare(raster("bmp-rle8.bmp"), kBands | kColourMap, kImageBmp);
  std::string method;
  EXPECT_EQ(img_compression(kImageBmp, raster("bmp-rle8.bmp").c_str(), method), 1);
  EXPECT_EQ(method, "Run-Length Encoding 8-bits");
  compare(raster("ehdr.bil"), kAll, kImageBil);
  compare(raster("ehdr-palette.bil"), kAll & ~kStatistics, kImageBil);
  compare(raster("scene.bip"), kBands | kPlace, kImageBip);
  compare(raster("bsq.bsq"), kBands | kPlace, kImageBsq);
}

TEST_F(Gdal, NitfFamilyAndJpeg) {
  // NITF 2.0 raw and C3: the registered formats give no compression (as the table says) and
  // GDAL no geotransform for these.
  for (const char* n : {"nc-b-20.ntf", "c3-one-20.ntf", "c3-mono-20.ntf", "nbpp8-20.ntf"})
    compare(nitf(n), kBands, kImageNitf);
  // The NITF reader places the corner coordinates on the corner cells' centres (GDAL on their
  // outer edges): only the size, bands and depth are compared for georeferenced NITF.
  for (const char* n : {"icords-g-20.ntf", "polar-20.ntf"}) compare(nitf(n), kBands, kImageNitf);
  // CADRG frames are delivered as red, green and blue (GDAL: one band with a palette).
  compare(nitf("cadrg.ntf"), kPlace, kImageCadrg);
  compare(nitf("cib.ntf"), kBands | kPlace | kColourMap, kImageCib);
  for (const char* n : {"gdal.jpg", "cjpeg-grey.jpg", "cjpeg-rgb.jpg"})
    compare(nitf(n), kBands | kColourMap, kImageJfif);
  // The header is remembered for its file: one replaced under the same name is read again.
  fs::copy_file(nitf("gdal.jpg"), at("x.jpg"));
  int32_t bands = 0;
  EXPECT_EQ(img_nbands(kImageJfif, at("x.jpg").c_str(), &bands), 0);
  EXPECT_EQ(bands, 3);
  fs::copy_file(nitf("cjpeg-grey.jpg"), at("y.jpg"));
  fs::rename(at("y.jpg"), at("x.jpg"));
  EXPECT_EQ(img_nbands(kImageJfif, at("x.jpg").c_str(), &bands), 0);
  EXPECT_EQ(bands, 1);
}

TEST_F(Gdal, LanFromGdalAndErdasHeader) {
  ASSERT_TRUE(oracle::have("gdal_translate", "gdal-bin"));
  const std::string src = raster("src.asc");
  int st = 0;
  oracle::run("gdal_translate -q -of LAN -ot Byte " + oracle::quoted(src) + " " + oracle::quoted(at("plain.lan")), &st);
  ASSERT_EQ(st, 0);
  oracle::run("gdal_translate -q -of LAN -ot Byte -a_srs EPSG:26711 " + oracle::quoted(src) + " " +
                  oracle::quoted(at("utm.lan")),
              &st);
  ASSERT_EQ(st, 0);
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().extension() == ".xml") fs::remove(e.path());
  // Without a system the header's map type is 0: the default transform (GDAL: none).
  compare(at("plain.lan"), kBands | kColourMap, kImageErdas);
  ImageDescription d;
  ASSERT_EQ(img_describe(at("plain.lan").c_str(), &d), 1);
  EXPECT_EQ(d.extent[0], -0.5);
  EXPECT_EQ(d.cell[0], 1);
  // With one, the header transform.
  compare(at("utm.lan"), kBands | kPlace, kImageErdas);
  // "HEADER" of 511.9 columns: 511 here and in gdalinfo.
  put("wide.lan", imgtest::erdas(true, 511.9f, 3.0f, 1, 0, 0) + std::string(511 * 3, '\x07'));
  compare(at("wide.lan"), kBands, kImageErdas);
  ASSERT_EQ(img_describe(at("wide.lan").c_str(), &d), 1);
  EXPECT_EQ(d.size[0], 511);
}

TEST_F(Gdal, GridThroughItsCellsFile) {
  grid("dem", 12, 9, 25, 300000, 4000000);
  ImageDescription d;
  ASSERT_EQ(img_describe(at("dem").c_str(), &d), 1);
  const Json info = oracle::gdalinfo(at("dem/cells.tif"), "-stats");
  EXPECT_EQ(d.size[0], info.member("size")->items[0].number);
  EXPECT_EQ(d.size[1], info.member("size")->items[1].number);
  ImageTransform t;
  ASSERT_TRUE(oracle::gdal_transform(info, &t));
  double box[4];
  img_transform_box(d.size[1], d.size[0], t, box);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.extent[i], box[i], 1e-6) << i;
  EXPECT_EQ(d.cell[0], t.a);
  const Json& b = info.member("bands")->items[0];
  EXPECT_FLOAT_EQ(d.statistics[0], b.member("minimum")->number);
  EXPECT_FLOAT_EQ(d.statistics[1], b.member("maximum")->number);
  EXPECT_NEAR(d.statistics[2], b.member("mean")->number, 1e-3);
  EXPECT_EQ(d.compressed, oracle::member(info, "metadata/IMAGE_STRUCTURE/COMPRESSION") ? kFlagTrue : kFlagFalse);
  fs::remove(at("dem/cells.tif.aux.xml"));
}

// GRASS maps made by GRASS, named location:mapset:name under GISDBASE: their size, cell size
// and box equal what r.info says of them (kept beside the maps by make-grass-fixtures.sh).
TEST_F(Gdal, GrassMapsEqualRInfo) {
  const std::string base = IMGINF_GRASS_FIXTURES;
  ASSERT_EQ(::setenv("GISDBASE", base.c_str(), 1), 0);
  for (const auto& [location, map] : {std::pair{"utm", "m1"}, {"utm", "m2"}, {"utm", "m3"}, {"utm", "big"},
                                      {"utm", "neg"}, {"ll", "ll1"}}) {
    SCOPED_TRACE(map);
    std::map<std::string, double> info;
    std::ifstream in(base + "/" + map + ".info");
    ASSERT_TRUE(in) << "no r.info answers beside the GRASS fixtures";
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && line.compare(0, eq, "datatype") != 0) info[line.substr(0, eq)] = std::stod(line.substr(eq + 1));
    }
    ImageDescription d;
    const std::string name = std::string(location) + ":PERMANENT:" + map;
    ASSERT_EQ(img_describe(name.c_str(), &d), 1);
    EXPECT_EQ(d.size[0], info["cols"]);
    EXPECT_EQ(d.size[1], info["rows"]);
    // r.info prints 15 significant digits.
    const auto near = [](double ours, double theirs) { EXPECT_NEAR(ours, theirs, 1e-12 * std::max(1.0, std::fabs(theirs))); };
    near(d.cell[0], info["ewres"]);
    near(d.cell[1], info["nsres"]);
    near(d.extent[0], info["west"]);
    near(d.extent[1], info["south"]);
    near(d.extent[2], info["east"]);
    near(d.extent[3], info["north"]);
  }
  ::unsetenv("GISDBASE");
}

TEST_F(Gdal, GoldenReports) {
  EXPECT_EQ(imgtest::printed(raster("gtiff-rotated.tif")), R"(
Image Format :TIFF                          Image Depth =  8
Image Type :GRAYSCALE                       Image Bands =  1
Image Colormap :FALSE                       Number of Columns =  64
Image Compressed :FALSE                     Number of Rows =  48
Image Rotated :TRUE                         Pixel Size DX = 25.980
                                            Pixel Size DY = 25.980

          BOUNDARY                                 STATISTICS

Xmin =440720.000                         No statistic information available
Ymin =3750512.960
Xmax =443102.720
Ymax =3752720.000
)");
  EXPECT_EQ(imgtest::printed(nitf("c3-one-20.ntf")), R"(
Image Format :NITF                          Image Depth =  8
Image Type :MULTIBAND                       Image Bands =  3
Image Colormap :FALSE                       Number of Columns =  40
Image Compressed :FALSE                     Number of Rows =  30
Image Rotated :FALSE                        Pixel Size DX = 1.000
                                            Pixel Size DY = 1.000

          BOUNDARY                                 STATISTICS

Xmin =0.000                              No statistic information available
Ymin =-30.000
Xmax =40.000
Ymax =0.000
)");
}

}  // namespace
