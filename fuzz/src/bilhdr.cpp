// Fuzz target: the companion files of BIL, BIP and BSQ images: the header, colour and
// statistics readers, and each file written back from what was read and read again.
// Input: the header file, "\n--\n", the colour file, "\n--\n", the statistics file; a part that
// is one of the harness's special marks puts a link to /dev/zero, a FIFO or a directory there.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "rasterfmt/bil.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool near(float a, float b) { return std::fabs(a - b) <= 1e-6f + 1e-6f * std::fabs(a); }

void exercise(const std::string& dir, const std::vector<std::string_view>& parts) {
  const std::string image = dir + "/scene.bil";
  const char* exts[3] = {"/scene.hdr", "/scene.CLR", "/scene.stx"};
  for (size_t i = 0; i < parts.size() && i < 3; ++i) fuzz::put_or_special(dir + exts[i], parts[i]);

  BilHeader h;
  if (read_hdr_file(image.c_str(), &h) == 1) {
    check(h.rows >= 1 && h.columns >= 1 && h.bands >= 1 && h.skip_bytes >= 0);
    const std::string copy = dir + "/copy.bil";
    if (write_hdr_file(copy.c_str(), &h) == 1) {
      BilHeader back;
      check(read_hdr_file(copy.c_str(), &back) == 1);
      check(back.byte_order == h.byte_order && back.layout == h.layout && back.rows == h.rows &&
            back.columns == h.columns && back.bands == h.bands && back.bits == h.bits &&
            back.band_row_bytes == h.band_row_bytes && back.total_row_bytes == h.total_row_bytes &&
            back.band_gap_bytes == h.band_gap_bytes && back.georeferenced == h.georeferenced);
      if (h.georeferenced)
        check(near(back.ulx, h.ulx) && near(back.uly, h.uly) && near(back.xdim, h.xdim) && near(back.ydim, h.ydim));
    } else {
      check(h.layout == -1);
    }
  }

  RgbTable colours;
  int32_t lowest = 0, highest = 0;
  const int32_t n = bil_read_colormap(image.c_str(), &colours, &lowest, &highest);
  if (n > 0) {
    check(n == highest - lowest + 1 && n <= kBilMaxColours && colours.red.size() == static_cast<size_t>(n));
    check(bil_write_colormap((dir + "/copy.bil").c_str(), &colours, lowest, highest) == 1);
    RgbTable back;
    int32_t lo = 0, hi = 0;
    check(bil_read_colormap((dir + "/copy.bil").c_str(), &back, &lo, &hi) == n);
    check(lo == lowest && hi == highest && back.red == colours.red && back.green == colours.green &&
          back.blue == colours.blue);
  }

  // Statistics written back read as present again, for bands of numbers that keep the written
  // line within the reader's line length.
  BandStatistics s = h.stats;
  if (bil_read_stats(image.c_str(), &s) == 1) {
    check(s.present[1] == 1);
    check(bil_write_stats((dir + "/copy.bil").c_str(), &s) == 1);
    BandStatistics back = {};
    const int32_t again = bil_read_stats((dir + "/copy.bil").c_str(), &back);
    auto modest = [&](int32_t b) {
      for (float v : {s.minimum[b], s.maximum[b], s.mean[b], s.stddev[b], s.stretch_min[b], s.stretch_max[b]})
        if (!(std::fabs(v) < 1e15f)) return false;
      return true;
    };
    if (modest(1)) check(again == 1);
    for (int32_t b = 1; b <= kBilStatBands; ++b)
      if (!s.present[b] || modest(b)) check(back.present[b] == s.present[b]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch();
  fuzz::clear(dir);
  const auto parts = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  fuzz::guarded([&] { exercise(dir, parts); });
  return 0;
}
