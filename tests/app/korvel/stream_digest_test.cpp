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
      {"thick lines, one band", 1, 300, 500, 1, {"--thin", "--item"}, "", 11818,
       0x4ec474bfd97c3c73ull},
      {"thick lines, many bands", 1, 300, 500, 1, {"--thin", "--item"}, "200000", 11818,
       0x2d19bf3085178f6full},
      {"thick lines, filter", 2, 300, 500, 1, {"--thin", "--filter", "--item"}, "", 11056,
       0x50da3b31b9950461ull},
      {"thick lines, variant 1, many bands", 3, 300, 500, 1, {"--thin", "--variant", "1", "--item"}, "200000", 12646,
       0xa113d4bde6e9615full},
      {"crossing lines, many bands", 4, 300, 500, 0, {"--thin", "--item"}, "150000", 29742,
       0x18e9c99e2d320884ull},
      {"crossing lines without thinning", 4, 300, 500, 0, {"--item"}, "100000", 37454,
       0xa231d6e8e66a9816ull},
      {"all cells, NODATA and negatives", 5, 300, 500, 2, {"--all", "--thin", "--item"}, "300000", 47189,
       0x2456ee6a04dd8224ull},
      {"positive cells, NODATA and negatives", 5, 300, 500, 2, {"--thin", "--item"}, "", 18022,
       0x7051064ef6abc12full},
      {"no distance map", 6, 300, 500, 1, {"--thin", "--thickness", "2.5"}, "", 11789,
       0xc95fa896e17f2ffbull},
      {"thick context rows", 7, 300, 500, 1, {"--thin", "--thickness", "20", "--item"}, "300000", 12140,
       0xcbecd4573e9b03e2ull},
      // An end extension that ends at a later line end, which is extended in turn.
      {"noise", 4, 150, 200, 3, {"--thin", "--item"}, "", 11193,
       0x7a19ff02bf575c2bull},
      {"noise, many bands", 4, 150, 200, 3, {"--thin", "--variant", "1", "--item"}, "60000", 11476,
       0x9345f35e15068c2eull},
      {"noise, no distance map", 10, 150, 200, 3, {"--thin", "--thickness", "2", "--item"}, "", 9680,
       0x04aefd42eb8e41a6ull},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.what);
    kvt::ScratchDir dir;
    kvt::write_grid(dir / "g", c.rows, c.cols, kvt::generated(c.seed, c.rows, c.cols, c.kind));
    std::vector<std::string> args = c.options;
    args.push_back(dir / "g");
    const kvt::Run run = kvt::vecdump(args, c.budget);
    ASSERT_EQ(run.exit_value, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(static_cast<int32_t>(kvt::segments_of(run.out).size()), c.segments);
    EXPECT_EQ(digest(run.out), c.digest) << std::hex << digest(run.out);
  }
}

}  // namespace
