// The NITF, CADRG and CIB fixtures (GDAL's NITF 2.1 files rewrapped as NITF 2.0 by nitffix,
// cjpeg streams, nitffix frames) read through the handlers and compared with what the open
// tools read from the same files: every row of every band with gdal_translate -of ENVI, JPEG
// blocks with djpeg, the georeference with gdalinfo; the refusals; the decoded files of
// multi-block JPEG images.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "nitf_support.h"

namespace {

using nitftest::Samples;
using oracle::fixture;

// Bands are counted from 1 and 0 means no choice. All four at 0 deliver every band, band alone
// delivers that one, and red, green and blue deliver three in the order given.
struct Case {
  const char* name;  // fixture file
  int32_t band, red, green, blue;
  const char* gdal;        // gdal_translate options giving the same bands
  int shift = 0;           // our samples are GDAL's divided by 2 to this power (ABPP above 8)
  const char* pick = "";   // the bands of GDAL's output in our order ("3,2,1"), when not all
  bool twelve = false;     // GDAL's 12-bit samples, their first four bits last, turned back
};

// GoogleTest finds this overload by the argument's type and names the failing case with it, in
// place of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " " << c.gdal; }

// ScratchTest already brings the test base class, so only the parameter interface is added.
class NitfAgainstGdal : public oracle::ScratchTest, public ::testing::WithParamInterface<Case> {};

TEST_P(NitfAgainstGdal, EveryRowOfEveryBandEqualsGdal) {
  if (!oracle::have("gdal_translate", "gdal-bin")) return;
  const Case& c = GetParam();
  ::setenv("TMPDIR", dir_.c_str(), 1);
  // TMPDIR was set just above so that temporary files made during the reading go to the scratch
  // directory.
  Samples ours, theirs;
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture(c.name), c.band, c.red, c.green, c.blue, &ours));
  ASSERT_TRUE(nitftest::gdal_envi(fixture(c.name), dir_, &theirs, c.gdal));
  // GDAL 3.6 reads each packed 12-bit sample with its first four bits as its lowest: the
  // sample 0x123 (bytes 12 3x) comes out as 0x312.
  for (int32_t& v : theirs.v) {
    // Turning back comes before the shift, which drops the low bits: 0x312 gives 0x12 << 4 | 0x3 =
    // 0x123, and a shift of 4 then leaves 0x12.
    if (c.twelve) v = (v & 0xFF) << 4 | v >> 8;
    v >>= c.shift;
  }
  if (*c.pick) {
    // Bands are gathered as whole planes. For "3,2,1" the planes starting at 2, 1 and 0 times the
    // plane size are appended in that order, and the band count grows with each.
    Samples picked{0, theirs.rows, theirs.columns, {}};
    const size_t plane = static_cast<size_t>(theirs.rows) * theirs.columns;
    for (const char* p = c.pick; *p; ++p) {
      // Anything but a digit from 1 to 9 is a separator, so each digit is a band of its own and a
      // band 10 cannot be written in pick.
      if (*p < '1' || *p > '9') continue;
      const size_t b = static_cast<size_t>(*p - '1');
      picked.v.insert(picked.v.end(), theirs.v.begin() + static_cast<std::ptrdiff_t>(b * plane),
                      theirs.v.begin() + static_cast<std::ptrdiff_t>((b + 1) * plane));
      ++picked.bands;
    }
    theirs = picked;
  }
  EXPECT_EQ(nitftest::first_difference(ours, theirs), "");
  ::unsetenv("TMPDIR");
}

// The shift is the actual bits less 8: 4 for 12 bits, 3 for 11, so that 0x7FF becomes 0xFF. The
// colour table image needs GDAL to expand it when three bands are wanted, and pick to reverse
// them, while band 1 alone gives the indices and needs no option. A new fixture needs a line here
// for each band choice to be compared.
const Case kCases[] = {
    {"nc-b-20.ntf", 0, 0, 0, 0, ""},
    {"nc-b-20.ntf", 2, 0, 0, 0, "-b 2"},
    {"nc-b-20.ntf", 0, 3, 2, 1, "-b 3 -b 2 -b 1"},
    {"nc-p-20.ntf", 0, 0, 0, 0, ""},
    {"nc-p-20.ntf", 2, 0, 0, 0, "-b 2"},
    {"nc-p-20.ntf", 0, 3, 2, 1, "-b 3 -b 2 -b 1"},
    {"nc-s-20.ntf", 0, 0, 0, 0, ""},
    {"nc-s-20.ntf", 2, 0, 0, 0, "-b 2"},
    {"nc-s-20.ntf", 0, 3, 2, 1, "-b 3 -b 2 -b 1"},
    {"nbpp1-20.ntf", 0, 0, 0, 0, ""},
    {"nbpp8-20.ntf", 0, 0, 0, 0, ""},
    {"nbpp12-20.ntf", 0, 0, 0, 0, "", 4, "", true},
    {"abpp11-20.ntf", 0, 0, 0, 0, "", 3},
    {"wide-20.ntf", 0, 0, 0, 0, ""},
    {"lut-20.ntf", 0, 0, 0, 0, "-expand rgb"},
    {"lut-20.ntf", 0, 3, 2, 1, "-expand rgb", 0, "3,2,1"},
    {"lut-20.ntf", 1, 0, 0, 0, ""},
    {"icords-g-20.ntf", 0, 0, 0, 0, ""},
    {"icords-n-20.ntf", 0, 0, 0, 0, ""},
    {"icords-u-20.ntf", 0, 0, 0, 0, ""},
    {"polar-20.ntf", 0, 0, 0, 0, ""},
    {"nm-20.ntf", 0, 0, 0, 0, ""},
    {"nm-20.ntf", 0, 3, 2, 1, "-b 3 -b 2 -b 1"},
    {"nm-s-20.ntf", 0, 0, 0, 0, ""},
    {"c3-one-20.ntf", 0, 0, 0, 0, ""},
    {"c3-one-20.ntf", 2, 0, 0, 0, "-b 2"},
    {"c3-blocks-20.ntf", 0, 0, 0, 0, ""},
    {"c3-blocks-20.ntf", 0, 3, 2, 1, "-b 3 -b 2 -b 1"},
    {"c3-mono-20.ntf", 0, 0, 0, 0, ""},
    {"m3-20.ntf", 0, 0, 0, 0, ""},
    {"m3-20.ntf", 3, 0, 0, 0, "-b 3"},
    {"comrat2-20.ntf", 0, 0, 0, 0, ""},
    {"comrat4-20.ntf", 0, 0, 0, 0, ""},
};

// The index keeps the names unique, since one fixture stands in several cases, and GoogleTest
// takes only letters, digits and underscores: the second case becomes nc_b_20_ntf_1.
INSTANTIATE_TEST_SUITE_P(Fixtures, NitfAgainstGdal, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = std::string(info.param.name) + "_" + std::to_string(info.index);
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

class NitfFixtures : public oracle::ScratchTest {
 protected:
  // With TMPDIR at the scratch directory, the tests can count the temporary files left by the
  // handlers through temp_files(dir_). The variable is set after the base's set-up and removed
  // before its tear-down, so it names dir_ only between the two.
  void SetUp() override {
    oracle::ScratchTest::SetUp();
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    oracle::ScratchTest::TearDown();
  }
  bool djpeg(const std::string& jpeg, Samples* out) { return nitftest::djpeg(jpeg, dir_, out); }
};

TEST_F(NitfFixtures, JpegBlocksEqualDjpeg) {
  if (!oracle::have("djpeg", "libjpeg-turbo-progs")) return;
  // The first two numbers count the blocks across and down the image, the last two the pixels
  // across and down one block.
  struct Blocks {
    const char* image;
    int nbpr, nbpc, bh, bv;
  };
  const Blocks cases[] = {{"c3-one", 1, 1, 40, 30}, {"c3-blocks", 2, 2, 32, 32}, {"c3-mono", 2, 2, 32, 32},
                          {"m3", 2, 2, 32, 32}};
  for (const Blocks& b : cases) {
    Samples ours;
    ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture(std::string(b.image) + "-20.ntf"), 0, 0, 0, 0, &ours));
    for (int k = 0; k < b.nbpr * b.nbpc; ++k) {
      Samples block;
      ASSERT_TRUE(djpeg(fixture("blocks-" + std::string(b.image) + "/block-" + std::to_string(k) + ".jpg"), &block));
      ASSERT_EQ(block.columns, b.bh);
      ASSERT_EQ(block.rows, b.bv);
      ASSERT_EQ(block.bands, ours.bands);
      // Blocks are numbered along each row of blocks first. With two across and 32 x 32 pixels,
      // block 3 starts at row 3 / 2 * 32 = 32 and column 3 % 2 * 32 = 32; the integer division has
      // to come before the multiplication.
      const int r0 = k / b.nbpr * b.bv, c0 = k % b.nbpr * b.bh;
      // A block may reach past the right or bottom edge of the image; the samples out there have
      // no counterpart in ours and are not compared.
      for (int band = 0; band < ours.bands; ++band)
        for (int y = 0; y < b.bv && r0 + y < ours.rows; ++y)
          for (int x = 0; x < b.bh && c0 + x < ours.columns; ++x)
            ASSERT_EQ(ours.at(band, r0 + y, c0 + x), block.at(band, y, x))
                << b.image << " block " << k << " band " << band << " row " << y << " column " << x;
    }
  }
}

TEST_F(NitfFixtures, DefaultQuantisationTablesOfComrat) {
  if (!oracle::have("djpeg", "libjpeg-turbo-progs")) return;
  // The streams without their tables decode as djpeg decodes the streams with them; level 7
  // repeats level 2; a level of 0 installs no table, and the stream has none.
  struct Level {
    const char* image;
    const char* jpeg;
  };
  for (const Level& l : {Level{"comrat2-20.ntf", "level2.jpg"}, Level{"comrat7-20.ntf", "level2.jpg"},
                         Level{"comrat4-20.ntf", "level4.jpg"}}) {
    Samples ours, theirs;
    ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture(l.image), 0, 0, 0, 0, &ours));
    ASSERT_TRUE(djpeg(fixture(l.jpeg), &theirs));
    EXPECT_EQ(nitftest::first_difference(ours, theirs), "") << l.image;
  }
  FormatImageRecord rec;
  // The missing table is found at the open, not at the first row, and the message names the file.
  EXPECT_EQ(nitf_open(fixture("comrat0-20.ntf").c_str(), 0, 0, 0, 0, &rec), -1);
  EXPECT_NE(oracle::last_message().find("comrat0-20.ntf"), std::string::npos) << oracle::last_message();
}

TEST_F(NitfFixtures, GeoreferenceEqualsGdalsAfterTheChangeOfConvention) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  // GDAL takes the IGEOLO corners as the centres of the corner cells and divides the spans by
  // NCOLS - 1 and NROWS - 1; here they are the corners of the image and the spans are divided
  // by NCOLS and NROWS.
  FormatImageRecord rec;
  ASSERT_EQ(nitf_open(fixture("icords-g-20.ntf").c_str(), 0, 0, 0, 0, &rec), 0);
  // The open has filled the record, and its values are read after the close.
  nitf_close();
  const oracle::Json info = oracle::gdalinfo(fixture("icords-g-20.ntf"));
  const oracle::Json* gt = info.member("geoTransform");
  ASSERT_NE(gt, nullptr);
  // GDAL's order is origin x, cell width, a rotation term, origin y, a rotation term and cell
  // height, the height being negative when rows run southward.
  const double g[6] = {gt->items[0].number, gt->items[1].number, gt->items[2].number,
                       gt->items[3].number, gt->items[4].number, gt->items[5].number};
  const double cols = rec.columns, rows = rec.rows;
  // GDAL's origin is the outer corner of the first cell, half a cell away from the IGEOLO corner
  // it takes as that cell's centre. Adding the half cell gives the corner back, which is our
  // origin.
  EXPECT_NEAR(rec.origin_x, g[0] + g[1] / 2, 1e-9);
  EXPECT_NEAR(rec.origin_y, g[3] + g[5] / 2, 1e-9);
  // Multiplying by cols - 1 restores the span between the corners, and dividing by cols shares it
  // out anew: 8 columns of 1 in GDAL span 7, which gives cells of 0.875 here. The height does the
  // same with its sign turned, as ours is positive.
  EXPECT_NEAR(rec.cell_width, g[1] * (cols - 1) / cols, 1e-12);
  EXPECT_NEAR(rec.cell_height, -g[5] * (rows - 1) / rows, 1e-12);
  // The comparison above holds only for an image without rotation, so both terms must be 0.
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(g[4], 0);
  // No corners (N) and UTM corners (U) give cells of 1 at the origin; GDAL has no
  // georeference for the first.
  for (const char* name : {"icords-n-20.ntf", "icords-u-20.ntf"}) {
    ASSERT_EQ(nitf_open(fixture(name).c_str(), 0, 0, 0, 0, &rec), 0);
    nitf_close();
    EXPECT_EQ(rec.origin_x, 0) << name;
    EXPECT_EQ(rec.cell_width, 1.0) << name;
  }
  EXPECT_EQ(oracle::gdalinfo(fixture("icords-n-20.ntf")).member("geoTransform"), nullptr);
}

TEST_F(NitfFixtures, FramesEqualTheReferenceDecodeAndGdal) {
  if (!oracle::have("gdal_translate", "gdal-bin")) return;
  struct FrameCase {
    const char* name;
    nitffix::Frame frame;
  };
  // The fixtures' frames, as make-fixtures.sh made them.
  nitffix::Frame cadrg;
  // These settings have to follow the script: the expected pixels are computed from them and not
  // read from a file, so a fixture made with other settings fails here.
  cadrg.absent_subframes = {7, 20};
  // The transparent value is optional, so 0 is a real index, unlike a frame where it is not set.
  cadrg.transparent = 0;
  nitffix::Frame nocov;
  nocov.coverage = false;
  nocov.seed = 2;
  nitffix::Frame cib;
  cib.cib = true;
  cib.colours = 200;
  cib.absent_subframes = {0};
  for (const FrameCase& c : {FrameCase{"cadrg.ntf", cadrg}, FrameCase{"cadrg-nocov.ntf", nocov}, FrameCase{"cib.ntf", cib}}) {
    const nitftest::Handler& h = c.frame.cib ? nitftest::kCib : nitftest::kCadrg;
    char name[1024];
    // The handler must first recognise the frame as its own product.
    ASSERT_EQ(h.identify(fixture(c.name).c_str(), name, sizeof name), 1) << c.name;
    Samples ours, theirs;
    ASSERT_TRUE(nitftest::read_all(h, fixture(c.name), 0, 0, 0, 0, &ours));
    // The reference is computed from the frame's settings alone, so this check also covers the
    // absent subframes, which the comparison with GDAL leaves out.
    const std::vector<uint8_t> ref = nitffix::frame_reference(c.frame);
    Samples reference{ours.bands, ours.rows, ours.columns, std::vector<int32_t>(ref.begin(), ref.end())};
    EXPECT_EQ(nitftest::first_difference(ours, reference), "") << c.name;
    // GDAL gives the looked-up values (the colour indices): through the colour table and the
    // transparent value they are our samples, outside the absent subframes.
    ASSERT_TRUE(nitftest::gdal_envi(fixture(c.name), dir_, &theirs));
    ASSERT_EQ(theirs.bands, 1);
    std::vector<std::vector<uint8_t>> colours;
    // The colours are collected once, by index, before the loop over the pixels.
    for (int i = 0; i < c.frame.colours; ++i) colours.push_back(nitffix::frame_colour(c.frame, i));
    for (int r = 0; r < ours.rows; ++r)
      for (int col = 0; col < ours.columns; ++col) {
        // A frame has six subframes of 256 x 256 pixels across, numbered along the rows: row 300,
        // column 520 is in 300 / 256 * 6 + 520 / 256 = 8.
        const int sub = r / 256 * 6 + col / 256;
        bool absent = false;
        for (int a : c.frame.absent_subframes) absent = absent || a == sub;
        if (absent) continue;
        const int v = theirs.at(0, r, col);
        for (int b = 0; b < ours.bands; ++b) {
          // The transparent index is tested before the table is consulted and gives 0 in every
          // band. An index from GDAL without a colour makes at() throw, which fails the test
          // instead of reading past the table.
          const int want = c.frame.transparent && v == *c.frame.transparent ? 0 : colours.at(static_cast<size_t>(v))[static_cast<size_t>(b)];
          ASSERT_EQ(ours.at(b, r, col), want) << c.name << " band " << b << " row " << r << " column " << col;
        }
      }
  }
}

TEST_F(NitfFixtures, MultiBlockJpegIsDecodedOncePerImage) {
  // This is a reference to the process-wide state and not a copy, so temps.decodes is the current
  // count at each check.
  const NitfTempList& temps = nitf_image_state.temps;
  Samples first, again, other, elsewhere;
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture("c3-blocks-20.ntf"), 0, 0, 0, 0, &first));
  // The count is taken after the first read and compared by difference, because other tests in the
  // same process may have decoded images already.
  const int32_t decodes = temps.decodes;
  EXPECT_EQ(nitftest::temp_files(dir_), 0);
  // The same image opened again is not decoded again, with any band choice.
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture("c3-blocks-20.ntf"), 2, 0, 0, 0, &again));
  EXPECT_EQ(temps.decodes, decodes);
  // Band 2 read alone arrives as the only band, at 0, and is compared with band 1 of the full
  // read.
  for (int r = 0; r < first.rows; ++r)
    for (int c = 0; c < first.columns; ++c) ASSERT_EQ(again.at(0, r, c), first.at(1, r, c));
  // A copy of it elsewhere is another file, and an image of the same name in another directory
  // keeps its own pixels.
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture("c3-again-20.ntf"), 0, 0, 0, 0, &other));
  EXPECT_EQ(temps.decodes, decodes + 1);
  EXPECT_EQ(nitftest::first_difference(other, first), "");
  // The base name is the same as that of the first image but the directory is not, so a decode
  // looked up by base name alone would wrongly be used again.
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture("c3-elsewhere/c3-blocks-20.ntf"), 0, 0, 0, 0, &elsewhere));
  EXPECT_EQ(temps.decodes, decodes + 2);
  Samples mono;
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, fixture("c3-mono-20.ntf"), 0, 0, 0, 0, &mono));
  // The file in the other directory holds the pixels of c3-mono, so pixels kept from c3-blocks
  // would show as a difference.
  EXPECT_EQ(nitftest::first_difference(elsewhere, mono), "");
  EXPECT_EQ(nitftest::temp_files(dir_), 0);
}

TEST_F(NitfFixtures, SingleBlockRowsGoBackward) {
  FormatImageRecord rec;
  ASSERT_EQ(nitf_open(fixture("c3-one-20.ntf").c_str(), 0, 0, 0, 0, &rec), 0);
  // Each buffer takes one row of 40 columns in three bands.
  std::vector<uint8_t> row5(3 * 40), row0(3 * 40), again(3 * 40);
  ASSERT_EQ(nitf_read_rows(0, row0.data(), row0.size()), 0);
  ASSERT_EQ(nitf_read_rows(5, row5.data(), row5.size()), 0);
  // A JPEG stream is decoded from the top down, so going from row 5 back to row 0 needs the decode
  // to start again.
  ASSERT_EQ(nitf_read_rows(0, again.data(), again.size()), 0);
  EXPECT_EQ(again, row0);
  // Unequal rows make the check above mean something: an unmoved reader would return the same row
  // each time.
  EXPECT_NE(row5, row0);
  EXPECT_EQ(nitf_close(), 0);
}

// ---- Refusals ---------------------------------------------------------------------------------

struct Refused {
  // The text is more than a label: the test chooses the handler by its beginning and leaves the
  // row program out for one exact wording, so changing it can change what is tested.
  std::string what;
  std::string path;
  int32_t band = 0;
  int32_t row = -1;  // a row whose read must fail (-1: the open must fail)
};

class NitfRefusals : public NitfFixtures {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string p = at(name);
    oracle::put(p, bytes);
    return p;
  }
  // A sound image of 4 rows and 6 columns in one block, with header fields replaced by the raw
  // text in the two maps, the first for the file header and the second for the image subheader.
  // With both maps empty the file is valid, and the request has to be at fault.
  std::string image(const std::string& name, const std::map<std::string, std::string>& file_raw,
                    const std::map<std::string, std::string>& image_raw) {
    nitffix::Image im = nitftest::raw_image(4, 6, 1, 6, 4, 8, 'B', [](int, int r, int c) { return r + c; });
    im.raw = image_raw;
    nitffix::File f;
    f.raw = file_raw;
    f.images = {im};
    return put(name, nitffix::write20(f));
  }
  // A JPEG image cut inside its last block.
  std::string truncated(const std::string& name, const std::string& from) {
    // The last 60 bytes are taken from the image's data and the file is then written anew around
    // what remains.
    nitffix::File f = nitffix::read20(oracle::get(fixture(from)));
    f.images[0].data.resize(f.images[0].data.size() - 60);
    return put(name, nitffix::write20(f));
  }
};

TEST_F(NitfRefusals, EachIsRefusedWithTheProcessAliveAndNoTemporaryFileLeft) {
  nitffix::Frame long_header;
  long_header.header_length = "00049";
  nitffix::Frame little_endian;
  little_endian.byte_order = 1;
  // LI is 25 where the image has 4 x 6 = 24 bytes, one too many. A multi-block JPEG image is
  // decoded whole at the open, so a cut block fails there; a single block is decoded as its rows
  // are read, so the open succeeds and the failure must come by row 29, the last of 30. Row 4 is
  // the first past the end of a 4-row image.
  const std::vector<Refused> cases = {
      {"NITF02.10", image("v21.ntf", {{"FHDR", "NITF02.10"}}, {})},
      {"lower-case nitf02.00", image("lower.ntf", {{"FHDR", "nitf02.00"}}, {})},
      {"NBANDS 0", image("nbands0.ntf", {}, {{"NBANDS", "0"}})},
      {"NLUTS 5", image("nluts5.ntf", {}, {{"NLUTS", "5"}})},
      {"RPFHDR length 00049", put("rpf49.ntf", nitffix::frame_file(long_header))},
      {"byte-order indicator 1", put("rpfle.ntf", nitffix::frame_file(little_endian))},
      {"NPPBH 0", image("nppbh0.ntf", {}, {{"NPPBH", "0000"}})},
      {"LI past the end of the file", image("li.ntf", {{"LI0", "0000000025"}}, {})},
      {"a truncated JPEG block of a multi-block image", truncated("cut-blocks.ntf", "c3-blocks-20.ntf")},
      {"a truncated JPEG block of a single-block image", truncated("cut-one.ntf", "c3-one-20.ntf"), 0, 29},
      {"band 9 of a one-band image", image("one.ntf", {}, {}), 9},
      {"row NROWS", image("rows.ntf", {}, {}), 0, 4},
  };
  for (const Refused& c : cases) {
    // Only the two cases with frame files begin with these words; they go through the CADRG
    // handler and the rest through the NITF one.
    const bool frame = c.what.rfind("RPF", 0) == 0 || c.what.rfind("byte", 0) == 0;
    const nitftest::Handler& h = frame ? nitftest::kCadrg : nitftest::kNitf;
    FormatImageRecord rec;
    const int32_t opened = h.open(c.path.c_str(), c.band, 0, 0, 0, &rec);
    if (c.row < 0) {
      EXPECT_EQ(opened, -1) << c.what;
      // A failed open must not leave the shared state marked open, or the next case would start
      // from it.
      EXPECT_FALSE(nitf_image_state.open) << c.what;
    } else {
      ASSERT_EQ(opened, 0) << c.what;
      // Room for three bands is enough for any band choice.
      std::vector<uint8_t> row(3 * static_cast<size_t>(rec.columns));
      int32_t status = 0;
      // Rows are read in order from 0 and the loop stops at the first failure, so a failure before
      // the named row counts as well.
      for (int32_t r = 0; r <= c.row && status == 0; ++r) status = h.read(r, row.data(), row.size());
      EXPECT_EQ(status, -1) << c.what;
      // After a failed read the image is still open and has to close normally.
      EXPECT_EQ(h.close(), 0) << c.what;
    }
    EXPECT_EQ(nitftest::temp_files(dir_), 0) << c.what;
    // The same file through the row program: a failure it reports, never a crash.
    if (c.what != "row NROWS") {
      // The command names no row, so the case that asks for row NROWS cannot be put to the program
      // and is left out.
      int status = 0;
      const std::string band = c.band ? " --band " + std::to_string(c.band) : "";
      oracle::run("TMPDIR=" + oracle::quoted(dir_) + " " + MORVANE_BIN_DIR "/nitfrows" + band + " " +
                      oracle::quoted(c.path) + " " + oracle::quoted(at("out.pnm")) + " 2>/dev/null",
                  &status);
      // The status must be exactly 1, which tells a reported failure from an end by a signal.
      EXPECT_EQ(status, 1) << c.what;
      EXPECT_EQ(nitftest::temp_files(dir_), 0) << c.what;
    }
  }
}

TEST_F(NitfRefusals, AFailedDecodeKeepsNothing) {
  // The decode of a multi-block image that cannot be written is dropped: the next open decodes
  // again and succeeds.
  const std::string path = put("blocks.ntf", oracle::get(fixture("c3-blocks-20.ntf")));
  const int32_t decodes = nitf_image_state.temps.decodes;
  ::setenv("ZEM_FAULT", "write:1", 1);
  FormatImageRecord rec;
  // ZEM_FAULT, set above to "write:1", makes a write of the decoded image fail, and the open fails
  // with it. The count then stays as it was, so it counts finished decodes only.
  EXPECT_EQ(nitf_open(path.c_str(), 0, 0, 0, 0, &rec), -1);
  ::unsetenv("ZEM_FAULT");
  EXPECT_EQ(nitftest::temp_files(dir_), 0);
  EXPECT_EQ(nitf_image_state.temps.decodes, decodes);
  Samples s;
  // With the variable removed, the same path opens, which shows that the failure was not
  // remembered.
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, path, 0, 0, 0, 0, &s));
  EXPECT_EQ(nitf_image_state.temps.decodes, decodes + 1);
}

// ---- Headers written by the writers ------------------------------------------------------------

TEST_F(NitfFixtures, WrittenHeadersReadInGdal) {
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  constexpr int kRows = 5, kCols = 7;
  // The three bands follow one another, with values 0 to 34, 70 to 104 and 140 to 174. They do not
  // overlap, so a sample from the wrong band cannot pass.
  std::string pixels;
  for (int b = 0; b < 3; ++b)
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) pixels.push_back(static_cast<char>(b * 70 + r * kCols + c));
  NitfFile f;
  const std::string path = at("written.ntf");
  ASSERT_EQ(nitf_open_file(path.c_str(), "wb", &f), 0);
  // Fills a field with blanks and puts the value at its left. The last byte of the field, kept for
  // the terminator, is not touched, and the value must not be longer than size - 1, as no check is
  // made.
  auto text = [](char* field, size_t size, const char* value) {
    std::memset(field, ' ', size - 1);
    std::memcpy(field, value, std::strlen(value));
  };
  text(f.fhdr, sizeof f.fhdr, "NITF02.00");
  f.clevel = 3;
  text(f.stype, sizeof f.stype, "BF01");
  text(f.fdt, sizeof f.fdt, "20240101000000");
  f.fsclas = 'U';
  f.encryp = '0';
  NitfImageSubheader sub;
  // Clearing comes first, so that subheader fields not set below hold defined values.
  nitf_clear_image_subheader(&sub);
  text(sub.im, sizeof sub.im, "IM");
  text(sub.iid, sizeof sub.iid, "WRITTEN");
  text(sub.idatim, sizeof sub.idatim, "20240101000000");
  sub.isclas = 'U';
  sub.encryp = '0';
  sub.nrows = kRows;
  sub.ncols = kCols;
  text(sub.pvtype, sizeof sub.pvtype, "INT");
  text(sub.irep, sizeof sub.irep, "RGB");
  text(sub.icat, sizeof sub.icat, "VIS");
  sub.abpp = 8;
  sub.pjust = 'R';
  sub.icords = 'G';
  // Four corners of 15 characters each, a latitude of 7 and a longitude of 8, in the order upper
  // left, upper right, lower right, lower left.
  text(sub.igeolo, sizeof sub.igeolo, "451230N0753015W451230N0752015W450230N0752015W450230N0753015W");
  text(sub.ic, sizeof sub.ic, "NC");
  sub.nbands = 3;
  for (int b = 0; b < 3; ++b) text(sub.bands[b].irepband, 3, b == 0 ? "R" : b == 1 ? "G" : "B");
  // Band-sequential mode with one block of the full image size makes the data the three planes in
  // turn, just as pixels holds them.
  sub.imode = 'S';
  sub.nbpr = sub.nbpc = 1;
  sub.nppbh = kCols;
  sub.nppbv = kRows;
  sub.nbpp = 8;
  sub.idlvl = 1;
  text(sub.iloc, sizeof sub.iloc, "0000000000");
  text(sub.imag, sizeof sub.imag, "1.0");
  // The subheader's length comes from writing it once; then the header, subheader and data.
  f.groups[0].count = 1;
  // The length is not known yet, so 0 holds its place until the subheader has been written and
  // measured.
  f.groups[0].subheader_lengths = {0};
  f.groups[0].data_lengths = {static_cast<int64_t>(pixels.size())};
  ASSERT_EQ(nitf_write_image_subheader(0, &f, &sub), 0);
  // At this point the file holds nothing but the subheader, so the position is its length.
  const int64_t lish = std::ftell(f.stream);
  ASSERT_EQ(nitf_write_file_header(&f), 0);
  // The header is written from the start of the file, over the trial subheader, and the position
  // after it is the header's length.
  f.hl = std::ftell(f.stream);
  f.groups[0].subheader_lengths = {lish};
  f.fl = f.hl + lish + static_cast<int64_t>(pixels.size());
  // The header is written again now that the three lengths are known. Its numbers have a fixed
  // width, so it takes the same space as before, and the subheader and 3 x 5 x 7 = 105 bytes of
  // pixels follow it.
  ASSERT_EQ(nitf_write_file_header(&f), 0);
  ASSERT_EQ(nitf_write_image_subheader(0, &f, &sub), 0);
  ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), f.stream), pixels.size());
  // The length is copied so that f need not be read after the close.
  const int64_t fl = f.fl;
  ASSERT_EQ(nitf_close_file(&f), 0);
  // The size on disk must equal the declared sum, so nothing of the trial writes is left over at
  // the end.
  ASSERT_EQ(static_cast<int64_t>(oracle::get(path).size()), fl);

  const oracle::Json info = oracle::gdalinfo(path, "-mdd all");
  EXPECT_EQ(info.member("size")->items[0].number, kCols);
  EXPECT_EQ(info.member("size")->items[1].number, kRows);
  EXPECT_EQ(info.member("bands")->items.size(), 3u);
  const oracle::Json* iid = oracle::member(info, "metadata//NITF_IID1");
  ASSERT_NE(iid, nullptr);
  // The field is padded with blanks, so only the first seven characters are compared.
  EXPECT_EQ(iid->text.substr(0, 7), "WRITTEN");
  Samples theirs;
  ASSERT_TRUE(nitftest::gdal_envi(path, dir_, &theirs));
  // The cast matters where char is signed: the value 174 is held as -82 and would not match GDAL's
  // sample.
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(theirs.v[i], static_cast<uint8_t>(pixels[i])) << i;
  // And so do ours.
  Samples ours;
  ASSERT_TRUE(nitftest::read_all(nitftest::kNitf, path, 0, 0, 0, 0, &ours));
  EXPECT_EQ(nitftest::first_difference(ours, theirs), "");
}

}  // namespace
