// The TIFF answers on hand-built files: the transform from each of its sources in order, size,
// bands and the LZW test, and what they answer for files that are not TIFF.
#include <cmath>

#include "tiff_test.h"

namespace {

using oracle::ScratchTest;
using rasterfix::TiffField;
using rasterfix::TiffSpec;

// The first four shorts are the header, whose last number announces one key. The next four are
// that key: 1025, a location of 0 meaning that the value sits in the entry itself, a count of 1,
// and the raster type. The cases pass 1 for PixelIsArea and 2 for PixelIsPoint.
TiffField geokeys(uint16_t raster_type) { return rasterfix::tiff_shorts(34735, {1, 1, 0, 1, 1025, 0, 1, raster_type}); }

struct TransformCase {
  const char* name;
  std::vector<TiffField> fields;  // added to a 16 x 8 strip image, in tag order
  ImageTransform expect;          // A, D, B, E, C, F
};

// The arguments put D before B, which differs from the row order of a matrix tag. The matrix below
// starts 2, 0.5, 0, 1000, 0.25, -3, and its expectation is therefore T(2, 0.25, 0.5, -3, ...).
ImageTransform T(double a, double d, double b, double e, double c, double f) {
  ImageTransform t;
  t.a = a;
  t.d = d;
  t.b = b;
  t.e = e;
  t.c = c;
  t.f = f;
  return t;
}

// C and F name the centre of the first cell. With PixelIsArea the tie point is a corner, so half a
// cell is added: 100 + 30/2 = 115 and 200 - 30/2 = 185. A tie point away from the first cell is
// carried back first: at (10, 20) with scale 2 by 3, C = 1000 - 10*2 = 980 and F = 2000 + 20*3 =
// 2060, and PixelIsArea then gives 981 and 2058.5.
std::vector<TransformCase> transform_cases() {
  using namespace rasterfix;
  const TiffField scale30 = tiff_doubles(33550, {30, 30, 0});
  const TiffField tie100 = tiff_doubles(33922, {0, 0, 0, 100, 200, 0});
  // Row-major 4 x 4: A, B and C are at positions 0, 1 and 3, and D, E and F at 4, 5 and 7.
  // PixelIsArea moves the origin by half a cell along both axes: C = 1000 + 0.5*2 + 0.5*0.5 =
  // 1001.25 and F = 5000 + 0.5*0.25 - 0.5*3 = 4998.625.
  const std::vector<double> m = {2, 0.5, 0, 1000, 0.25, -3, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 1};
  TiffField short_matrix = tiff_doubles(34264, std::vector<double>(m.begin(), m.begin() + 15));
  // Same numbers as tie100, stored as FLOAT. The case expects an origin of 0, 0, so the scale is
  // then used as if it stood alone.
  TiffField float_tie = tiff_floats(33922, {0, 0, 0, 100, 200, 0});
  TiffField scale_one = tiff_doubles(33550, {30});
  TiffField huge_text = tiff_ascii(34442, "10 0 0 -10 5000 9000");
  // The text has 20 characters and would parse, so it is the announced count of 4294967295 that
  // must make the reader fall back to the tie point and scale.
  huge_text.count = 0xFFFFFFFF;
  huge_text.field = 8;
  // Without any source the cells are 1 unit and F is 7, the row count 8 less one, which puts the
  // last row at 0. A resolution becomes a cell size by inversion (4/2 gives 0.5), and one axis
  // alone serves both. A position is its quotient with Y negated: 500/10 gives F = -50. Its
  // numerator is read as signed, and a zero denominator counts as 0.
  return {
      {"tag 34442 wins over the GeoTIFF tags",
       {scale30, tie100, tiff_ascii(34442, "10 0 0 -10 5000 9000")},
       T(10, 0, 0, -10, 5000, 9000)},
      {"tag 34442 with five numbers is passed over",
       {scale30, tie100, tiff_ascii(34442, "10 0 0 -10 5000")},
       T(30, 0, 0, -30, 115, 185)},
      {"tag 34442 with a number that is not finite",
       {scale30, tie100, tiff_ascii(34442, "10 0 0 -10 nan 9000")},
       T(30, 0, 0, -30, 115, 185)},
      {"tag 34442 of 4096 characters",
       {scale30, tie100, tiff_ascii(34442, "10 0 0 -10 5000 9000" + std::string(4076, ' '))},
       T(30, 0, 0, -30, 115, 185)},
      {"tag 34442 longer than the file", {scale30, tie100, huge_text}, T(30, 0, 0, -30, 115, 185)},
      {"tie point and scale, PixelIsArea by default: the centre of the first cell",
       {scale30, tie100},
       T(30, 0, 0, -30, 115, 185)},
      {"tie point and scale, PixelIsArea", {scale30, tie100, geokeys(1)}, T(30, 0, 0, -30, 115, 185)},
      {"tie point and scale, PixelIsPoint", {scale30, tie100, geokeys(2)}, T(30, 0, 0, -30, 100, 200)},
      {"a tie point at (10, 20), PixelIsPoint",
       {tiff_doubles(33550, {2, 3, 0}), tiff_doubles(33922, {10, 20, 0, 1000, 2000, 0}), geokeys(2)},
       T(2, 0, 0, -3, 980, 2060)},
      {"a tie point at (10, 20), PixelIsArea",
       {tiff_doubles(33550, {2, 3, 0}), tiff_doubles(33922, {10, 20, 0, 1000, 2000, 0})},
       T(2, 0, 0, -3, 981, 2058.5)},
      {"a scale of two values", {tiff_doubles(33550, {2, 3}), tie100}, T(2, 0, 0, -3, 101, 198.5)},
      {"a tie point without scale", {tie100}, T(1, 0, 0, -1, 100.5, 199.5)},
      {"a scale alone", {scale30}, T(30, 0, 0, -30, 0, 0)},
      {"a scale of one value is unusable", {scale_one, tie100}, T(1, 0, 0, -1, 100.5, 199.5)},
      {"a tie point of FLOATs is unusable", {scale30, float_tie}, T(30, 0, 0, -30, 0, 0)},
      {"a matrix, PixelIsPoint", {tiff_doubles(34264, m), geokeys(2)}, T(2, 0.25, 0.5, -3, 1000, 5000)},
      {"a matrix, PixelIsArea", {tiff_doubles(34264, m)}, T(2, 0.25, 0.5, -3, 1001.25, 4998.625)},
      {"a matrix wins over tie point and scale", {scale30, tie100, tiff_doubles(34264, m), geokeys(2)},
       T(2, 0.25, 0.5, -3, 1000, 5000)},
      {"a matrix of 15 values is unusable", {scale30, tie100, short_matrix}, T(30, 0, 0, -30, 115, 185)},
      {"no georeference: the default transform", {}, T(1, 0, 0, -1, 0, 7)},
      {"XResolution alone", {tiff_rationals(282, {{300, 1}})}, T(1.0 / 300, 0, 0, -1.0 / 300, 0, 0)},
      {"YResolution alone", {tiff_rationals(283, {{4, 2}})}, T(0.5, 0, 0, -0.5, 0, 0)},
      {"a resolution of zero is absent", {tiff_rationals(282, {{0, 1}})}, T(1, 0, 0, -1, 0, 7)},
      {"resolution and position",
       {tiff_rationals(282, {{2, 1}}), tiff_rationals(283, {{4, 1}}), tiff_rationals(286, {{1000, 10}}),
        tiff_rationals(287, {{500, 10}})},
       T(0.5, 0, 0, -0.25, 100, -50)},
      {"a negative position",
       {tiff_rationals(286, {{static_cast<uint32_t>(-100), 1}}), tiff_rationals(287, {{5, 0}})},
       T(1, 0, 0, -1, -100, 0)},
      {"a resolution unit changes nothing",
       {tiff_rationals(282, {{2, 1}}), tiff_rationals(283, {{2, 1}}), tiff_shorts(296, {3})},
       T(0.5, 0, 0, -0.5, 0, 0)},
  };
}

class TiffAnswers : public ScratchTest {};

TEST_F(TiffAnswers, TheTransformComesFromTheFirstSourceThatAnswers) {
  for (bool big : {false, true}) {
    for (const TransformCase& c : transform_cases()) {
      SCOPED_TRACE(std::string(c.name) + (big ? " (big-endian)" : ""));
      // A fresh image for each case keeps the fields of one case out of the next; the file itself
      // is overwritten under the same name.
      TiffSpec s = rasterfix::tiff_strip_image(16, 8, big);
      for (const TiffField& f : c.fields) s.ifds[0].fields.push_back(f);
      const std::string path = tifftest::save(dir_, s);
      ImageTransform t;
      // The status is 1 even for the case without georeference, since the default transform counts
      // as an answer.
      ASSERT_EQ(tiff_transform(path.c_str(), &t), 1);
      EXPECT_TRUE(oracle::same_transform(t, c.expect, 1e-12));
    }
  }
}

TEST_F(TiffAnswers, SizeBandsAndCompression) {
  struct Case {
    const char* name;
    bool big;
    // An entry with a count of 0 removes the tag instead of replacing it.
    std::vector<TiffField> replace;  // replaces the fields of the same tag
    // size, nbands and lzw are return values; rows, columns and bands are outputs, compared only
    // where the call returns 1.
    int32_t size, rows, columns, nbands, bands, lzw;
  };
  using namespace rasterfix;
  // 70000 and 80000 do not fit in a SHORT, so they show that LONG sizes are read in full. Size and
  // bands fail independently: a width of 0 still leaves one band, and 0 bands still leaves 8 rows
  // by 16 columns.
  const Case cases[] = {
      {"a strip image", false, {}, 1, 8, 16, 1, 1, 0},
      {"big-endian SHORT sizes", true, {tiff_shorts(256, {300}), tiff_shorts(257, {512})}, 1, 512, 300, 1, 1, 0},
      {"LONG sizes", false, {tiff_longs(256, {70000}), tiff_longs(257, {80000})}, 1, 80000, 70000, 1, 1, 0},
      {"big-endian LONG sizes", true, {tiff_longs(256, {70000})}, 1, 8, 70000, 1, 1, 0},
      {"three bands, LZW", false, {tiff_shorts(259, {5}), tiff_shorts(277, {3})}, 1, 8, 16, 1, 3, 1},
      {"no bands given", false, {tiff_bytes(277, 7, {})}, 1, 8, 16, 1, 1, 0},
      {"0 bands", false, {tiff_shorts(277, {0})}, 1, 8, 16, -1, 0, 0},
      {"width 0", false, {tiff_shorts(256, {0})}, -1, 0, 0, 1, 1, 0},
      {"a width of DOUBLE type", false, {tiff_doubles(256, {16})}, -1, 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec s = tiff_strip_image(16, 8, c.big);
    auto& fields = s.ifds[0].fields;
    for (const TiffField& r : c.replace)
      for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it->tag == r.tag) {
          if (r.count == 0)
            fields.erase(it);
          else
            *it = r;
          // The loop must stop here, because erase has invalidated the iterator.
          break;
        }
    const std::string path = tifftest::save(dir_, s);
    int32_t rows = 0, columns = 0, bands = 0;
    EXPECT_EQ(tiff_size(path.c_str(), &rows, &columns), c.size);
    if (c.size == 1) {
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(columns, c.columns);
    }
    EXPECT_EQ(tiff_nbands(path.c_str(), &bands), c.nbands);
    if (c.nbands == 1) {
      EXPECT_EQ(bands, c.bands);
    }
    EXPECT_EQ(tiff_is_lzw(path.c_str()), c.lzw);
  }
}

TEST_F(TiffAnswers, FilesThatAreNotTiffOfVersion42AnswerMinusOne) {
  struct Case {
    const char* name;
    // The literals with NUL bytes are given their length of 8, as they would otherwise end at the
    // first NUL. In the third case the directory offset is 0xff, or 255, in a file of 8 bytes.
    std::string bytes;
  } cases[] = {
      {"version 43", std::string("II\x2b\0\x08\0\0\0", 8)},
      {"a header cut short", "II*"},
      {"a first directory past the end", std::string("II\x2a\0\xff\0\0\0", 8)},
      {"not a TIFF", "BM this is something else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oracle::put(at("x.tif"), c.bytes);
    ImageTransform t;
    int32_t rows, columns, bands;
    EXPECT_EQ(tiff_transform(at("x.tif").c_str(), &t), -1);
    EXPECT_EQ(tiff_size(at("x.tif").c_str(), &rows, &columns), -1);
    EXPECT_EQ(tiff_nbands(at("x.tif").c_str(), &bands), -1);
    // The LZW test has no failure value: an unreadable or missing file answers 0, like an
    // uncompressed one.
    EXPECT_EQ(tiff_is_lzw(at("x.tif").c_str()), 0);
  }
  ImageTransform t;
  EXPECT_EQ(tiff_transform(at("missing.tif").c_str(), &t), -1);
  EXPECT_EQ(tiff_is_lzw(at("missing.tif").c_str()), 0);
}

TEST_F(TiffAnswers, TheRasterTypeComesFromTheGeoKeys) {
  struct Case {
    const char* name;
    // The fourth short announces the number of keys, but the search is also bounded by the shorts
    // held: 9 announced with two present still finds key 1025. A cut entry, a missing key or a
    // value placed in another tag gives PixelIsArea.
    std::vector<uint16_t> keys;
    int32_t type;
  } cases[] = {
      {"PixelIsPoint", {1, 1, 0, 1, 1025, 0, 1, 2}, kRasterPixelIsPoint},
      {"PixelIsArea", {1, 1, 0, 1, 1025, 0, 1, 1}, kRasterPixelIsArea},
      {"after another key", {1, 1, 0, 2, 1024, 0, 1, 1, 1025, 0, 1, 2}, kRasterPixelIsPoint},
      {"more keys announced than held", {1, 1, 0, 9, 1024, 0, 1, 1, 1025, 0, 1, 2}, kRasterPixelIsPoint},
      {"keys cut short", {1, 1, 0, 2, 1024, 0, 1, 1, 1025, 0}, kRasterPixelIsArea},
      {"a key directory too short", {1, 1}, kRasterPixelIsArea},
      {"the value elsewhere", {1, 1, 0, 1, 1025, 34736, 1, 0}, kRasterPixelIsArea},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec s = rasterfix::tiff_strip_image(4, 2);
    s.ifds[0].fields.push_back(rasterfix::tiff_shorts(34735, c.keys));
    // tiff_raster_type works on an open handle and a directory, not on a path, so the file goes
    // through the reader first.
    tifftest::Opened t(tifftest::save(dir_, s));
    TiffDirectory* d = t.next();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tiff_raster_type(t.handle, d), c.type);
  }
}

}  // namespace
