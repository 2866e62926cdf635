// The NITF handler on images built with nitffix: recognition, band choices, georeference,
// RGB/LUT expansion, ABPP scaling, the compression codes it cannot read, refusals.
#include <cmath>

#include "nitf_support.h"

namespace {

using nitffix::File;
using nitffix::Image;
using nitftest::kNitf;
using nitftest::Samples;

// The bands lie 60 apart at each pixel, so a wrong band shows anywhere. In the 7 x 9 image the
// largest value is 78 + 40 + 120 = 238, and the remainder changes nothing.
int pattern(int b, int r, int c) { return (r * 13 + c * 5 + b * 60) % 256; }

class NitfHandler : public oracle::ScratchTest {
 protected:
  // The default name is the same each time, so a second write in a test replaces the first file.
  std::string write(const Image& im, const std::string& name = "x.ntf") {
    const std::string p = at(name);
    oracle::put(p, nitftest::one_image_file(im));
    return p;
  }
  // Blocks of 4 x 4 do not divide 7 rows by 9 columns, so there are three blocks across and two
  // down, with partly used ones at the right and bottom edges.
  static Image rgb() { return nitftest::raw_image(7, 9, 3, 4, 4, 8, 'B', pattern); }
};

TEST_F(NitfHandler, RecognisesByNameAndIdentifier) {
  Image im = rgb();
  write(im, "scene.ntf");
  char name[256];
  // A name without its extension is completed, and the full name is handed back in the buffer.
  EXPECT_EQ(nitf_identify(at("scene").c_str(), name, sizeof name), 1);
  EXPECT_EQ(std::string(name), at("scene.ntf"));
  EXPECT_EQ(nitf_identify(at("scene.ntf").c_str(), name, 8), 0);  // the name does not fit
  EXPECT_EQ(cib_identify(at("scene.ntf").c_str(), name, sizeof name), 0);
  EXPECT_EQ(cadrg_identify(at("scene.ntf").c_str(), name, sizeof name), 0);
  // The start of the image identifier decides the product. Each file is claimed by its own handler
  // and declined by the general one, so the order in which they are asked does not matter for it.
  im.iid = "CIB  00001";
  write(im, "cib.ntf");
  EXPECT_EQ(cib_identify(at("cib.ntf").c_str(), name, sizeof name), 1);
  // Recognition also leaves the product kind in the shared state.
  EXPECT_EQ(nitf_image_state.rpf_product_kind, kRpfCib);
  EXPECT_EQ(nitf_identify(at("cib.ntf").c_str(), name, sizeof name), 0);
  im.iid = "CADRG0001";
  write(im, "cadrg.ntf");
  EXPECT_EQ(cadrg_identify(at("cadrg.ntf").c_str(), name, sizeof name), 1);
  EXPECT_EQ(nitf_image_state.rpf_product_kind, kRpfCadrg);
  EXPECT_EQ(nitf_identify(at("cadrg.ntf").c_str(), name, sizeof name), 0);
  // A file without an image has no identifier to go by, and no handler claims it.
  oracle::put(at("empty.ntf"), nitffix::write20(File{}));
  for (const auto& h : {nitftest::kCib, nitftest::kCadrg, kNitf})
    EXPECT_EQ(h.identify(at("empty.ntf").c_str(), name, sizeof name), 0) << h.name;
  EXPECT_EQ(nitf_identify(at("missing").c_str(), name, sizeof name), 0);
}

TEST_F(NitfHandler, BandChoices) {
  const std::string path = write(rgb());
  struct Case {
    int32_t band, red, green, blue;
    std::vector<int> delivered;  // 0-based bands
  };
  // A single band wins over the three colours, as in the fourth case. Colours with a 0 among them
  // count as no choice, so the last case delivers all bands in their own order.
  const Case cases[] = {
      {0, 0, 0, 0, {0, 1, 2}}, {2, 0, 0, 0, {1}}, {0, 3, 2, 1, {2, 1, 0}}, {3, 1, 1, 1, {2}}, {0, 1, 0, 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Samples s;
    FormatImageRecord rec;
    ASSERT_TRUE(nitftest::read_all(kNitf, path, c.band, c.red, c.green, c.blue, &s, &rec));
    // The record tells how many bands the image has, not how many were asked for.
    EXPECT_EQ(rec.bands, 3);
    ASSERT_EQ(static_cast<size_t>(s.bands), c.delivered.size());
    for (size_t k = 0; k < c.delivered.size(); ++k)
      for (int r = 0; r < s.rows; ++r)
        for (int col = 0; col < s.columns; ++col)
          ASSERT_EQ(s.at(static_cast<int>(k), r, col), pattern(c.delivered[k], r, col));
  }
  FormatImageRecord rec;
  EXPECT_EQ(nitf_open(path.c_str(), 4, 0, 0, 0, &rec), -1);
  EXPECT_EQ(nitf_open(path.c_str(), 0, 1, 2, 4, &rec), -1);
  // Both refusals, one for the band and one for a colour, leave no image open.
  EXPECT_FALSE(nitf_image_state.open);
}

TEST_F(NitfHandler, OneBandImagesAndRowLimits) {
  const std::string path = write(nitftest::raw_image(5, 6, 1, 6, 5, 8, 'B', pattern));
  FormatImageRecord rec;
  ASSERT_EQ(nitf_open(path.c_str(), 0, 0, 0, 0, &rec), 0);
  EXPECT_EQ(rec.type, kImageNitf);
  EXPECT_EQ(rec.depth, 8);
  EXPECT_EQ(rec.bands, 1);
  EXPECT_EQ(nitf_image_state.choice.count, 1);
  uint8_t row[6];
  // Rows count from 0, so 4 is the last of 5. The next two reads fail for a row past the end and
  // for a buffer of 5 bytes where 6 are needed.
  EXPECT_EQ(nitf_read_rows(4, row, sizeof row), 0);
  EXPECT_EQ(nitf_read_rows(5, row, sizeof row), -1);
  EXPECT_EQ(nitf_read_rows(0, row, 5), -1);
  // Opening another image closes this one.
  ASSERT_EQ(nitf_open(write(rgb(), "y.ntf").c_str(), 1, 0, 0, 0, &rec), 0);
  EXPECT_EQ(rec.columns, 9);
  EXPECT_EQ(nitf_close(), 0);
  // The close succeeded once, so a second one and a read after it both find no image.
  EXPECT_EQ(nitf_close(), -1);
  EXPECT_EQ(nitf_read_rows(0, row, sizeof row), -1);
  EXPECT_EQ(nitf_open(path.c_str(), 9, 0, 0, 0, &rec), -1);
  EXPECT_EQ(nitf_open(path.c_str(), 0, 1, 2, 3, &rec), -1);
  Image zero = nitftest::raw_image(5, 6, 1, 6, 5, 8, 'B', pattern);
  // Only the text of the header field changes; the pixel data of 5 rows stays in the file.
  zero.raw["NROWS"] = "00000000";
  EXPECT_EQ(nitf_open(write(zero, "z.ntf").c_str(), 0, 0, 0, 0, &rec), -1);
}

TEST_F(NitfHandler, GeoreferenceFromCorners) {
  Image im = nitftest::raw_image(4, 8, 1, 8, 4, 8, 'B', pattern);
  im.icords = 'G';
  im.igeolo = "451230N0753015W451230N0752015W450230N0752015W450230N0753015W";
  FormatImageRecord rec;
  ASSERT_EQ(nitf_open(write(im).c_str(), 0, 0, 0, 0, &rec), 0);
  nitf_close();
  // Degrees, minutes and seconds become decimal degrees, west being negative. The first and third
  // corners suffice: they are 10 minutes apart both ways, so the cells are 1/6 / 8 = 0.0208
  // degrees wide and 1/6 / 4 = 0.0417 high.
  const double lat1 = 45 + 12 / 60.0 + 30 / 3600.0, lon1 = -(75 + 30 / 60.0 + 15 / 3600.0);
  const double lat3 = 45 + 2 / 60.0 + 30 / 3600.0, lon3 = -(75 + 20 / 60.0 + 15 / 3600.0);
  EXPECT_DOUBLE_EQ(rec.origin_y, lat1);
  EXPECT_DOUBLE_EQ(rec.origin_x, lon1);
  EXPECT_DOUBLE_EQ(rec.cell_width, (lon3 - lon1) / 8);
  EXPECT_DOUBLE_EQ(rec.cell_height, (lat1 - lat3) / 4);
  // Other corner systems, and corners that are not numbers, give cells of 1.
  for (char icords : {'U', 'N'}) {
    im.icords = icords;
    ASSERT_EQ(nitf_open(write(im).c_str(), 0, 0, 0, 0, &rec), 0);
    nitf_close();
    EXPECT_EQ(rec.origin_x, 0);
    EXPECT_EQ(rec.origin_y, 0);
    EXPECT_EQ(rec.cell_width, 1.0);
    EXPECT_EQ(rec.cell_height, 1.0);
  }
  im.icords = 'G';
  // A blank stands where the last digit of the seconds belongs; the file still opens, only without
  // its georeference.
  im.igeolo = "45123 N0753015W451230N0752015W450230N0752015W450230N0753015W";
  ASSERT_EQ(nitf_open(write(im).c_str(), 0, 0, 0, 0, &rec), 0);
  nitf_close();
  EXPECT_EQ(rec.cell_width, 1.0);
  // Near the pole the corners are projected onto a polar plane, in metres.
  im.igeolo = "860000N0100000E860000N0300000E810000N0300000E810000N0100000E";
  ASSERT_EQ(nitf_open(write(im).c_str(), 0, 0, 0, 0, &rec), 0);
  nitf_close();
  // The distance from the pole is the degrees of latitude left to 90 times k: 4 for the corner at
  // 86 N and 9 for the one at 81 N. The first corner's x is then 4 * k * sin(10 degrees), about
  // 77251 metres.
  const double k = 111217.77777777778, rad = 0.017453292519943;
  EXPECT_NEAR(rec.origin_x, 4 * k * std::sin(10 * rad), 1e-6);
  EXPECT_NEAR(rec.origin_y, -4 * k * std::cos(10 * rad), 1e-6);
  EXPECT_NEAR(rec.cell_width, (9 * k * std::sin(30 * rad) - 4 * k * std::sin(10 * rad)) / 8, 1e-6);
  EXPECT_NEAR(rec.cell_height, (-4 * k * std::cos(10 * rad) + 9 * k * std::cos(30 * rad)) / 4, 1e-6);
}

TEST_F(NitfHandler, ColourTableImages) {
  Image im = nitftest::raw_image(3, 5, 1, 5, 3, 8, 'B', [](int, int r, int c) { return (r * 5 + c) % 7; });
  im.irep = "RGB/LUT";
  im.bands[0].irepband = "LU";
  im.bands[0].nluts = 3;
  // The tables follow one another, six entries for each colour. Entry i of colour j is 10 * i + j
  // + 1, never 0, so a 0 in the output can only come from the index without an entry.
  im.bands[0].nelut = 6;  // index 6 has no entry
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 6; ++i) im.bands[0].lutd.push_back(static_cast<char>(10 * i + j + 1));
  const std::string path = write(im);
  Samples s;
  FormatImageRecord rec;
  ASSERT_TRUE(nitftest::read_all(kNitf, path, 0, 0, 0, 0, &s, &rec));
  // The colours count as the image's bands here, though the file stores one band of indices.
  EXPECT_EQ(rec.bands, 3);
  ASSERT_EQ(s.bands, 3);
  for (int j = 0; j < 3; ++j)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) {
        const int v = (r * 5 + c) % 7;
        EXPECT_EQ(s.at(j, r, c), v < 6 ? 10 * v + j + 1 : 0);
      }
  ASSERT_TRUE(nitftest::read_all(kNitf, path, 0, 3, 2, 1, &s));
  // This pixel has index 1, and blue comes first in this choice: 10 * 1 + 2 + 1 = 13.
  EXPECT_EQ(s.at(0, 0, 1), 13);
  // One band asked: the indices themselves.
  ASSERT_TRUE(nitftest::read_all(kNitf, path, 1, 0, 0, 0, &s));
  ASSERT_EQ(s.bands, 1);
  // The index here is (1 * 5 + 2) % 7 = 0, given as it is stored and not as the colour 1.
  EXPECT_EQ(s.at(0, 1, 2), 0);
  EXPECT_EQ(s.at(0, 0, 4), 4);
  // A single band is counted among the stored bands, of which there is one, and not among the
  // three colours.
  EXPECT_EQ(nitf_open(path.c_str(), 2, 0, 0, 0, &rec), -1);
}

TEST_F(NitfHandler, ActualBitsScaleSixteenBitSamples) {
  // The largest sample is 11 * 150 = 1650, which fits in 11 bits.
  Image im = nitftest::raw_image(3, 4, 1, 4, 3, 16, 'B', [](int, int r, int c) { return (r * 4 + c) * 150; });
  im.abpp = 11;
  Samples s;
  FormatImageRecord rec;
  ASSERT_TRUE(nitftest::read_all(kNitf, write(im), 0, 0, 0, 0, &s, &rec));
  // The depth is that of the stored samples, though 8 bits are delivered: 1650 / 8 = 206 with 11
  // actual bits, and 1650 / 256 = 6 with 16.
  EXPECT_EQ(rec.depth, 16);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.at(0, r, c), (r * 4 + c) * 150 / 8);
  im.abpp = 16;
  ASSERT_TRUE(nitftest::read_all(kNitf, write(im), 0, 0, 0, 0, &s));
  EXPECT_EQ(s.at(0, 2, 3), 11 * 150 / 256);
}

TEST_F(NitfHandler, CompressionCodesThatAreNotRead) {
  struct Case {
    const char* ic;
    const char* line;
  };
  const Case cases[] = {{"C1", "BI-LEVEL Compression is not supported!\n"},
                        {"C2", "ARIDPCM Compression is not supported!\n"},
                        {"C4", "Vector Quantization Compression not supported!\n"},
                        {"M4", "Vector Quantization Compression not supported!\n"},
                        {"C0", ""},
                        {"C7", ""}};
  for (const Case& c : cases) {
    Image im = nitftest::raw_image(2, 3, 1, 3, 2, 8, 'B', pattern);
    im.ic = c.ic;
    im.comrat = "    ";
    // The length of 10 has to be given, because a plain C string would end at its first zero byte.
    if (c.ic[0] == 'M') im.data = std::string("\0\0\0\x0a\0\0\0\0\0\0", 10) + im.data;  // a mask table of no masks
    FormatImageRecord rec;
    // The open succeeds even so; it is the reading of a row that fails.
    ASSERT_EQ(nitf_open(write(im).c_str(), 0, 0, 0, 0, &rec), 0) << c.ic;
    uint8_t row[3];
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(nitf_read_rows(0, row, sizeof row), -1);
    EXPECT_EQ(nitf_read_rows(1, row, sizeof row), -1);
    // Each failed read prints its line again, so two reads give it twice. The codes with an empty
    // line fail without printing anything.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.line) + c.line) << c.ic;
    nitf_close();
  }
}

}  // namespace
