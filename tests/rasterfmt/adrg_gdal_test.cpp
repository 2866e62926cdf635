// ADRG images written by gdal_translate -of ADRG (make-adrg-fixtures.sh, run once before these
// tests): our size (128 times the tiles), transform and zone from the .GEN file equal what
// gdalinfo reads, after the change of convention: our transform is in seconds of a degree, and
// takes the origin of the record as the centre of the first pixel, where GDAL takes it as its
// corner.
#include <cstdlib>
#include <filesystem>

#include "oracle.h"
#include "rasterfmt/adrg.h"

namespace fs = std::filesystem;

namespace {

std::string adrg_fixture(const std::string& rel) { return std::string(ADRG_FIXTURES) + "/" + rel; }

struct Image {
  const char* dir;
  const char* name;
  double arv;  // east-west pixels in 360 degrees
};

void PrintTo(const Image& i, std::ostream* os) { *os << i.name; }

const Image kImages[] = {{"north", "ABCDEF01", 115200}, {"south", "SOUTHS01", 144000}};

class AdrgByGdal : public ::testing::TestWithParam<Image> {};

INSTANTIATE_TEST_SUITE_P(Written, AdrgByGdal, ::testing::ValuesIn(kImages));

TEST_P(AdrgByGdal, SizeTransformAndZoneEqualGdalinfo) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const Image& i = GetParam();
  const std::string dir = adrg_fixture(i.dir) + "/";
  const std::string img = dir + i.name + ".IMG";
  const oracle::Json info = oracle::gdalinfo(dir + i.name + ".GEN");

  int32_t rows = 0, cols = 0;
  ASSERT_EQ(adrg_size(img.c_str(), &rows, &cols), 1);
  EXPECT_EQ(cols, info.member("size")->items[0].number);
  EXPECT_EQ(rows, info.member("size")->items[1].number);
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(img.c_str(), &g), 1);
  EXPECT_EQ(rows, 128 * g.rows);
  EXPECT_EQ(cols, 128 * g.cols);
  EXPECT_EQ(g.tile_map, 1);
  std::vector<int32_t> map(static_cast<size_t>(g.rows * g.cols));
  ASSERT_EQ(adrg_read_tile_map(img.c_str(), map.data(), g.rows, g.cols), 1);
  for (size_t k = 0; k < map.size(); ++k) EXPECT_EQ(map[k], static_cast<int32_t>(k + 1)) << "tile " << k;

  // In seconds of a degree: A = 1296000 / ARV (11.25 for 115200).
  ImageTransform t;
  ASSERT_EQ(adrg_transform(img.c_str(), &t), 1);
  EXPECT_DOUBLE_EQ(t.a, 1296000 / i.arv);
  const oracle::Json* gt = info.member("geoTransform");
  ASSERT_NE(gt, nullptr);
  double theirs[6];
  for (int k = 0; k < 6; ++k) theirs[k] = gt->items[static_cast<size_t>(k)].number;
  // Turned into degrees, our C and F (the first pixel's centre) are GDAL's corner.
  const ImageTransform degrees{t.a / 3600, t.d / 3600, t.b / 3600, t.e / 3600, t.c / 3600, t.f / 3600};
  EXPECT_TRUE(oracle::same_transform(degrees, ImageTransform{theirs[1], theirs[4], theirs[2], theirs[5], theirs[0],
                                                             theirs[3]},
                                     1e-9));

  const oracle::Json* zone = oracle::member(info, "metadata//ADRG_ZNA");
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(adrg_state.zone, std::stoi(zone->text));
  double lat = 0;
  int32_t flag = -1;
  EXPECT_EQ(adrg_zone_latitude(&lat, &flag), 0);
  EXPECT_EQ(flag, 1);

  // GDAL names the overview after the image: an .OVR file beside it reads the same from the
  // overview record.
  // In a directory of this run's own: suites of other build trees may run this test at once.
  std::string scratch = testing::TempDir() + "adrgovr.XXXXXX";
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  scratch += "/";
  const std::string ovr = scratch + i.name + ".OVR";
  fs::copy_file(dir + i.name + ".GEN", scratch + i.name + ".GEN", fs::copy_options::overwrite_existing);
  oracle::put(ovr, "");
  AdrgGeneral o;
  ASSERT_EQ(adrg_read_general(ovr.c_str(), &o), 1);
  EXPECT_EQ(o.rows, g.rows);
  EXPECT_EQ(o.cols, g.cols);
  EXPECT_DOUBLE_EQ(o.x0, g.x0);
  EXPECT_DOUBLE_EQ(o.y0, g.y0);
  fs::remove_all(scratch);
}

}  // namespace
