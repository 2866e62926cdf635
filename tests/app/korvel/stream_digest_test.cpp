// The whole segment stream of larger generated grids, thick lines and crossing ones, in one
// band and in many, under the thinning options: pinned by the digest of the whole output (the
// band messages with it), so that no change to the vectoriser's speed can change a single
// segment unnoticed.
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
       0x54674d57bec42a3aull},
      {"thick lines, many bands", 1, 300, 500, 1, {"--thin", "--item"}, "200000", 11818,
       0xe8d81bf07bfd0aaaull},
      {"thick lines, filter", 2, 300, 500, 1, {"--thin", "--filter", "--item"}, "", 11056,
       0xe8fa0d0a1e43d6faull},
      {"thick lines, variant 1, many bands", 3, 300, 500, 1, {"--thin", "--variant", "1", "--item"}, "200000", 12646,
       0x8735f1a7a355f4daull},
      {"crossing lines, many bands", 4, 300, 500, 0, {"--thin", "--item"}, "150000", 29742,
       0xc51653b295f886b2ull},
      {"crossing lines without thinning", 4, 300, 500, 0, {"--item"}, "100000", 37454,
       0xa231d6e8e66a9816ull},
      {"all cells, NODATA and negatives", 5, 300, 500, 2, {"--all", "--thin", "--item"}, "300000", 47189,
       0x2456ee6a04dd8224ull},
      {"positive cells, NODATA and negatives", 5, 300, 500, 2, {"--thin", "--item"}, "", 18022,
       0x4a09036e90627100ull},
      {"no distance map", 6, 300, 500, 1, {"--thin", "--thickness", "2.5"}, "", 11789,
       0xc95fa896e17f2ffbull},
      {"thick context rows", 7, 300, 500, 1, {"--thin", "--thickness", "20", "--item"}, "300000", 12140,
       0x33c1276f0a40f9d9ull},
      // An end extension that ends at a later line end, which is extended in turn.
      {"noise", 4, 150, 200, 3, {"--thin", "--item"}, "", 11193,
       0xe17f6abe61ad3904ull},
      {"noise, many bands", 4, 150, 200, 3, {"--thin", "--variant", "1", "--item"}, "60000", 11476,
       0x5c6d6251af0f205full},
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
