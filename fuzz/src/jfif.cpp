// Fuzz target: JPEG files: the header facts, rows read with a component choice over a column
// range, rows read out of order; and a small file written from the input's bytes, whose header
// reads back.
// Input: the JPEG file; its last byte chooses the component and the column range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/jfif.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 20;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void read_rows(const std::string& path, uint8_t choice) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  JpegHeader h;
  if (jfif_read_header(f, &h) == 0) check(h.width > 0 && h.height > 0 && h.components > 0);
  std::rewind(f);
  if (jfif_begin_rows(f, &h, choice % 4) == 0) {
    const int64_t pixels = static_cast<int64_t>(h.width) * h.height;
    const int32_t last = pixels <= kMaxPixels ? h.height : std::min<int32_t>(h.height, 2);
    const int32_t first = h.width > 1 ? (choice >> 2) % h.width : 0;
    std::vector<uint8_t> out(3 * static_cast<size_t>(h.width));
    for (int32_t r = 0; r < last; r += 1 + (choice >> 6)) jfif_read_row(out.data(), out.size(), r, first, h.width - first);
    check(jfif_read_row(out.data(), out.size(), 0, 0, 1) == -1 || last <= 1);
    jfif_end_rows();
  }
  std::fclose(f);
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  JpegHeader h{16, 4, size % 2 ? 3 : 1, 8};
  std::vector<int32_t> values(3 * 16);
  std::vector<uint8_t> line(3 * 16);
  check(jfif_begin_write(f, &h) == 0);
  for (int32_t r = 0; r < h.height; ++r) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = size ? data[(r * values.size() + i) % size] * 257 : 0;
    check(jfif_write_row(values.data(), line.data(), line.size(), 1, 16) == 0);
  }
  check(jfif_end_write() == 0);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  JpegHeader back;
  check(jfif_read_header(f, &back) == 0 && back.width == 16 && back.height == 4 && back.components == h.components);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  // The library's memory for an image, as a user sets it: progressive files of huge sizes fail.
  ::setenv("JPEGMEM", "64M", 0);
  const std::string file = fuzz::scratch() + "/image.jpg";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  fuzz::guarded([&] {
    read_rows(file, choice);
    write_file(fuzz::scratch() + "/written.jpg", data, size);
  });
  return 0;
}
