// rasterfmt: one-bit raster images in memory (fill patterns and bitmaps): create, free,
// rescale, invert, ink margins, wider margins and thickening.
#pragma once
#include <cstdint>

// Rows of one bit a pixel, the first pixel of a byte in its highest bit, a set bit being ink.
// Every row fills a multiple of `alignment` bytes; the width in pixels is not kept.
struct RasterImage {
  int32_t alignment = 0;  // 1, 2 or 4
  int32_t stride = 0;     // bytes a row
  int32_t rows = 0;
  int32_t owns = 0;  // 1 when the data belongs to the image
  uint8_t* data = nullptr;
};

// The largest width or height raster_convert makes.
constexpr int32_t kRasterMaxSize = 4096;

// Makes an image of width x rows pixels, borrowing the data when given (else allocating it
// cleared): 0, 1 width or rows not above 0, 2 another alignment, 3 no memory.
int32_t raster_create(RasterImage* image, int32_t width, int32_t rows, int32_t alignment, uint8_t* data);
// Frees owned data and clears the image: 0, or 1 when it has no data.
int32_t raster_destroy(RasterImage* image);
// Rescales to new_width x new_rows by the nearest pixel: 0 done (or the same size), 1 a size
// not in 1 to 4096, an old width outside the rows, or no memory.
int32_t raster_convert(RasterImage* image, int32_t old_width, int32_t new_width, int32_t new_rows);
// Complements every byte: 0.
int32_t raster_invert(RasterImage* image);
// The margins without ink (ink: set bits, or clear ones when asked), left and right in pixels of
// the full rows (stride x 8), top and bottom in rows: 0, or -1 when there is no ink.
int32_t raster_ink_box(const RasterImage* image, int32_t ink_is_clear, int32_t* left, int32_t* right,
                       int32_t* top, int32_t* bottom);
// Widens the margins given (in/out) that are short of the minimum, filling with set or clear
// bits; the outputs become the margins added (left and right in pixels, top and bottom in
// rows): 0, -1 when no margin is short, 1 no memory or too large.
int32_t raster_pad(RasterImage* image, int32_t fill_set, int32_t minimum, int32_t* left, int32_t* right,
                   int32_t* top, int32_t* bottom);
// Grows the ink by one pixel in each of `passes` passes (the eight neighbours): 0, 1 no memory,
// 2 passes not above 0.
int32_t raster_thicken(RasterImage* image, int32_t ink_is_clear, int32_t passes);
