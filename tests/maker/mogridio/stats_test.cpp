// The writer's statistics over grids of several tiles and strips against sums taken exactly
// (or in long double), the sign of a zero minimum or maximum, values taken exactly, and the
// compression of the cells file: ZSTD where the TIFF library has it, and cells compressed
// with Deflate are read as well.
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::open_whole;
using gridtest::read_window;
using gridtest::write_grid;

using MogridioStats = GridDir;

struct Header {
  int64_t count = 0;
  double min = 0, max = 0, mean = 0, stdv = 0;
};

Header header(const std::string& grid) {
  std::ifstream in(grid + "/hdr.adf", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  Header h;
  EXPECT_EQ(b.size(), 128u);
  if (b.size() != 128u) return h;
  std::memcpy(&h.count, &b[80], 8);
  std::memcpy(&h.min, &b[88], 8);
  std::memcpy(&h.max, &b[96], 8);
  std::memcpy(&h.mean, &b[104], 8);
  std::memcpy(&h.stdv, &b[112], 8);
  return h;
}

void expect_close(double got, long double want, double relative) {
  const long double scale = std::max<long double>(std::fabs(want), 1e-300L);
  EXPECT_LE(std::fabs(static_cast<long double>(got) - want) / scale, relative) << got << " vs " << static_cast<double>(want);
}

// Integer grids of 300 x 600 cells (three tiles across, the last one partly outside the grid;
// two tile rows, the last one partly below it), with empty and NODATA cells among the data:
// values of the whole range, and values with a mean far from zero and a small spread.
TEST_F(MogridioStats, IntegerGridsAgainstExactSums) {
  const int32_t nr = 300, nc = 600;
  const double box[4] = {0, 0, nc * 1.0, nr * 1.0};
  struct Case {
    const char* name;
    int32_t lo, hi;
    double mean_rel, stdv_rel;
  };
  for (const Case& c : {Case{"wide", -2147483646, 2147483647, 1e-15, 1e-13},
                        Case{"narrow", 1000000000, 1000000100, 1e-15, 1e-10}}) {
    SCOPED_TRACE(c.name);
    std::mt19937 gen(31);
    std::uniform_int_distribution<int32_t> value(c.lo, c.hi), pick(0, 9);
    std::vector<std::vector<int32_t>> rows(nr, std::vector<int32_t>(nc));
    __int128 sum = 0;
    int64_t count = 0;
    int32_t mn = std::numeric_limits<int32_t>::max(), mx = std::numeric_limits<int32_t>::min();
    for (auto& row : rows)
      for (auto& v : row) {
        const int p = pick(gen);
        v = p == 0 ? kGridEmptyInt : p == 1 ? kGridNodataInt : value(gen);
        if (v == kGridEmptyInt || v == kGridNodataInt) continue;
        ++count;
        sum += v;
        mn = std::min(mn, v);
        mx = std::max(mx, v);
      }
    const long double mean = static_cast<long double>(sum) / count;
    long double m2 = 0;
    for (auto& row : rows)
      for (auto v : row)
        if (v != kGridEmptyInt && v != kGridNodataInt) m2 += (v - mean) * (v - mean);
    ASSERT_EQ(write_grid(at(c.name), kGridInteger, box, 1, 1, rows), 0);
    const Header h = header(at(c.name));
    EXPECT_EQ(h.count, count);
    EXPECT_EQ(h.min, mn);
    EXPECT_EQ(h.max, mx);
    expect_close(h.mean, mean, c.mean_rel);
    expect_close(h.stdv, std::sqrt(m2 / count), c.stdv_rel);
  }
}

// Float cells with the empty mark, NODATA, NaN and infinities among them; the row width is not
// a multiple of the blocks the writer takes the cells in.
TEST_F(MogridioStats, FloatGridAgainstLongDoubleSums) {
  const int32_t nr = 270, nc = 517;
  const double box[4] = {0, 0, nc * 1.0, nr * 1.0};
  std::mt19937 gen(32);
  std::uniform_real_distribution<float> value(-1e6f, 3e6f);
  std::uniform_int_distribution<int> pick(0, 19);
  const float inf = std::numeric_limits<float>::infinity();
  const float none[] = {kGridEmptyFloat, MISSINGFLOAT, NAN, inf, -inf};
  std::vector<std::vector<float>> rows(nr, std::vector<float>(nc));
  long double sum = 0;
  int64_t count = 0;
  float mn = inf, mx = -inf;
  for (auto& row : rows)
    for (auto& v : row) {
      const int p = pick(gen);
      v = p < 5 ? none[p] : value(gen);
      if (p < 5) continue;
      ++count;
      sum += v;
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
  const long double mean = sum / count;
  long double m2 = 0;
  for (auto& row : rows)
    for (auto v : row)
      if (std::isfinite(v) && v != kGridEmptyFloat && v != MISSINGFLOAT) m2 += (v - mean) * (v - mean);
  ASSERT_EQ(write_grid(at("f"), kGridFloat, box, 1, 1, rows), 0);
  const Header h = header(at("f"));
  EXPECT_EQ(h.count, count);
  EXPECT_EQ(h.min, mn);
  EXPECT_EQ(h.max, mx);
  expect_close(h.mean, mean, 1e-14);
  expect_close(h.stdv, std::sqrt(m2 / count), 1e-13);
}

// A zero minimum or maximum keeps the sign of the first zero in the order the cells are written
// (rows from the top, columns from the left), as a scan cell by cell gives it, wherever the
// zeros fall among the blocks the writer takes the cells in.
TEST_F(MogridioStats, SignOfAZeroMinimumOrMaximum) {
  auto row = [](float fill, std::vector<std::pair<int, float>> at) {
    std::vector<float> r(16, fill);
    for (auto [i, v] : at) r[static_cast<size_t>(i)] = v;
    return r;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<float>> rows;
    bool zero_min, zero_max;  // which of them is zero
    bool negative;            // the sign expected of that zero
  };
  const double box[4] = {0, 0, 16, 2};
  for (const Case& c : {
           Case{"+0 then -0 in one row", {row(5, {{7, 0.0f}, {8, -0.0f}}), row(5, {})}, true, false, false},
           Case{"-0 then +0 in one row", {row(5, {{7, -0.0f}, {8, 0.0f}}), row(5, {})}, true, false, true},
           Case{"+0 row, then -0 row", {row(0.0f, {}), row(-0.0f, {})}, true, true, false},
           Case{"-0 in the row's tail, +0 in the next row", {row(3, {{14, -0.0f}}), row(0.0f, {})}, true, false, true},
           Case{"maximum: -0 then +0", {row(-5, {{6, -0.0f}, {9, 0.0f}}), row(-2, {})}, false, true, true},
           Case{"maximum: +0 then -0", {row(-5, {{6, 0.0f}, {9, -0.0f}}), row(-2, {})}, false, true, false},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(write_grid(at("z"), kGridFloat, box, 1, 1, c.rows), 0);
    const Header h = header(at("z"));
    if (c.zero_min) {
      EXPECT_EQ(h.min, 0.0);
      EXPECT_EQ(std::signbit(h.min), c.negative);
    }
    if (c.zero_max) {
      EXPECT_EQ(h.max, 0.0);
      EXPECT_EQ(std::signbit(h.max), c.negative);
    }
    ASSERT_EQ(gdeletC(at("z").c_str()), 0);
  }
}

// With values taken exactly the empty mark is data and counts in the statistics.
TEST_F(MogridioStats, ExactValuesCountTheEmptyMark) {
  const double box[4] = {0, 0, 3, 1};
  int32_t handle = -1;
  ASSERT_EQ(ggrcrtC(&handle, at("x").c_str(), kGridInteger, box, 1.0), 0);
  ASSERT_EQ(ggrexaC(handle), 0);
  const int32_t row[3] = {kGridEmptyInt, 1, kGridNodataInt};
  ASSERT_EQ(ggrwrtC(handle, kGridInteger, 3, row, 1), 0);
  ASSERT_EQ(gclsvtC(handle, 0), 0);
  const Header h = header(at("x"));
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.min, kGridEmptyInt);
  EXPECT_EQ(h.max, 1);
  EXPECT_EQ(h.mean, (kGridEmptyInt + 1) / 2.0);
}

uint16_t compression_of(const std::string& file) {
  TIFF* t = TIFFOpen(file.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (!t) return 0;
  uint16_t c = 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &c);
  TIFFClose(t);
  return c;
}

// Copies a tiled 32-bit cells file with its cells compressed by Deflate.
void deflate_copy(const std::string& from, const std::string& to) {
  TIFF* in = TIFFOpen(from.c_str(), "r");
  ASSERT_NE(in, nullptr);
  TIFF* out = TIFFOpen(to.c_str(), "w");
  ASSERT_NE(out, nullptr);
  uint32_t w = 0, l = 0, tw = 0, tl = 0;
  uint16_t bits = 0, samples = 0, format = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &l);
  TIFFGetField(in, TIFFTAG_TILEWIDTH, &tw);
  TIFFGetField(in, TIFFTAG_TILELENGTH, &tl);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, l);
  TIFFSetField(out, TIFFTAG_TILEWIDTH, tw);
  TIFFSetField(out, TIFFTAG_TILELENGTH, tl);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  std::vector<char> buf(static_cast<size_t>(TIFFTileSize(in)));
  for (ttile_t t = 0; t < TIFFNumberOfTiles(in); ++t) {
    ASSERT_EQ(TIFFReadEncodedTile(in, t, buf.data(), static_cast<tmsize_t>(buf.size())), static_cast<tmsize_t>(buf.size()));
    ASSERT_EQ(TIFFWriteEncodedTile(out, t, buf.data(), static_cast<tmsize_t>(buf.size())), static_cast<tmsize_t>(buf.size()));
  }
  TIFFClose(out);
  TIFFClose(in);
}

TEST_F(MogridioStats, CellsCompressionAndDeflatedCellsRead) {
  const int32_t nr = 40, nc = 300;
  const double box[4] = {0, 0, nc * 1.0, nr * 1.0};
  std::vector<std::vector<int32_t>> rows(nr, std::vector<int32_t>(nc));
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c) rows[r][c] = (r + c) % 7 == 0 ? kGridEmptyInt : r * 1000 + c;
  ASSERT_EQ(write_grid(at("g"), kGridInteger, box, 1, 1, rows), 0);
  const std::string cells = at("g") + "/cells.tif";
  EXPECT_EQ(compression_of(cells), TIFFIsCODECConfigured(COMPRESSION_ZSTD) ? COMPRESSION_ZSTD : COMPRESSION_ADOBE_DEFLATE);
  for (auto& row : rows)
    for (auto& v : row)
      if (v == kGridEmptyInt) v = kGridNodataInt;
  {
    int32_t h = open_whole(at("g"));
    ASSERT_GT(h, 0);
    EXPECT_EQ(read_window<int32_t>(h), rows);
    CellLyrClose(h);
  }
  deflate_copy(cells, cells + ".deflate");
  ASSERT_EQ(std::rename((cells + ".deflate").c_str(), cells.c_str()), 0);
  EXPECT_EQ(compression_of(cells), COMPRESSION_ADOBE_DEFLATE);
  int32_t h = open_whole(at("g"));
  ASSERT_GT(h, 0);
  EXPECT_EQ(read_window<int32_t>(h), rows);
  CellLyrClose(h);
}

}  // namespace
