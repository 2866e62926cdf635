// BMP files byte by byte: file header, information header of 12 or 40 bytes, palette, pixels.
#include <cstring>
#include <string>

#include "rasterfix/rasterfix.h"

namespace rasterfix {

namespace {

// Appends the low `bytes` bytes of v, lowest first, and drops the higher ones; `bytes` is at most
// 4, since a shift by 32 bits is undefined.
void le(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

std::string bmp_file(const BmpSpec& s) {
  const bool core = s.info_size == 12;
  const uint32_t entry = core ? 3 : 4;
  // Where the pixels start: a 12-byte header with 256 colours gives 14 + 12 + 3 * 256 = 794, a
  // 40-byte one with three masks and no palette 14 + 40 + 12 = 66.
  const uint32_t offset = 14 + s.info_size + 4 * static_cast<uint32_t>(s.masks.size()) +
                          entry * static_cast<uint32_t>(s.palette.size());
  std::string out = "BM";
  le(out, offset + static_cast<uint32_t>(s.pixels.size()), 4);
  le(out, 0, 4);
  le(out, offset, 4);
  le(out, s.info_size, 4);
  if (core) {
    le(out, static_cast<uint32_t>(s.width), 2);
    le(out, static_cast<uint32_t>(s.height), 2);
    le(out, s.planes, 2);
    le(out, s.bits, 2);
  } else {
    le(out, static_cast<uint32_t>(s.width), 4);
    // The cast keeps a negative height's two's complement bits: -8 is written as F8 FF FF FF.
    le(out, static_cast<uint32_t>(s.height), 4);
    le(out, s.planes, 2);
    le(out, s.bits, 2);
    le(out, s.compression, 4);
    le(out, static_cast<uint32_t>(s.pixels.size()), 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, s.colours_used, 4);
    le(out, 0, 4);
    // The fields above end at byte 54, so a larger info_size is filled with zeros and the masks
    // begin where `offset` counts them.
    out.resize(14 + s.info_size, '\0');
    for (uint32_t m : s.masks) le(out, m, 4);
  }
  // The file stores blue, green, red, the reverse of the spec's order.
  for (const auto& c : s.palette) {
    out.push_back(static_cast<char>(c[2]));
    out.push_back(static_cast<char>(c[1]));
    out.push_back(static_cast<char>(c[0]));
    if (!core) out.push_back('\0');
  }
  out.append(s.pixels.begin(), s.pixels.end());
  return out;
}

std::vector<uint8_t> bmp_rows(int32_t width, int32_t rows, bool top_first) {
  // Rounds up to a multiple of 4: width 5 gives 8, width 16 stays 16.
  const int32_t stride = (width + 3) / 4 * 4;
  std::vector<uint8_t> out;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t r = top_first ? k : rows - 1 - k;
    for (int32_t c = 0; c < stride; ++c) out.push_back(c < width ? pixel(r, c) : 0);
  }
  return out;
}

std::vector<uint8_t> bmp_direct_rows(int32_t width, int32_t rows, int32_t bits, bool five_six_five) {
  const int32_t bytes = bits / 8, stride = (width * bytes + 3) / 4 * 4;
  std::vector<uint8_t> out;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t r = rows - 1 - k;
    std::string row;
    for (int32_t c = 0; c < width; ++c) {
      // Red, green and blue of 4 bits from the pixel value and its position.
      const uint32_t red = pixel(r, c), green = static_cast<uint32_t>(c % 16), blue = static_cast<uint32_t>(r % 16);
      if (bits == 32) {
        le(row, blue << 4 | red << 16 | green << 12, 4);
      } else if (five_six_five) {
        // Each 4-bit value fills the top of its field, so 15 gives red F000, green 0780 and blue
        // 001E, inside the masks F800, 07E0 and 001F.
        le(row, red << 12 | green << 7 | blue << 1, 2);
      } else {
        // Here red 15 gives 7800, so the top bit stays clear.
        le(row, red << 11 | green << 6 | blue << 1, 2);
      }
    }
    row.resize(static_cast<size_t>(stride), '\0');
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> bmp_rle8(int32_t width, int32_t rows) {
  std::vector<uint8_t> out;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t r = rows - 1 - k;
    for (int32_t c = 0; c < width;) {
      // A run stops at 255 because its length is one byte. Row 7 starts 12, 13, 13, 14, stored as
      // the pairs 1 12, 2 13, 1 14.
      int32_t n = 1;
      while (c + n < width && n < 255 && pixel(r, c + n) == pixel(r, c)) ++n;
      out.push_back(static_cast<uint8_t>(n));
      out.push_back(pixel(r, c));
      c += n;
    }
    out.push_back(0);
    // The last row ends with 0 1 (end of bitmap) in place of 0 0 (end of line).
    out.push_back(k + 1 == rows ? 1 : 0);
  }
  return out;
}

}  // namespace rasterfix
