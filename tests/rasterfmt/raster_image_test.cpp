// One-bit raster images: create and convert by the table, no memory, and the bitmap operations
// against plain pixel-by-pixel references.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "rasterfmt/raster_image.h"

namespace {

// Checks creation and conversion through tables of arguments and expected results, and the bit
// operations through worked cases and a slow reference. A row takes stride bytes with its leftmost
// pixel in the top bit, so column 10 is bit 0x20 of byte 1; the two pixel helpers address it that
// way, without a bounds check. The columns past the width, up to stride x 8, belong to the image
// for the ink box and for thickening, and the expected numbers count them. Random patterns come
// from fixed seeds and repeat from run to run.
bool pixel(const RasterImage& im, int32_t r, int32_t c) {
  return (im.data[r * im.stride + c / 8] & (0x80 >> (c % 8))) != 0;
}
void set_pixel(RasterImage& im, int32_t r, int32_t c) {
  im.data[r * im.stride + c / 8] = static_cast<uint8_t>(im.data[r * im.stride + c / 8] | (0x80 >> (c % 8)));
}

// An image owning its data, freed at the end of the scope.
struct Image {
  RasterImage im;
  // A constructor cannot hold a fatal assertion, which returns from its function, so a failed
  // create is only recorded here. The null data pointer asks for memory of the image's own.
  Image(int32_t width, int32_t rows, int32_t alignment = 4) { EXPECT_EQ(raster_create(&im, width, rows, alignment, nullptr), 0); }
  ~Image() { raster_destroy(&im); }
};

TEST(RasterCreate, StridesAndResults) {
  // Result 1 goes with a width or row count that is not positive, 2 with an alignment of 0 or 3.
  // The stride is the width in whole bytes, rounded up to the alignment: 5000 pixels take 625
  // bytes, which become 628 at an alignment of 4.
  struct Case {
    int32_t width, rows, alignment, result, stride;
  } cases[] = {
      {10, 3, 4, 0, 4}, {10, 3, 1, 0, 2}, {10, 3, 2, 0, 2}, {10, 3, 3, 2, 0},  {17, 1, 2, 0, 4},
      {8, 1, 1, 0, 1},  {32, 2, 4, 0, 4}, {33, 2, 4, 0, 8}, {0, 3, 4, 1, 0},   {10, 0, 4, 1, 0},
      {-5, 3, 4, 1, 0}, {10, -1, 4, 1, 0}, {10, 3, 0, 2, 0}, {5000, 5000, 4, 0, 628}, {4097, 1, 1, 0, 513},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.rows << " aligned " << c.alignment);
    RasterImage im;
    // A stride that no successful call gives, so that a refused call which wrote to the image
    // would show.
    im.stride = -7;
    EXPECT_EQ(raster_create(&im, c.width, c.rows, c.alignment, nullptr), c.result);
    if (c.result != 0) {
      EXPECT_EQ(im.stride, -7) << "the image is untouched";
      continue;
    }
    EXPECT_EQ(im.stride, c.stride);
    EXPECT_EQ(im.rows, c.rows);
    EXPECT_EQ(im.owns, 1);
    // New data must start cleared. The fatal assertion stops at the first wrong byte; the largest
    // case has 3140000 of them.
    for (int64_t i = 0; i < int64_t{im.stride} * im.rows; ++i) ASSERT_EQ(im.data[i], 0);
    EXPECT_EQ(raster_destroy(&im), 0);
    EXPECT_EQ(im.data, nullptr);
    EXPECT_EQ(im.stride, 0);
    EXPECT_EQ(raster_destroy(&im), 1) << "no data";
  }
}

TEST(RasterCreate, BorrowedDataIsLeftToItsOwner) {
  // Four rows of 20 pixels at an alignment of 1 take 3 bytes each, 12 in all. The pattern 0xA5
  // shows any write to them.
  std::vector<uint8_t> data(12, 0xA5);
  RasterImage im;
  ASSERT_EQ(raster_create(&im, 20, 4, 1, data.data()), 0);
  EXPECT_EQ(im.owns, 0);
  EXPECT_EQ(im.stride, 3);
  EXPECT_EQ(im.data, data.data());
  // A conversion gives the image data of its own; the borrowed data stay as they were.
  ASSERT_EQ(raster_convert(&im, 20, 10, 2), 0);
  EXPECT_EQ(im.owns, 1);
  EXPECT_NE(im.data, data.data());
  EXPECT_EQ(data, std::vector<uint8_t>(12, 0xA5));
  EXPECT_EQ(raster_destroy(&im), 0);
  RasterImage b;
  ASSERT_EQ(raster_create(&b, 20, 4, 1, data.data()), 0);
  EXPECT_EQ(raster_destroy(&b), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(12, 0xA5));
}

TEST(RasterCreate, NoMemoryLeavesTheImageAsItWas) {
  // The threadsafe style runs the test program afresh for each child, so the fault setting and the
  // allocations it counts start anew and do not reach the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ZEM_FAULT", "alloc:1", 1);
        RasterImage im;
        std::exit(raster_create(&im, 10, 10, 4, nullptr) == 3 && im.data == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The fault now spares the allocation in create and hits the one in convert, which must then
  // keep the old data and rows. Exit code 2 tells a failed setup from a failed check, which exits
  // with 1.
  EXPECT_EXIT(
      {
        ::setenv("ZEM_FAULT", "alloc:2", 1);
        RasterImage im;
        if (raster_create(&im, 8, 8, 4, nullptr) != 0) std::exit(2);
        uint8_t* before = im.data;
        std::exit(raster_convert(&im, 8, 16, 16) == 1 && im.data == before && im.rows == 8 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RasterConvert, SizesAndAlignments) {
  // New sizes up to 4096 are taken; 4097, 0 and -1 are refused with 1. An old width of 40 is
  // refused too, since a stride of 4 holds only 32 pixels. The stride of a refused case is the one
  // the image had before.
  struct Case {
    int32_t old_width, rows, new_width, new_rows, alignment, result, stride;
  } cases[] = {
      {8, 8, 16, 16, 4, 0, 4},      {8, 8, 16, 16, 1, 0, 2},      {8, 8, 16, 16, 2, 0, 2},
      {8, 8, 8, 8, 4, 0, 4},        {8, 8, 4097, 8, 4, 1, 4},     {8, 8, 8, 4097, 4, 1, 4},
      {8, 8, 4096, 4096, 1, 0, 512}, {8, 8, 0, 8, 4, 1, 4},        {8, 8, 8, -1, 4, 1, 4},
      {40, 8, 16, 16, 4, 1, 4},     {0, 8, 16, 16, 4, 1, 4},      {30, 7, 11, 3, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.old_width << " x " << c.rows << " to " << c.new_width << " x "
                                      << c.new_rows << " aligned " << c.alignment);
    RasterImage im;
    // An old width of 0 or 40 is meant for convert alone; the image is then made 8 wide so that
    // create succeeds.
    ASSERT_EQ(raster_create(&im, c.old_width > 0 && c.old_width <= 32 ? c.old_width : 8, c.rows, c.alignment, nullptr), 0);
    uint8_t* before = im.data;
    EXPECT_EQ(raster_convert(&im, c.old_width, c.new_width, c.new_rows), c.result);
    EXPECT_EQ(im.stride, c.stride);
    // A refused conversion, and one to the same size, must keep the very same buffer.
    if (c.result != 0 || (c.new_width == c.old_width && c.new_rows == c.rows)) {
      EXPECT_EQ(im.data, before);
    }
    if (c.result == 0) {
      EXPECT_EQ(im.rows, c.new_rows);
    }
    raster_destroy(&im);
  }
}

// Every pixel of an 8 x 8 pattern becomes a 2 x 2 block; halving takes every other pixel; the
// first new pixel is always the first old one.
TEST(RasterConvert, NearestPixels) {
  Image a(8, 8);
  std::mt19937 rng(7);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (rng() % 2) set_pixel(a.im, r, c);
  // The pattern is copied out because the conversion replaces the image's data.
  std::vector<std::vector<bool>> source(8, std::vector<bool>(8));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) source[r][c] = pixel(a.im, r, c);
  ASSERT_EQ(raster_convert(&a.im, 8, 16, 16), 0);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(pixel(a.im, r, c), source[r / 2][c / 2]) << r << ", " << c;
  ASSERT_EQ(raster_convert(&a.im, 16, 8, 8), 0);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(pixel(a.im, r, c), source[r][c]) << r << ", " << c;
  Image b(9, 6);
  set_pixel(b.im, 0, 0);
  set_pixel(b.im, 5, 8);
  // Each new pixel reads the old one at three times its row and column, so (1, 2) reads (3, 6) and
  // the ink at (5, 8) is passed over.
  ASSERT_EQ(raster_convert(&b.im, 9, 3, 2), 0);
  EXPECT_TRUE(pixel(b.im, 0, 0));
  EXPECT_FALSE(pixel(b.im, 1, 2)) << "steps of 3 reach column 6 and row 3 last";
  ASSERT_EQ(raster_convert(&b.im, 3, 7, 5), 0);
  EXPECT_TRUE(pixel(b.im, 0, 0));
}

TEST(RasterBits, InvertAndInkBox) {
  Image a(20, 5, 1);  // stride 3: 24 pixels a row
  set_pixel(a.im, 1, 3);
  set_pixel(a.im, 3, 17);
  int32_t left, right, top, bottom;
  // The four results are blank margins, not coordinates. Ink in column 17 leaves 24 - 18 = 6
  // columns on the right, and ink in row 3 of 5 leaves one row below.
  ASSERT_EQ(raster_ink_box(&a.im, 0, &left, &right, &top, &bottom), 0);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 24 - 18);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 1);
  ASSERT_EQ(raster_invert(&a.im), 0);
  EXPECT_FALSE(pixel(a.im, 1, 3));
  EXPECT_TRUE(pixel(a.im, 0, 0));
  ASSERT_EQ(raster_ink_box(&a.im, 1, &left, &right, &top, &bottom), 0) << "ink as clear bits";
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 6);
  Image empty(20, 5);
  EXPECT_EQ(raster_ink_box(&empty.im, 0, &left, &right, &top, &bottom), -1);
}

TEST(RasterBits, PadGrowsTheShortMargins) {
  Image a(16, 4, 2);
  set_pixel(a.im, 0, 0);
  // The margins go in as found and come back as the growth on each side. With 4 wanted, the top
  // gains 4 rows and the bottom 4 - 3 = 1, so 4 rows become 9; the right side has enough and gains
  // none.
  int32_t left = 0, right = 15, top = 0, bottom = 3;
  ASSERT_EQ(raster_pad(&a.im, 0, 4, &left, &right, &top, &bottom), 0);
  EXPECT_EQ(left, 16) << "one byte, rounded to the alignment of 2";
  EXPECT_EQ(right, 0);
  EXPECT_EQ(top, 4);
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(a.im.stride, 4);
  EXPECT_EQ(a.im.rows, 9);
  EXPECT_TRUE(pixel(a.im, 4, 16));
  int32_t l = 20, r = 20, t = 20, b = 20;
  // With every margin already past the 4 wanted there is nothing to add, which is reported as -1.
  EXPECT_EQ(raster_pad(&a.im, 0, 4, &l, &r, &t, &b), -1);
  Image c(8, 1, 1);
  // Only the left side is short of the 9 wanted. Ink is clear bits here, so the new bytes are
  // filled with ones and the old byte of zeros moves to index 2.
  int32_t cl = 0, cr = 9, ct = 9, cb = 9;
  ASSERT_EQ(raster_pad(&c.im, 1, 9, &cl, &cr, &ct, &cb), 0);
  EXPECT_EQ(cl, 16) << "nine pixels take two bytes";
  EXPECT_EQ(c.im.data[0], 0xFF);
  EXPECT_EQ(c.im.data[1], 0xFF);
  EXPECT_EQ(c.im.data[2], 0x00);
}

// Thickening against a plain reference: each pixel without ink takes ink when one of its eight
// neighbours (inside stride x 8 columns and the rows) had ink before the pass.
std::vector<uint8_t> thicken_reference(const RasterImage& im, bool clear, int passes) {
  std::vector<uint8_t> d(im.data, im.data + im.stride * im.rows);
  const int w = im.stride * 8;
  auto ink = [&](const std::vector<uint8_t>& v, int r, int c) {
    if (r < 0 || r >= im.rows || c < 0 || c >= w) return false;
    // Comparing with clear turns the sense round: when clear is true, a zero bit counts as ink.
    return ((v[r * im.stride + c / 8] & (0x80 >> (c % 8))) != 0) != clear;
  };
  for (int p = 0; p < passes; ++p) {
    // Neighbours are looked up in this copy; otherwise ink added earlier in a pass would spread
    // further within the same pass.
    const std::vector<uint8_t> before = d;
    for (int r = 0; r < im.rows; ++r)
      for (int c = 0; c < w; ++c) {
        if (ink(before, r, c)) continue;
        bool n = false;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if ((dr || dc) && ink(before, r + dr, c + dc)) n = true;
        if (!n) continue;
        uint8_t& byte = d[r * im.stride + c / 8];
        byte = clear ? static_cast<uint8_t>(byte & ~(0x80 >> (c % 8))) : static_cast<uint8_t>(byte | (0x80 >> (c % 8)));
      }
  }
  return d;
}

TEST(RasterBits, ThickenMatchesThePlainReference) {
  std::mt19937 rng(11);
  for (bool clear : {false, true}) {
    for (int passes : {1, 2, 3}) {
      for (int density : {2, 10, 60}) {
        SCOPED_TRACE(::testing::Message() << "clear " << clear << " passes " << passes << " density " << density);
        Image a(37, 13, 1);
        // The image starts as all background in either sense, so flipping a bit below makes ink
        // both when ink is set bits and when it is clear bits.
        for (int i = 0; i < a.im.stride * a.im.rows; ++i) a.im.data[i] = clear ? 0xFF : 0;
        for (int r = 0; r < 13; ++r)
          for (int c = 0; c < 40; ++c)
            if (static_cast<int>(rng() % 100) < density) {
              uint8_t& byte = a.im.data[r * a.im.stride + c / 8];
              byte = static_cast<uint8_t>(byte ^ (0x80 >> (c % 8)));
            }
        // The reference has to be taken first, because raster_thicken changes the image in place.
        const std::vector<uint8_t> expect = thicken_reference(a.im, clear, passes);
        ASSERT_EQ(raster_thicken(&a.im, clear ? 1 : 0, passes), 0);
        EXPECT_EQ(std::vector<uint8_t>(a.im.data, a.im.data + a.im.stride * a.im.rows), expect);
      }
    }
  }
  Image one(24, 5, 1);
  set_pixel(one.im, 0, 8);  // the first pixel of a byte, on the top row
  ASSERT_EQ(raster_thicken(&one.im, 0, 1), 0);
  EXPECT_TRUE(pixel(one.im, 0, 7)) << "across the byte boundary";
  EXPECT_TRUE(pixel(one.im, 1, 9));
  EXPECT_FALSE(pixel(one.im, 2, 8));
  EXPECT_EQ(raster_thicken(&one.im, 0, 0), 2);
}

}  // namespace
