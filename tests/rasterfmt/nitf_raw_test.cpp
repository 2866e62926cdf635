// Rows of uncompressed NITF images in every interleaving mode and bit width, with partial blocks
// and absent blocks, against the values the images were built from.
#include <cstring>

#include "nitf_support.h"
#include "rasterfmt/nitf.h"

namespace {

// Shape of one raw image: bh and bv are the width and height of a block in pixels, nbpp the bits
// of a sample as stored. The tests build the image from it with value() and later call value()
// again for the expected samples, so nothing has to be kept in between.
struct Layout {
  const char* name;
  int rows, cols, bands, bh, bv, nbpp;
  char imode;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// The remainder keeps the sample within nbpp bits, and the different factors make a mixed-up row,
// column or band show. For 8 bits, band 2, row 3 and column 4 give 93 + 28 + 202 + 12 = 335, and
// 335 % 256 is 79.
int value(const Layout& l, int b, int r, int c) {
  const int top = (1 << l.nbpp) - 1;
  return (r * 31 + c * 7 + b * 101 + (r * c) % 17) % (top + 1);
}

// An open image: file, subheader and mask table.
struct Opened {
  NitfFile file;
  NitfImageSubheader sub;
  NitfMaskTable mask;
  bool ok = false;
  // The chain stops at the first call that fails, so ok is true only when file, subheader and mask
  // table have been read in that order. Tests check it before the first read. An image that is not
  // masked passes too, with an empty table.
  explicit Opened(const std::string& path) {
    ok = nitf_open_file(path.c_str(), "rb", &file) == 0 && nitf_read_image_subheader(0, &file, &sub) == 0 &&
         nitf_read_mask_table(0, &file, &sub, &mask) == 0;
  }
  // Runs after a failed open as well, when sub may never have been filled.
  ~Opened() {
    nitf_free_image_subheader(&sub);
    nitf_close_file(&file);
  }
  // Reads one row and widens it to 16 bits, with the samples of bands[0] first, then those of
  // bands[1], each sub.ncols long. The status is passed on unchanged; after a failure the values
  // in out mean nothing.
  int32_t read(const std::vector<int32_t>& bands, int32_t row, std::vector<uint16_t>* out,
               NitfRowWindows* windows = nullptr) {
    out->assign(bands.size() * static_cast<size_t>(sub.ncols), 0);
    // Two bytes a sample are enough for either depth. Up to 8 bits the row fills only the first
    // half, one byte a sample; above that, each sample is a word in the byte order of the machine.
    std::vector<uint8_t> bytes(out->size() * 2);
    const int32_t status = nitf_read_raw_row(&file, &sub, &mask, bands.data(), static_cast<int32_t>(bands.size()), row,
                                             bytes.data(), bytes.size(), windows);
    for (size_t i = 0; i < out->size(); ++i) {
      uint16_t w;
      // Copied rather than cast, since a byte buffer may not be read through a uint16_t pointer.
      std::memcpy(&w, &bytes[2 * i], 2);
      (*out)[i] = sub.nbpp > 8 ? w : bytes[i];
    }
    return status;
  }
};

class NitfRawRows : public oracle::ScratchTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(NitfRawRows, EveryRowOfEveryBandChoice) {
  const Layout& l = GetParam();
  const nitffix::Image im = nitftest::raw_image(l.rows, l.cols, l.bands, l.bh, l.bv, l.nbpp, l.imode,
                                                [&](int b, int r, int c) { return value(l, b, r, c); });
  const std::string path = at("raw.ntf");
  oracle::put(path, nitftest::one_image_file(im));
  Opened o(path);
  ASSERT_TRUE(o.ok);
  // Each band by itself and, with three or more bands, a triple out of order, which would expose a
  // reader that ignores the order asked for.
  std::vector<std::vector<int32_t>> choices;
  for (int b = 0; b < l.bands; ++b) choices.push_back({b});
  if (l.bands >= 3) choices.push_back({2, 0, 1});
  std::vector<uint16_t> row;
  // Each segment read by itself, then through windows of the rows below: going down, and going
  // up with a change of bands between rows.
  for (int pass = 0; pass < 3; ++pass) {
    // New for each pass but shared by its band choices. In pass 1 the rows jump from the last back
    // to 0 as the band changes, so windows left from the band before must not be used for the new
    // one.
    NitfRowWindows windows;
    for (size_t k = 0; k < choices.size(); ++k)
      for (int i = 0; i < l.rows; ++i) {
        const int r = pass == 2 ? l.rows - 1 - i : i;
        // In pass 2 the choice moves on with every row, yet over the whole k loop each row is
        // still read once with each choice. With four choices and k = 1 the rows take 1, 2, 3, 0,
        // 1 and so on.
        const auto& choice = choices[pass == 2 ? (k + static_cast<size_t>(i)) % choices.size() : k];
        // Pass 0 hands over no windows, which makes it the plain reference for the other two.
        ASSERT_EQ(o.read(choice, r, &row, pass ? &windows : nullptr), 0) << "row " << r;
        for (size_t s = 0; s < choice.size(); ++s)
          for (int c = 0; c < l.cols; ++c)
            ASSERT_EQ(row[s * static_cast<size_t>(l.cols) + static_cast<size_t>(c)], value(l, choice[s], r, c))
                << "pass " << pass << " band " << choice[s] << " row " << r << " column " << c;
      }
  }
}

// Most sizes are not multiples of the block size: 30 x 40 in blocks of 16 gives 2 x 3 blocks, the
// last column using 8 of its 16 pixels and the last row 14. In the odd bit widths a block need not
// end on a byte, as with 5 x 3 pixels of 1 bit, 15 bits in all. The row of 1000 columns takes 512
// pixels from one block and 488 from the next.
const Layout kLayouts[] = {
    {"b8_partial_blocks", 30, 40, 3, 16, 16, 8, 'B'},
    {"p8_partial_blocks", 30, 40, 3, 16, 16, 8, 'P'},
    {"s8_partial_blocks", 30, 40, 3, 16, 16, 8, 'S'},
    {"b16", 9, 10, 3, 4, 4, 16, 'B'},
    {"p16", 9, 10, 3, 4, 4, 16, 'P'},
    {"s16", 9, 10, 3, 4, 4, 16, 'S'},
    {"one_bit", 10, 24, 1, 8, 5, 1, 'B'},
    {"one_bit_odd_blocks", 7, 13, 1, 5, 3, 1, 'B'},
    {"two_bits_pixel_interleaved", 6, 9, 3, 4, 3, 2, 'P'},
    {"four_bits_sequential", 6, 9, 3, 4, 3, 4, 'S'},
    {"seven_bits", 5, 11, 2, 3, 2, 7, 'B'},
    {"twelve_bits", 9, 10, 3, 4, 4, 12, 'B'},
    {"twelve_bits_odd", 5, 7, 1, 3, 3, 12, 'B'},
    {"thirteen_bits_interleaved", 5, 7, 3, 3, 2, 13, 'P'},
    {"columns_1000_blocks_512", 3, 1000, 1, 512, 2, 8, 'B'},
    {"one_block", 5, 5, 3, 5, 5, 8, 'P'},
};

INSTANTIATE_TEST_SUITE_P(Layouts, NitfRawRows, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

class NitfRaw : public oracle::ScratchTest {};

TEST_F(NitfRaw, SamplesAcrossByteBoundaries) {
  // 12 bits: two samples in three bytes; 1 bit: eight samples a byte, the first the highest bit.
  nitffix::Image im = nitftest::raw_image(1, 4, 1, 4, 1, 12, 'B', [](int, int, int) { return 0; });
  // The zero image only supplies a matching header. Its data is replaced by exactly as many bytes
  // as it needs: 4 samples of 12 bits are 48 bits, or 6 bytes.
  im.data = std::string("\xAB\xCD\xEF\x12\x34\x56", 6);
  oracle::put(at("12.ntf"), nitftest::one_image_file(im));
  Opened twelve(at("12.ntf"));
  ASSERT_TRUE(twelve.ok);
  std::vector<uint16_t> row;
  ASSERT_EQ(twelve.read({0}, 0, &row), 0);
  EXPECT_EQ(row, (std::vector<uint16_t>{0xABC, 0xDEF, 0x123, 0x456}));
  nitffix::Image bits = nitftest::raw_image(1, 8, 1, 8, 1, 1, 'B', [](int, int, int) { return 0; });
  // 0xA5 is 1010 0101 in binary, which is the expected row read from the highest bit down.
  bits.data = "\xA5";
  oracle::put(at("1.ntf"), nitftest::one_image_file(bits));
  Opened one(at("1.ntf"));
  ASSERT_TRUE(one.ok);
  ASSERT_EQ(one.read({0}, 0, &row), 0);
  EXPECT_EQ(row, (std::vector<uint16_t>{1, 0, 1, 0, 0, 1, 0, 1}));
}

TEST_F(NitfRaw, AbsentBlocksReadAsThePadValue) {
  for (char imode : {'B', 'P', 'S'})
    for (bool pad : {true, false}) {
      // 10 x 12 pixels in 4 x 4 blocks are three blocks across and three down, the last row of
      // blocks only two pixels high.
      const Layout l{"masked", 10, 12, 3, 4, 4, 8, imode};
      nitffix::Image im = nitftest::raw_image(l.rows, l.cols, l.bands, l.bh, l.bv, l.nbpp, l.imode,
                                              [&](int b, int r, int c) { return value(l, b, r, c); });
      // Without a pad value the mask table holds no pad pixel code, and samples of absent blocks
      // are expected as 0.
      nitffix::mask_blocks(im, {1, 5}, pad ? std::optional<int>(201) : std::nullopt);
      oracle::put(at("nm.ntf"), nitftest::one_image_file(im));
      Opened o(at("nm.ntf"));
      ASSERT_TRUE(o.ok);
      std::vector<uint16_t> row;
      NitfRowWindows windows;
      for (int r = 0; r < l.rows; ++r) {
        // Even rows are read directly and odd rows through the windows, so the windows meet rows
        // with gaps and must give the same values.
        ASSERT_EQ(o.read({1, 2, 0}, r, &row, r % 2 ? &windows : nullptr), 0);
        for (int s = 0; s < 3; ++s)
          for (int c = 0; c < l.cols; ++c) {
            // Block number of the pixel, three blocks to a row: row 5, column 9 is 5 / 4 * 3 + 9 /
            // 4 = 5, an absent one. Blocks count from 0, row by row, as in mask_blocks.
            const int k = r / 4 * 3 + c / 4;
            // Undoes the choice {1, 2, 0}: places 0, 1 and 2 of the output hold bands 1, 2 and 0.
            const int band = s == 2 ? 0 : s + 1;
            const int want = k == 1 || k == 5 ? (pad ? 201 : 0) : value(l, band, r, c);
            ASSERT_EQ(row[static_cast<size_t>(s * l.cols + c)], want) << imode << " row " << r << " column " << c;
          }
      }
    }
}

TEST_F(NitfRaw, RefusedReads) {
  const Layout l{"ok", 6, 6, 1, 3, 3, 8, 'B'};
  const nitffix::Image im = nitftest::raw_image(l.rows, l.cols, l.bands, l.bh, l.bv, l.nbpp, l.imode,
                                                [&](int b, int r, int c) { return value(l, b, r, c); });
  oracle::put(at("r.ntf"), nitftest::one_image_file(im));
  Opened o(at("r.ntf"));
  ASSERT_TRUE(o.ok);
  std::vector<uint16_t> row;
  EXPECT_EQ(o.read({0}, 6, &row), -1);   // row NROWS
  EXPECT_EQ(o.read({0}, -1, &row), -1);  // negative row
  EXPECT_EQ(o.read({1}, 0, &row), -1);   // a band past NBANDS
  EXPECT_EQ(o.read({0, 0}, 0, &row), -1);  // neither one nor three bands
  // One byte short of a row of six 8-bit samples; the reader must refuse it rather than write past
  // the end.
  uint8_t small[5];
  const int32_t band = 0;
  EXPECT_EQ(nitf_read_raw_row(&o.file, &o.sub, &o.mask, &band, 1, 0, small, sizeof small), -1);
  // Layouts that cannot be read: 17 bits, IMODE R, blocks of no pixels, blocks that do not
  // cover the image, a masked image without its table.
  struct Bad {
    const char* what;
    void (*change)(NitfImageSubheader*);
  };
  // Each change spoils one field of a layout that reads well. The image needs 2 x 2 blocks of 3 x
  // 3, so one block across covers 3 of 6 columns, and three down do not match its 6 rows either.
  // C3 is JPEG data, which has no raw rows.
  const Bad bad[] = {
      {"nbpp 17", [](NitfImageSubheader* s) { s->nbpp = 17; }},
      {"imode R", [](NitfImageSubheader* s) { s->imode = 'R'; }},
      {"nppbh 0", [](NitfImageSubheader* s) { s->nppbh = 0; }},
      {"nppbv 0", [](NitfImageSubheader* s) { s->nppbv = 0; }},
      {"nbpr 1", [](NitfImageSubheader* s) { s->nbpr = 1; }},
      {"nbpc 3", [](NitfImageSubheader* s) { s->nbpc = 3; }},
      {"abpp above nbpp", [](NitfImageSubheader* s) { s->abpp = 9; }},
      {"ic C3", [](NitfImageSubheader* s) { std::strncpy(s->ic, "C3", 3); }},
  };
  for (const Bad& b : bad) {
    // The good subheader is put back after every case, so a refusal comes from one change alone.
    const NitfImageSubheader keep = o.sub;
    b.change(&o.sub);
    EXPECT_EQ(o.read({0}, 0, &row), -1) << b.what;
    o.sub = keep;
  }
  // The buffer left by the last read holds a full row, so the missing table is the only reason to
  // refuse.
  std::strncpy(o.sub.ic, "NM", 3);
  EXPECT_EQ(nitf_read_raw_row(&o.file, &o.sub, nullptr, &band, 1, 0, row.data(), row.size() * 2), -1);
}

}  // namespace
