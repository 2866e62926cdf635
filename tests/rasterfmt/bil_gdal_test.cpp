// The BIL, BIP and BSQ fixtures (gdal_translate's EHdr files with .stx and .clr, rasterfix's
// BIP and BSQ headers) read through our companion readers equal what gdalinfo -json reads.
#include <cmath>

#include "oracle.h"
#include "rasterfmt/bil.h"

namespace {

using oracle::fixture;

// Reads each fixture's header, statistics and colours with the companion readers and holds them
// against the JSON that gdalinfo gives for the same image. A row of the table says what gdalinfo
// is not asked for, the layout and byte order, and which companions exist. Where one is absent,
// our reader must fail and gdalinfo must show no such entry. Without gdalinfo the test returns
// early and checks nothing.
struct Fixture {
  const char* name;
  int32_t layout;
  uint32_t byte_order;
  bool stats, colours;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const Fixture kFixtures[] = {
    {"ehdr.bil", kImageBil, kByteOrderLittle, true, false},
    {"ehdr-palette.bil", kImageBil, kByteOrderLittle, false, true},
    {"scene.bip", kImageBip, kByteOrderLittle, false, false},
    {"bsq.bsq", kImageBsq, kByteOrderBig, false, false},
};

class BilFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(BilFixture, CompanionReadersEqualGdalinfo) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const Fixture& f = GetParam();
  const std::string name = fixture(f.name);
  const oracle::Json info = oracle::gdalinfo(name);
  const auto& bands = info.member("bands")->items;

  BilHeader h;
  ASSERT_EQ(read_hdr_file(name.c_str(), &h), 1);
  EXPECT_EQ(h.columns, info.member("size")->items[0].number);
  EXPECT_EQ(h.rows, info.member("size")->items[1].number);
  EXPECT_EQ(static_cast<size_t>(h.bands), bands.size());
  EXPECT_EQ(h.bits, oracle::gdal_bits(info, 1));
  EXPECT_EQ(h.layout, f.layout);
  EXPECT_EQ(h.byte_order, f.byte_order);
  // ULXMAP and ULYMAP name the centre of the upper-left cell.
  ImageTransform gt;
  ASSERT_TRUE(oracle::gdal_transform(info, &gt));
  ASSERT_EQ(h.georeferenced, 1);
  // The header keeps single-precision numbers, so GDAL's doubles are narrowed before an exact
  // comparison. YDIM is a positive size, while GDAL's row step is negative in a north-up image,
  // hence the minus sign.
  EXPECT_EQ(h.ulx, static_cast<float>(gt.c));
  EXPECT_EQ(h.uly, static_cast<float>(gt.f));
  EXPECT_EQ(h.xdim, static_cast<float>(gt.a));
  EXPECT_EQ(h.ydim, static_cast<float>(-gt.e));

  BandStatistics s = h.stats;
  if (f.stats) {
    ASSERT_EQ(bil_read_stats(name.c_str(), &s), 1);
    const oracle::Json& b = bands.at(0);
    // Band arrays start at index 1, whereas the JSON list starts at 0.
    EXPECT_NEAR(s.minimum[1], b.member("minimum")->number, 1e-3);
    EXPECT_NEAR(s.maximum[1], b.member("maximum")->number, 1e-3);
    EXPECT_NEAR(s.mean[1], b.member("mean")->number, 1e-3);
    EXPECT_NEAR(s.stddev[1], b.member("stdDev")->number, 1e-3);
  } else {
    EXPECT_EQ(bil_read_stats(name.c_str(), &s), -1);
    EXPECT_EQ(bands.at(0).member("minimum"), nullptr);
  }

  RgbTable colours;
  int32_t lowest = 0, highest = 0;
  const oracle::Json* table = oracle::member(bands.at(0), "colorTable/entries");
  if (f.colours) {
    const int32_t n = bil_read_colormap(name.c_str(), &colours, &lowest, &highest);
    ASSERT_EQ(n, highest - lowest + 1);
    ASSERT_NE(table, nullptr);
    // GDAL's table starts at value 0 and so has highest + 1 entries. Ours starts at the lowest
    // listed value, so value v sits at index v - lowest.
    ASSERT_EQ(table->items.size(), static_cast<size_t>(highest + 1));
    for (int32_t v = lowest; v <= highest; ++v) {
      const auto& e = table->items[static_cast<size_t>(v)].items;
      EXPECT_EQ(colours.red[static_cast<size_t>(v - lowest)], e[0].number) << "value " << v;
      EXPECT_EQ(colours.green[static_cast<size_t>(v - lowest)], e[1].number);
      EXPECT_EQ(colours.blue[static_cast<size_t>(v - lowest)], e[2].number);
    }
  } else {
    EXPECT_EQ(bil_read_colormap(name.c_str(), &colours, &lowest, &highest), -1);
    EXPECT_EQ(table, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BilFixture, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string n = info.param.name;
  // GoogleTest allows only letters, digits and underscores in the name of a case, so ehdr.bil
  // becomes ehdr_bil. Two fixtures must not become equal this way.
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
