// One-bit raster images: create, destroy, rescale by the nearest pixel, invert, ink margins,
// wider margins and thickening.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "mobase/fault.h"
#include "rasterfmt/raster_image.h"

namespace {

// Bytes a row of width pixels takes at an alignment; 0 when it does not fit 32 bits.
int64_t stride_for(int64_t width, int32_t alignment) {
  // The unit is the number of pixels in one aligned group. A width of 33 at alignment 4 gives a
  // unit of 32, two groups and a stride of 8 bytes.
  const int64_t unit = 8 * static_cast<int64_t>(alignment);
  const int64_t stride = alignment * ((width + unit - 1) / unit);
  return stride > std::numeric_limits<int32_t>::max() ? 0 : stride;
}

// Cleared (or filled) memory of rows x stride bytes, none when it cannot be had.
uint8_t* allocate(int64_t rows, int64_t stride, uint8_t fill = 0) {
  // Dividing first keeps rows x stride from overflowing. A stride of 0 from stride_for also ends
  // here, as a null answer.
  if (rows <= 0 || stride <= 0 || rows > std::numeric_limits<int64_t>::max() / stride) return nullptr;
  const int64_t bytes = rows * stride;
  if (static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max() / 2 || FaultInject(FaultKind::kAlloc))
    return nullptr;
  auto* p = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (p && fill) std::memset(p, fill, static_cast<size_t>(bytes));
  return p;
}

// Borrowed memory is not freed, but the new data is owned by the image from here on. After a
// rescale or padding the result is therefore no longer in the buffer the caller lent.
void replace_data(RasterImage* image, uint8_t* data, int32_t stride, int32_t rows) {
  if (image->owns) std::free(image->data);
  image->data = data;
  image->stride = stride;
  image->rows = rows;
  image->owns = 1;
}

// Source positions of new pixels: an accumulator starts at the ratio; its whole part is the
// number of source pixels to advance after each new pixel, its fraction is kept and the ratio
// added again (single precision, as the steps of a pattern have always been counted).
std::vector<int32_t> steps(int32_t old_size, int32_t new_size) {
  std::vector<int32_t> at(static_cast<size_t>(new_size));
  // From 4 to 2 the ratio is 2 and the positions are 0, 2. From 2 to 4 it is 0.5: the accumulator
  // runs 0.5, 1.0, 0.5, 1.0 and the positions are 0, 0, 1, 1.
  const float ratio = static_cast<float>(old_size) / static_cast<float>(new_size);
  float acc = ratio;
  int64_t pos = 0;
  for (int32_t i = 0; i < new_size; ++i) {
    // Rounding in the accumulator could carry the position past the end, so it is held at the last
    // source pixel.
    at[static_cast<size_t>(i)] = static_cast<int32_t>(pos < old_size ? pos : old_size - 1);
    const auto whole = static_cast<int64_t>(acc);
    pos += whole;
    acc = acc - static_cast<float>(whole) + ratio;
  }
  return at;
}

// The leftmost pixel is the high bit of its byte: column 10 is byte 1 under the mask 0x20.
bool bit(const uint8_t* row, int64_t column) { return (row[column >> 3] & (0x80 >> (column & 7))) != 0; }

// Reads pixels as ink of an image's data (ink: set bits, or clear ones).
struct InkView {
  const uint8_t* data;
  int32_t stride, rows;
  bool clear;
  bool ink(int64_t row, int64_t column) const {
    // Outside the image there is no ink, so neighbour_ink needs no border cases. The right limit
    // is the full stride, padding bits included.
    if (row < 0 || row >= rows || column < 0 || column >= int64_t{stride} * 8) return false;
    return bit(data + row * stride, column) != clear;
  }
  // The byte with ink as set bits (0 outside the image).
  uint8_t ink_byte(int64_t row, int64_t k) const {
    if (row < 0 || row >= rows || k < 0 || k >= stride) return 0;
    const uint8_t b = data[row * stride + k];
    // Complementing here lets callers treat ink as set bits whichever way the image stores it.
    return clear ? static_cast<uint8_t>(~b) : b;
  }
  bool neighbour_ink(int64_t r, int64_t c) const {
    // North-west, north, north-east, east, south-east, south, south-west, west.
    static constexpr int kDr[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int kDc[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    for (int i = 0; i < 8; ++i)
      if (ink(r + kDr[i], c + kDc[i])) return true;
    return false;
  }
};

}  // namespace

// Returns 1 for a bad size, 2 for a bad alignment, and 3 when a row is too wide or memory is
// short; the image is unchanged in those cases. A given buffer is borrowed and not cleared, and
// must hold rows x stride bytes. An image that still owns memory must be destroyed first, as its
// pointer is overwritten.
int32_t raster_create(RasterImage* image, int32_t width, int32_t rows, int32_t alignment, uint8_t* data) {
  if (width <= 0 || rows <= 0) return 1;
  if (alignment != 1 && alignment != 2 && alignment != 4) return 2;
  const int64_t stride = stride_for(width, alignment);
  if (stride == 0) return 3;
  uint8_t* bytes = data;
  if (!bytes) {
    bytes = allocate(rows, stride);
    if (!bytes) return 3;
  }
  image->alignment = alignment;
  image->stride = static_cast<int32_t>(stride);
  image->rows = rows;
  image->owns = data ? 0 : 1;
  image->data = bytes;
  return 0;
}

int32_t raster_destroy(RasterImage* image) {
  // The record is reset after the release, so a second call finds no data and answers 1.
  if (!image || !image->data) return 1;
  if (image->owns) std::free(image->data);
  *image = RasterImage{};
  return 0;
}

// old_width is passed in because the stride only gives the width rounded up to the alignment. The
// new rows are built in separate memory and put in place last, so a return of 1 leaves the image
// as it was.
int32_t raster_convert(RasterImage* image, int32_t old_width, int32_t new_width, int32_t new_rows) {
  if (!image || !image->data) return 1;
  if (new_width > kRasterMaxSize || new_rows > kRasterMaxSize || new_width <= 0 || new_rows <= 0) return 1;
  if (old_width <= 0 || old_width > int64_t{image->stride} * 8 || image->rows <= 0) return 1;
  if (new_width == old_width && new_rows == image->rows) return 0;
  const int64_t stride = stride_for(new_width, image->alignment);
  uint8_t* out = allocate(new_rows, stride);
  if (!out) return 1;
  // The source columns are worked out once and used for each row. The output starts cleared, so
  // just the set pixels need writing.
  const std::vector<int32_t> columns = steps(old_width, new_width);
  const std::vector<int32_t> rows = steps(image->rows, new_rows);
  for (int32_t r = 0; r < new_rows; ++r) {
    const uint8_t* src = image->data + int64_t{rows[static_cast<size_t>(r)]} * image->stride;
    uint8_t* dst = out + r * stride;
    for (int32_t c = 0; c < new_width; ++c)
      if (bit(src, columns[static_cast<size_t>(c)])) dst[c >> 3] |= static_cast<uint8_t>(0x80 >> (c & 7));
  }
  replace_data(image, out, static_cast<int32_t>(stride), new_rows);
  return 0;
}

int32_t raster_invert(RasterImage* image) {
  if (!image || !image->data) return 0;
  const int64_t bytes = int64_t{image->stride} * image->rows;
  // Padding bits at the row ends are flipped along with the pixels.
  for (int64_t i = 0; i < bytes; ++i) image->data[i] = static_cast<uint8_t>(~image->data[i]);
  return 0;
}

// Gives the blank pixels or rows on each side of the ink. Without ink or data it returns -1 and
// leaves the four values untouched.
int32_t raster_ink_box(const RasterImage* image, int32_t ink_is_clear, int32_t* left, int32_t* right, int32_t* top,
                       int32_t* bottom) {
  if (!image || !image->data) return -1;
  const InkView v{image->data, image->stride, image->rows, ink_is_clear != 0};
  const int64_t width = int64_t{image->stride} * 8;
  int64_t first_col = width, last_col = -1, first_row = -1, last_row = -1;
  for (int64_t r = 0; r < image->rows; ++r) {
    for (int64_t k = 0; k < image->stride; ++k) {
      const uint8_t b = v.ink_byte(r, k);
      if (!b) continue;
      if (first_row < 0) first_row = r;
      last_row = r;
      // __builtin_clz counts in 32 bits, hence the 24, and is undefined for 0, which the test
      // above keeps out. For 0x18 in byte 2 the first ink column is 16 + 27 - 24 = 19 and the last
      // is 16 + 7 - 3 = 20.
      const int64_t lo = 8 * k + __builtin_clz(static_cast<unsigned>(b)) - 24;
      const int64_t hi = 8 * k + 7 - __builtin_ctz(static_cast<unsigned>(b));
      if (lo < first_col) first_col = lo;
      if (hi > last_col) last_col = hi;
    }
  }
  // The right margin is measured to the end of the stride: with a width of 32 and the last ink in
  // column 20 it is 11.
  if (first_row < 0) return -1;
  *left = static_cast<int32_t>(first_col);
  *right = static_cast<int32_t>(width - (last_col + 1));
  *top = static_cast<int32_t>(first_row);
  *bottom = static_cast<int32_t>(image->rows - 1 - last_row);
  return 0;
}

// On entry the four values are the present margins, as raster_ink_box gives them; on success they
// become the pixels and rows added on each side, not the new margins. Returns -1 when nothing had
// to be added and 1 on failure, with the values unchanged in both cases.
int32_t raster_pad(RasterImage* image, int32_t fill_set, int32_t minimum, int32_t* left, int32_t* right,
                   int32_t* top, int32_t* bottom) {
  if (!image || !image->data) return 1;
  if (*left >= minimum && *right >= minimum && *top >= minimum && *bottom >= minimum) return -1;
  const int64_t align = image->alignment > 0 ? image->alignment : 1;
  // Left and right grow in whole bytes, rounded up to the alignment; top and bottom in rows.
  auto bytes_for = [&](int32_t margin) -> int64_t {
    if (margin >= minimum) return 0;
    // Whole bytes let the old rows be copied without shifting bits. A margin of 3 against a
    // minimum of 20 lacks 17 pixels, so 3 bytes, which alignment 4 raises to 4 bytes or 32 pixels.
    const int64_t bytes = (int64_t{minimum} - margin + 7) / 8;
    return (bytes + align - 1) / align * align;
  };
  auto rows_for = [&](int32_t margin) -> int64_t { return margin >= minimum ? 0 : int64_t{minimum} - margin; };
  const int64_t add_left = bytes_for(*left), add_right = bytes_for(*right);
  const int64_t add_top = rows_for(*top), add_bottom = rows_for(*bottom);
  const int64_t stride = image->stride + add_left + add_right;
  const int64_t rows = image->rows + add_top + add_bottom;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // The added widths are handed back in pixels as 32-bit values, so they are tested at eight times
  // their byte count.
  if (stride > kMax || rows > kMax || add_left * 8 > kMax || add_right * 8 > kMax) return 1;
  uint8_t* out = allocate(rows, stride, fill_set ? 0xFF : 0x00);
  if (!out) return 1;
  for (int64_t r = 0; r < image->rows; ++r)
    std::memcpy(out + (r + add_top) * stride + add_left, image->data + r * image->stride,
                static_cast<size_t>(image->stride));
  replace_data(image, out, static_cast<int32_t>(stride), static_cast<int32_t>(rows));
  *left = static_cast<int32_t>(add_left * 8);
  *right = static_cast<int32_t>(add_right * 8);
  *top = static_cast<int32_t>(add_top);
  *bottom = static_cast<int32_t>(add_bottom);
  return 0;
}

// Each pass gives ink to blank pixels that touch ink on any of eight sides, so ink grows by one
// pixel a pass within the same image size. Returns 2 for no passes, 1 without memory and 0
// otherwise, a missing image included.
int32_t raster_thicken(RasterImage* image, int32_t ink_is_clear, int32_t passes) {
  if (passes <= 0) return 2;
  if (!image || !image->data) return 0;
  const int64_t bytes = int64_t{image->stride} * image->rows;
  uint8_t* before = allocate(image->rows, image->stride);
  if (!before) return 1;
  const InkView v{before, image->stride, image->rows, ink_is_clear != 0};
  for (int32_t pass = 0; pass < passes; ++pass) {
    // Ink is looked up in this copy while the image changes. Reading the image itself would let a
    // pixel set in this pass spread further in the same pass.
    std::memcpy(before, image->data, static_cast<size_t>(bytes));
    for (int64_t r = 0; r < image->rows; ++r) {
      uint8_t* row = image->data + r * image->stride;
      for (int64_t k = 0; k < image->stride; ++k) {
        const uint8_t b = v.ink_byte(r, k);
        if (b == 0xFF) continue;
        // A byte without ink between bytes without ink can take ink only at its two ends.
        const bool quiet = b == 0 && v.ink_byte(r - 1, k) == 0 && v.ink_byte(r + 1, k) == 0;
        for (int32_t i = 0; i < 8; ++i) {
          // Bits 1 to 6 have all their neighbours in this byte and the bytes directly above and
          // below, which are known to be blank.
          if (quiet && i != 0 && i != 7) continue;
          const int64_t c = 8 * k + i;
          if ((b & (0x80 >> i)) || !v.neighbour_ink(r, c)) continue;
          // Where ink is the clear bits, adding ink means clearing the bit.
          if (ink_is_clear)
            row[k] = static_cast<uint8_t>(row[k] & ~(0x80 >> i));
          else
            row[k] = static_cast<uint8_t>(row[k] | (0x80 >> i));
        }
      }
    }
  }
  std::free(before);
  return 0;
}
