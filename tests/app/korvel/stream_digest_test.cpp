// The whole segment stream of larger generated grids, thick lines and crossing ones, in one
// band and in many, under the thinning options: pinned by the stream's digest (taken from the
// vectoriser that swept every cell of a band), so that no change to the vectoriser's speed
// can change a single segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "mogridio/grid.h"

namespace {

// Strokes with integer end points (no library mathematics, so the cells are the same on
// every machine): kind 0 one cell wide in the eight directions, crossing and touching; kind 1
// 1 to 10 cells wide; kind 2 as 1 with NODATA cells and negative values; kind 3 noise, every
// cell a line cell with odds of four in ten.
std::vector<int32_t> strokes(uint32_t seed, int32_t rows, int32_t cols, int32_t kind) {
  std::mt19937 g(seed);
  std::vector<int32_t> v(static_cast<size_t>(rows) * cols, 0);
  if (kind == 3) {
    for (int32_t& x : v) x = g() % 10 < 4 ? static_cast<int32_t>(1 + g() % 9) : 0;
    return v;
  }
  auto at = [&](int32_t r, int32_t c) -> int32_t& { return v[static_cast<size_t>(r) * cols + c]; };
  const int32_t count = kind == 0 ? rows * cols / 300 : rows * cols / 600;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t value = kind == 2 && g() % 10 == 0 ? -5 : static_cast<int32_t>(1 + g() % 50);
    if (kind == 0) {
      static const int32_t dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
      const int32_t* d = dirs[g() % 4];
      int32_t r = g() % rows, c = g() % cols;
      for (int32_t i = 0, l = 2 + g() % 200; i < l && r < rows && c >= 0 && c < cols; ++i, r += d[0], c += d[1])
        at(r, c) = value;
      continue;
    }
    const double h = (1 + g() % 10) / 2.0;
    const double x1 = g() % cols, y1 = g() % rows;
    const double x2 = x1 + static_cast<double>(g() % 201) - 100, y2 = y1 + static_cast<double>(g() % 201) - 100;
    const double dx = x2 - x1, dy = y2 - y1, l2 = std::max(1.0, dx * dx + dy * dy);
    const int32_t r0 = std::max(0, static_cast<int32_t>(std::min(y1, y2) - h - 1));
    const int32_t r1 = std::min(rows - 1, static_cast<int32_t>(std::max(y1, y2) + h + 1));
    const int32_t c0 = std::max(0, static_cast<int32_t>(std::min(x1, x2) - h - 1));
    const int32_t c1 = std::min(cols - 1, static_cast<int32_t>(std::max(x1, x2) + h + 1));
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / l2, 0.0, 1.0);
        const double px = x1 + t * dx - c, py = y1 + t * dy - r;
        if (px * px + py * py <= h * h) at(r, c) = value;
      }
  }
  if (kind == 2)
    for (int32_t& x : v)
      if (g() % 20 == 0) x = kGridEmptyInt;
  return v;
}

uint64_t digest(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h;
}

struct DigestCase {
  const char* what;
  uint32_t seed;
  int32_t rows, cols, kind;
  std::vector<std::string> options;
  const char* budget;
  int32_t segments;
  uint64_t digest;
};

TEST(KorvelVecStreamDigest, GeneratedGrids) {
  const DigestCase cases[] = {
      {"thick lines, one band", 1, 300, 500, 1, {"--thin", "--item"}, "", 11807,
       0x846233daa73d726eull},
      {"thick lines, many bands", 1, 300, 500, 1, {"--thin", "--item"}, "200000", 11887,
       0xff2db1488f8f8898ull},
      {"thick lines, filter", 2, 300, 500, 1, {"--thin", "--filter", "--item"}, "", 11055,
       0xae1f9e28014e9e46ull},
      {"thick lines, variant 1, many bands", 3, 300, 500, 1, {"--thin", "--variant", "1", "--item"}, "200000", 12705,
       0xc633630e9a9bba3full},
      {"crossing lines, many bands", 4, 300, 500, 0, {"--thin", "--item"}, "150000", 30187,
       0x87a50c977275bb42ull},
      {"crossing lines without thinning", 4, 300, 500, 0, {"--item"}, "100000", 38307,
       0x0cd6c97897de4daeull},
      {"all cells, NODATA and negatives", 5, 300, 500, 2, {"--all", "--thin", "--item"}, "300000", 47372,
       0x87d09eaeee0862dcull},
      {"positive cells, NODATA and negatives", 5, 300, 500, 2, {"--thin", "--item"}, "", 18013,
       0x5614e8c530aad43cull},
      {"no distance map", 6, 300, 500, 1, {"--thin", "--thickness", "2.5"}, "", 11789,
       0xc95fa896e17f2ffbull},
      {"thick context rows", 7, 300, 500, 1, {"--thin", "--thickness", "20", "--item"}, "300000", 12146,
       0x14833d02f278d828ull},
      // An end extension that ends at a later line end, which is extended in turn.
      {"noise", 4, 150, 200, 3, {"--thin", "--item"}, "", 11195, 0xc7f8121a66901d74ull},
      {"noise, many bands", 4, 150, 200, 3, {"--thin", "--variant", "1", "--item"}, "60000", 11780,
       0x2c631055eff5fddeull},
      {"noise, no distance map", 10, 150, 200, 3, {"--thin", "--thickness", "2", "--item"}, "", 9680,
       0x04aefd42eb8e41a6ull},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.what);
    kvt::ScratchDir dir;
    kvt::write_grid(dir / "g", c.rows, c.cols, strokes(c.seed, c.rows, c.cols, c.kind));
    std::vector<std::string> args = c.options;
    args.push_back(dir / "g");
    const kvt::Run run = kvt::vecdump(args, c.budget);
    ASSERT_EQ(run.exit_value, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(static_cast<int32_t>(kvt::segments_of(run.out).size()), c.segments);
    EXPECT_EQ(digest(run.out), c.digest) << std::hex << digest(run.out);
  }
}

}  // namespace
