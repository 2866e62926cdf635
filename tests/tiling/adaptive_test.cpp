// Adaptive schemes: tiles that follow the points of a coverage.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tiling/adaptive.h"
#include "tiling_fixture.h"

namespace {

using Box = std::array<double, 4>;
using Points = std::vector<std::array<double, 3>>;

struct AdaptiveTest : ::testing::Test {
  tiltest::Dir dir;
  std::string ws;
  int32_t made = 0;
  void SetUp() override {
    ws = dir / "ws";
    std::filesystem::create_directories(ws);
  }
  // Builds the scheme of the points and loads it.
  TilingScheme* scheme(const Points& pts, int32_t limit, const Box& extent) {
    const std::string cover = tiltest::points(ws, "pts" + std::to_string(++made), pts);
    const std::string path = dir / "tiles.ts";
    EXPECT_EQ(Tiling_Adaptive(path.c_str(), "north", cover.c_str(), "W", limit, extent.data()), 0);
    return Tiling_Open(path.c_str());
  }
  static double area(const TilingScheme* s) {
    double sum = 0;
    for (int32_t t = 1; t <= s->tiles; ++t) {
      Box b;
      Tiling_TileBox(s, t, b.data());
      sum += (b[2] - b[0]) * (b[3] - b[1]);
    }
    return sum;
  }
};

TEST_F(AdaptiveTest, SchemesOfPoints) {
  struct Case {
    const char* what;
    Points pts;
    int32_t limit;
    Box extent;
    int32_t tiles, level;
    std::vector<int32_t> nodes;  // of the tiles, in tile order
  } cases[] = {
      {"one point", {{3, 3, 1000}}, 0, {0, 0, 8, 8}, 1, 0, {1}},
      {"weight within the limit", {{1, 1, 2}, {7, 7, 3}, {2, 6, 5}}, 10, {0, 0, 8, 8}, 1, 0, {1}},
      {"within 1/1024 in both directions", {{5.1, 5.1, 100}, {5.105, 5.105, 100}, {5.102, 5.101, 100}}, 1,
       {0, 0, 10, 10}, 1, 0, {1}},
      // (4, 1) lies on the first split line: it stays in the upper half, so each half holds one
      // point and nothing more is split.
      {"a point on a split line", {{1, 1, 1}, {4, 1, 1}}, 1, {0, 0, 8, 8}, 2, 1, {2, 3}},
      // Both points in the lower x half, then the lower y half, then the lower x half: the
      // empty halves are tiles too.
      {"empty halves", {{1, 1, 1}, {1, 3, 1}}, 0, {0, 0, 8, 8}, 5, 4, {2, 6, 14, 30, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TilingScheme* s = scheme(c.pts, c.limit, c.extent);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tiles, c.tiles);
    EXPECT_EQ(s->level, c.level);
    EXPECT_EQ(std::vector<int32_t>(s->node_of_tile.begin() + 1, s->node_of_tile.end()), c.nodes);
    const double whole = (c.extent[2] - c.extent[0]) * (c.extent[3] - c.extent[1]);
    EXPECT_DOUBLE_EQ(area(s), whole);
    Box e;
    Tiling_Extent(s, e.data());
    EXPECT_EQ(e, c.extent);
    Tiling_Close(s);
  }
}

TEST_F(AdaptiveTest, AnInseparableClusterEndsAtDepthTwenty) {
  // Exactly one tolerance apart in x (no duplicates), both in the top cell of every halving.
  TilingScheme* s = scheme({{1023, 1023.5, 1}, {1024, 1023.5, 1}}, 0, {0, 0, 1024, 1024});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->level, 20);
  EXPECT_EQ(s->tiles, 21);  // twenty empty lower halves and the cluster's tile
  EXPECT_DOUBLE_EQ(area(s), 1024.0 * 1024.0);
  // The cluster's tile is node 2^20, one cell at the extent's top corner.
  int32_t cluster = 0;
  for (int32_t t = 1; t <= s->tiles; ++t)
    if (s->node_of_tile[static_cast<size_t>(t)] == 1 << 20) cluster = t;
  ASSERT_GT(cluster, 0);
  Box b;
  ASSERT_EQ(Tiling_TileBox(s, cluster, b.data()), 0);
  EXPECT_EQ(b, (Box{1023, 1023, 1024, 1024}));
  Tiling_Close(s);
}

TEST_F(AdaptiveTest, Failures) {
  const std::string cover = tiltest::points(ws, "pts", {{1, 1, 1}, {7, 7, 1}});
  const std::string path = dir / "tiles.ts";
  const Box e = {0, 0, 8, 8};
  EXPECT_EQ(Tiling_Adaptive(path.c_str(), "north", (ws + "/none").c_str(), "W", 0, e.data()), 2);
  EXPECT_EQ(Tiling_Adaptive(path.c_str(), "north", cover.c_str(), "NOPE", 0, e.data()), 9);
  EXPECT_EQ(Tiling_Adaptive((dir / "no/dir/tiles.ts").c_str(), "north", cover.c_str(), "W", 0, e.data()), 1);
  std::string message;
  EXPECT_NE(tiltest::ended([&] { Tiling_Adaptive(path.c_str(), " ", cover.c_str(), "W", 0, e.data()); }, &message),
            0);
  EXPECT_NE(message.find("Blank location."), std::string::npos) << message;
  const Box inverted = {0, 8, 8, 0};
  EXPECT_NE(
      tiltest::ended([&] { Tiling_Adaptive(path.c_str(), "north", cover.c_str(), "W", 0, inverted.data()); }, &message),
      0);
  EXPECT_NE(message.find("Empty Extent."), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
