// The BMP fixtures (gdal_translate's of 8 and 24 bits, rasterfix's OS/2, RLE8 and top-down
// files) read through the probe, header and palette readers equal what gdalinfo -json reads.
#include <cstdio>

#include "oracle.h"
#include "rasterfmt/bmp.h"

namespace {

using oracle::fixture;

// The compression and row direction here are stated by hand, while size, bands, bits and colours
// are compared with what gdalinfo reports for the same file.
struct Fixture {
  const char* name;
  uint32_t compression;
  int32_t top_down;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const Fixture kFixtures[] = {
    {"bmp8.bmp", 0, 0}, {"bmp24.bmp", 0, 0}, {"bmp-os2.bmp", 0, 0}, {"bmp-rle8.bmp", 1, 0}, {"bmp-topdown.bmp", 0, 1},
};

class BmpFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(BmpFixture, ProbeHeaderAndPaletteEqualGdalinfo) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const std::string path = fixture(GetParam().name);
  const oracle::Json info = oracle::gdalinfo(path);
  const auto& bands = info.member("bands")->items;

  int32_t probe_bands = 0;
  // The probe returns 14, the length of the BMP file header, which is where the information header
  // starts.
  ASSERT_EQ(bmp_probe(path.c_str(), &probe_bands), 14);
  EXPECT_EQ(static_cast<size_t>(probe_bands), bands.size());
  BmpHeader h;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bmp_read_header(f, kByteOrderLittle, &h), 0);
  EXPECT_EQ(h.width, info.member("size")->items[0].number);
  EXPECT_EQ(h.height, info.member("size")->items[1].number);
  EXPECT_EQ(h.bits, oracle::gdal_bits(info, 1));
  // A 24-bit file is given as 3 planes of 8 bits, so h.bits equals the per-band depth from
  // gdalinfo rather than 24.
  EXPECT_EQ(h.planes, bands.size() == 3 ? 3 : 1);
  EXPECT_EQ(h.compression, GetParam().compression);
  EXPECT_EQ(h.top_down, GetParam().top_down);

  // The colour table: colours used, or 2 to the bits when that is 0.
  const oracle::Json* table = oracle::member(bands.at(0), "colorTable/entries");
  if (h.planes == 3) {
    EXPECT_EQ(table, nullptr);
  } else {
    ASSERT_NE(table, nullptr);
    const int32_t count = h.colours_used ? static_cast<int32_t>(h.colours_used) : 1 << h.bits;
    std::vector<uint8_t> entries(4 * 256);
    // The palette follows both headers: at 14 + 40 = 54 for a 40-byte information header, at 14 +
    // 12 = 26 for the OS/2 one.
    const int32_t n = bmp_read_palette(f, 14 + h.info_size, count, entries.data(), 256, h.bits, h.info_size);
    ASSERT_EQ(static_cast<size_t>(n), table->items.size());
    for (int32_t i = 0; i < n; ++i) {
      const auto& e = table->items[static_cast<size_t>(i)].items;
      // Entries come back as blue, green, red and a fourth byte, while gdalinfo lists red first,
      // so indexes 2, 1, 0 pair with 0, 1, 2.
      EXPECT_EQ(entries[4 * i + 2], e[0].number) << "entry " << i;
      EXPECT_EQ(entries[4 * i + 1], e[1].number);
      EXPECT_EQ(entries[4 * i], e[2].number);
    }
  }
  std::fclose(f);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "bmp-os2.bmp" becomes
// "bmp_os2_bmp".
INSTANTIATE_TEST_SUITE_P(Fixtures, BmpFixture, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
