// CADRG and CIB frames from the nitffix generator read through their handlers: rows against the
// generator's own decode, band choices, transparency, absent subframes, the coverage section,
// and the frames that are refused.
#include "nitf_support.h"
#include "rasterfmt/rpf.h"

namespace {

using nitffix::Frame;
using nitftest::Samples;

// Writes generated CADRG and CIB frames to scratch files, reads them through the format handlers
// and compares the samples with the generator's own decode. Each test alters a default Frame, and
// the same Frame then yields both the file and the expected values, so the two cannot drift apart.
// The handlers keep the open image in shared state, so an image has to be closed, or its open
// refused cleanly, before the next one. The last test goes below the handlers and looks at the
// parsed sections themselves.
constexpr int kSide = 1536;

class RpfFrameTest : public oracle::ScratchTest {
 protected:
  // A second call with the same name replaces the file, so an earlier frame at that path is gone.
  std::string write(const Frame& f, const std::string& name = "frame.ntf") {
    const std::string p = at(name);
    oracle::put(p, nitffix::frame_file(f));
    return p;
  }
  // The generator's decode of band b.
  static int reference(const std::vector<uint8_t>& ref, int b, int r, int c) {
    // The decode is stored band after band, each row by row: band 1, row 2, column 3 is at 2359296
    // + 3072 + 3 = 2362371.
    return ref[static_cast<size_t>(b) * kSide * kSide + static_cast<size_t>(r) * kSide + static_cast<size_t>(c)];
  }
};

TEST_F(RpfFrameTest, CadrgRowsEqualTheReferenceDecode) {
  Frame f;
  // Subframes are numbered along the rows, six to a row, so 20 is row 3, column 2.
  f.absent_subframes = {7, 20};
  f.transparent = 0;
  const std::string path = write(f);
  char name[512];
  ASSERT_EQ(cadrg_identify(path.c_str(), name, sizeof name), 1);
  Samples s;
  FormatImageRecord rec;
  ASSERT_TRUE(nitftest::read_all(nitftest::kCadrg, path, 0, 0, 0, 0, &s, &rec));
  EXPECT_EQ(rec.type, kImageCadrg);
  EXPECT_EQ(rec.depth, 8);
  EXPECT_EQ(rec.rows, kSide);
  EXPECT_EQ(rec.columns, kSide);
  EXPECT_EQ(rec.bands, 3);
  EXPECT_DOUBLE_EQ(rec.origin_x, -75.25);
  EXPECT_DOUBLE_EQ(rec.origin_y, 45.5);
  EXPECT_DOUBLE_EQ(rec.cell_width, 0.00025);
  EXPECT_DOUBLE_EQ(rec.cell_height, 0.0002);
  const std::vector<uint8_t> ref = nitffix::frame_reference(f);
  const std::vector<uint8_t> idx = nitffix::frame_indices(f);
  ASSERT_EQ(s.bands, 3);
  size_t transparent = 0;
  for (int b = 0; b < 3; ++b)
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) {
        ASSERT_EQ(s.at(b, r, c), reference(ref, b, r, c)) << "band " << b << " row " << r << " column " << c;
        // Row 300, column 300 gives 1 * 6 + 1 = 7, which is one of the absent subframes.
        const int sub = r / 256 * 6 + c / 256;
        // Pixels in absent subframes are left out, since they are zero for another reason; the
        // count then proves that transparent pixels did occur.
        if (sub != 7 && sub != 20 && idx[static_cast<size_t>(r) * kSide + c] == 0) ++transparent;
      }
  // The transparent value 0 gives sample 0 whatever colour entry 0 holds.
  const std::vector<uint8_t> entry0 = nitffix::frame_colour(f, 0);
  // If entry 0 were black, zero samples would not tell transparency from an ordinary colour
  // lookup.
  EXPECT_NE(entry0[0] | entry0[1] | entry0[2], 0);
  EXPECT_GT(transparent, 0u);
  // Absent subframes 7 (row 1, column 1) and 20 give zeros in every band.
  for (int r = 256; r < 512; r += 37)
    for (int c = 256; c < 512; c += 41) EXPECT_EQ(s.at(1, r, c), 0);
}

TEST_F(RpfFrameTest, CadrgBandChoices) {
  Frame f;
  f.seed = 5;
  const std::string path = write(f);
  const std::vector<uint8_t> ref = nitffix::frame_reference(f);
  Samples s;
  ASSERT_TRUE(nitftest::read_all(nitftest::kCadrg, path, 2, 0, 0, 0, &s));
  ASSERT_EQ(s.bands, 1);
  // Bands asked for as 3, 2, 1 come back in that order, so sample band 0 matches band 2 of the
  // reference, which counts from 0.
  ASSERT_TRUE(nitftest::read_all(nitftest::kCadrg, path, 0, 3, 2, 1, &s));
  ASSERT_EQ(s.bands, 3);
  // Row 300 is code row (300 / 4) mod 64 = 11 of subframe row 1.
  for (int c = 0; c < kSide; ++c) {
    EXPECT_EQ(s.at(0, 300, c), reference(ref, 2, 300, c));
    EXPECT_EQ(s.at(2, 300, c), reference(ref, 0, 300, c));
  }
  FormatImageRecord rec;
  EXPECT_EQ(cadrg_open(path.c_str(), 4, 0, 0, 0, &rec), -1);
  ASSERT_EQ(cadrg_open(path.c_str(), 1, 0, 0, 0, &rec), 0);
  std::vector<uint8_t> row(kSide);
  // Rows run from 0 to 1535, so kSide is the first one outside; the next call offers a buffer one
  // byte short of a row.
  EXPECT_EQ(cadrg_read_rows(kSide, row.data(), row.size()), -1);
  EXPECT_EQ(cadrg_read_rows(0, row.data(), row.size() - 1), -1);
  EXPECT_EQ(nitf_close(), -1);  // not the NITF handler's image
  EXPECT_EQ(cadrg_close(), 0);
}

TEST_F(RpfFrameTest, CibRowsAndWithoutCoverage) {
  Frame f;
  f.cib = true;
  f.colours = 200;
  f.absent_subframes = {0};
  // Without a coverage section the record falls back to an origin of 0 and cells of 1 by 1.
  f.coverage = false;
  const std::string path = write(f);
  char name[512];
  ASSERT_EQ(cib_identify(path.c_str(), name, sizeof name), 1);
  EXPECT_EQ(cadrg_identify(path.c_str(), name, sizeof name), 0);
  Samples s;
  FormatImageRecord rec;
  // Three bands are asked for, yet a CIB image has one, and one is what the record must report.
  ASSERT_TRUE(nitftest::read_all(nitftest::kCib, path, 0, 1, 2, 3, &s, &rec));
  EXPECT_EQ(rec.type, kImageCib);
  EXPECT_EQ(rec.bands, 1);
  EXPECT_EQ(rec.origin_x, 0);
  EXPECT_EQ(rec.cell_width, 1.0);
  EXPECT_EQ(rec.cell_height, 1.0);
  const std::vector<uint8_t> ref = nitffix::frame_reference(f);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) ASSERT_EQ(s.at(0, r, c), reference(ref, 0, r, c)) << r << " " << c;
}

TEST_F(RpfFrameTest, RefusedFrames) {
  struct Case {
    const char* what;
    Frame frame;
  };
  std::vector<Case> cases;
  // Each case changes one thing in a default frame, so that a refusal can be laid to that change.
  auto add = [&](const char* what, auto change) {
    Frame f;
    change(f);
    cases.push_back({what, f});
  };
  add("RPFHDR length 00049", [](Frame& f) { f.header_length = "00049"; });
  add("byte-order indicator 1", [](Frame& f) { f.byte_order = 1; });
  add("look-up tables of 4095 records", [](Frame& f) { f.lookup_records = 4095; });
  add("colour table smaller than the values", [](Frame& f) { f.colour_records = 20; });
  add("1535 rows", [](Frame& f) { f.image_raw["NROWS"] = "00001535"; });
  add("1535 columns", [](Frame& f) { f.image_raw["NCOLS"] = "00001535"; });
  for (const Case& c : cases) {
    const std::string path = write(c.frame);
    FormatImageRecord rec;
    EXPECT_EQ(cadrg_open(path.c_str(), 0, 0, 0, 0, &rec), -1) << c.what;
    // A refused open must leave the shared state closed and without a stream, or the next case
    // would start from what this one left.
    EXPECT_FALSE(nitf_image_state.open) << c.what;
    EXPECT_EQ(nitf_image_state.file.stream, nullptr);
  }
  // A frame cut short: its spatial data lie past the end.
  std::string bytes = nitffix::frame_file(Frame{});
  bytes.resize(bytes.size() - 100);
  oracle::put(at("short.ntf"), bytes);
  FormatImageRecord rec;
  EXPECT_EQ(cadrg_open(at("short.ntf").c_str(), 0, 0, 0, 0, &rec), -1);
  // A frame with one band of grey entries has too few colour bytes for CADRG but reads as CIB.
  Frame grey;
  grey.cib = true;
  EXPECT_EQ(cadrg_open(write(grey).c_str(), 0, 0, 0, 0, &rec), -1);
  EXPECT_EQ(cib_open(write(grey).c_str(), 0, 0, 0, 0, &rec), 0);
  EXPECT_EQ(cib_close(), 0);
}

TEST_F(RpfFrameTest, SectionsAsRead) {
  Frame f;
  f.transparent = 9;
  f.absent_subframes = {35};
  const std::string path = write(f);
  NitfFile file;
  ASSERT_EQ(nitf_open_file(path.c_str(), "rb", &file), 0);
  RpfFrame frame;
  ASSERT_EQ(rpf_open_frame(&file, kRpfCadrg, &frame), 0);
  EXPECT_TRUE(frame.header.present);
  EXPECT_STREQ(frame.header.file_name, "00000001.TL1");
  EXPECT_TRUE(frame.coverage.present);
  EXPECT_DOUBLE_EQ(frame.coverage.se_lon, -75.25 + 1536 * 0.00025);
  // Four tables, each giving one of the four rows of pixels in a 4 x 4 block.
  EXPECT_EQ(frame.compression.tables.size(), 4u);
  EXPECT_EQ(frame.colour.records.at(0).records, 32u);
  EXPECT_EQ(frame.colour.records.at(0).element_length, 4);
  EXPECT_EQ(frame.image.subframes_ew, 6);
  EXPECT_EQ(frame.mask.transparent_code_length, 8);
  EXPECT_EQ(frame.mask.transparent_code, 9);
  ASSERT_EQ(frame.mask.subframe_mask.size(), 36u);
  EXPECT_EQ(frame.mask.subframe_mask[35], kNitfAbsentBlock);
  // A subframe holds 64 x 64 codes of 12 bits: 4096 * 12 / 8 = 6144 bytes, which is where subframe
  // 1 starts after subframe 0.
  EXPECT_EQ(frame.mask.subframe_mask[1], 6144u);
  EXPECT_EQ(frame.display.code_bits, 12);
  EXPECT_GT(rpf_component_location(&frame, kRpfSpatialData), 0);
  // The product kind comes with the call: CIB values replace the image description's.
  RpfFrame cib;
  ASSERT_EQ(rpf_open_frame(&file, kRpfCib, &cib), 0);
  EXPECT_EQ(cib.image.subframe_tables, 36);
  EXPECT_EQ(rpf_open_frame(&file, 3, &cib), -1);
  rpf_free_frame(&frame);
  // A second call on the same frame must find nothing left to release.
  rpf_free_frame(&frame);
  EXPECT_TRUE(frame.compression.tables.empty());
  nitf_close_file(&file);
}

}  // namespace
