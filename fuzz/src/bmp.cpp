// Fuzz target: BMP files and one-bit raster images: the probe, the header and the palette, the
// header written back and read again, and a raster of the file's size made, rescaled,
// thickened, padded and inverted.
// Input: the BMP file; its last two bytes also choose the alignment, the size the raster is
// rescaled to (1 to 128 each way) and the ink of the bitmap operations.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/bmp.h"
#include "rasterfmt/raster_image.h"

namespace {

constexpr int32_t kMaxRaster = 96;  // width and height of the raster made from the header

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void rasters(const BmpHeader& h, uint8_t a, uint8_t b) {
  RasterImage im;
  const int32_t width = h.width < kMaxRaster ? h.width : kMaxRaster;
  const int32_t rows = h.height < kMaxRaster ? h.height : kMaxRaster;
  const int32_t alignment = 1 << (a % 3);
  if (raster_create(&im, width, rows, alignment, nullptr) != 0) return;
  check(im.stride >= (width + 7) / 8 && im.stride % alignment == 0);
  for (int32_t i = 0; i < im.stride * im.rows; ++i) im.data[i] = static_cast<uint8_t>(i * 37 + a);
  const int32_t new_width = 1 + a % 128, new_rows = 1 + b % 128;
  check(raster_convert(&im, width, new_width, new_rows) == 0);
  check(im.rows == new_rows);
  check(raster_thicken(&im, a & 1, 1) == 0);
  int32_t l = 0, r = 0, t = 0, bt = 0;
  if (raster_ink_box(&im, b & 1, &l, &r, &t, &bt) == 0) {
    check(l >= 0 && r >= 0 && t >= 0 && bt >= 0 && l + r < im.stride * 8 && t + bt < im.rows);
    raster_pad(&im, a & 2, b % 20, &l, &r, &t, &bt);
  }
  check(raster_invert(&im) == 0);
  check(raster_destroy(&im) == 0);
}

void exercise(const std::string& path, uint8_t a, uint8_t b) {
  int32_t bands = -1;
  const int32_t probe = bmp_probe(path.c_str(), &bands);
  check(probe == -1 ? bands == 0 : probe == 14 && (bands == 1 || bands == 3));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  BmpHeader h;
  const int32_t read = bmp_read_header(f, kByteOrderLittle, &h);
  if (read == 0) {
    check(h.width > 0 && h.height > 0 && h.magic == kBmpMagic);
    std::vector<uint8_t> entries(4 * 256);
    const int32_t count = h.colours_used ? static_cast<int32_t>(h.colours_used & 0x7FFFFFFF) : 256;
    const int32_t n = bmp_read_palette(f, 14 + static_cast<int64_t>(h.info_size), count, entries.data(), 256, h.bits,
                                       h.info_size);
    check(n >= -1 && n <= 256 && (h.bits > 8 || n <= (1 << h.bits)));
  }
  std::fclose(f);
  if (read != 0) return;
  // The header written back reads as it was.
  const std::string copy = path + ".copy.bmp";
  std::FILE* w = std::fopen(copy.c_str(), "wb");
  check(w != nullptr);
  const bool wrote = bmp_write_header(w, kByteOrderLittle, &h) == 0;
  if (wrote) {
    // One byte where the pixel data begin, so that the copy holds what its header announces.
    uint8_t offset[4] = {};
    check(std::fflush(w) == 0);
    std::FILE* r = std::fopen(copy.c_str(), "rb");
    check(r && std::fseek(r, 10, SEEK_SET) == 0 && std::fread(offset, 1, 4, r) == 4);
    std::fclose(r);
    const long at = offset[0] | offset[1] << 8 | offset[2] << 16 | static_cast<long>(offset[3]) << 24;
    check(std::fseek(w, at, SEEK_SET) == 0 && std::fputc(0, w) == 0);
  }
  std::fclose(w);
  if (wrote) {
    std::FILE* r = std::fopen(copy.c_str(), "rb");
    BmpHeader back;
    check(bmp_read_header(r, kByteOrderLittle, &back) == 0);
    check(back.width == h.width && back.height == h.height && back.planes == (h.planes >= 3 ? 3 : 1) &&
          back.top_down == h.top_down);
    std::fclose(r);
  }
  rasters(h, a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/image.bmp";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const uint8_t a = size > 1 ? data[size - 2] : 0, b = size > 0 ? data[size - 1] : 0;
  fuzz::guarded([&] { exercise(file, a, b); });
  return 0;
}
