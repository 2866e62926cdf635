// The scheme file: the regular scheme, tile boxes, locations and overlaps, and damaged files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tiling_fixture.h"

namespace {

using Box = std::array<double, 4>;

// The set bits of a bit set, closed after.
std::vector<int32_t> bits_of(int32_t set) {
  // BITNXT puts the next set bit at or after the given position into n, and 0 when there is none,
  // so bits are numbered from 1 and come out in ascending order. For the set {4, 7} n runs 4, 7,
  // 0. The set is closed here, so a caller can read it only once.
  std::vector<int32_t> out;
  int32_t n = 0;
  for (BITNXT(set, 1, n); n != 0; BITNXT(set, n + 1, n)) out.push_back(n);
  BITCLS(set);
  return out;
}

// regular() returns a value, so it cannot use ASSERT; a failed build is recorded and the path
// returned anyway. That is why the tests check the opened scheme for null before using it.
struct SchemeTest : ::testing::Test {
  tiltest::Dir dir;
  std::string regular(const std::string& name, const Box& extent, int32_t level) {
    const std::string path = dir / name;
    EXPECT_EQ(Tiling_Default(path.c_str(), "north", extent.data(), level), 0);
    return path;
  }
};

TEST_F(SchemeTest, RegularTilesMeetExactlyAndEndOnTheExtent) {
  // An extent whose sides are no binary fractions: any bound formed two ways would differ.
  const Box extent = {0.1, 0.3, 1.3, 0.9};
  TilingScheme* s = Tiling_Open(regular("tiles.ts", extent, 3).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Tiling_Information(s, 1), 8);
  EXPECT_EQ(Tiling_Information(s, 2), 3);
  Box got;
  Tiling_Extent(s, got.data());
  EXPECT_EQ(got, extent);
  // A std::set keeps doubles that differ in the last bit apart, so two neighbours disagreeing on a
  // shared edge would add an extra bound. The tile sizes below need a tolerance, because 0.3 has
  // no exact binary form.
  std::set<double> xs, ys;
  double area = 0;
  for (int32_t t = 1; t <= 8; ++t) {
    Box b;
    ASSERT_EQ(Tiling_TileBox(s, t, b.data()), 0) << t;
    xs.insert({b[0], b[2]});
    ys.insert({b[1], b[3]});
    EXPECT_NEAR(b[2] - b[0], 0.3, 1e-12) << t;
    EXPECT_NEAR(b[3] - b[1], 0.3, 1e-12) << t;
    area += (b[2] - b[0]) * (b[3] - b[1]);
  }
  // 4 x 2 tiles: 5 distinct x bounds and 3 distinct y bounds, the outer ones the extent's.
  ASSERT_EQ(xs.size(), 5u);
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_EQ(*xs.begin(), extent[0]);
  EXPECT_EQ(*xs.rbegin(), extent[2]);
  EXPECT_EQ(*ys.begin(), extent[1]);
  EXPECT_EQ(*ys.rbegin(), extent[3]);
  // Eight tiles of 0.3 x 0.3 make 0.72, the area of the whole extent.
  EXPECT_NEAR(area, 1.2 * 0.6, 1e-12);
  Box b;
  EXPECT_EQ(Tiling_TileBox(s, 0, b.data()), 6);
  EXPECT_EQ(Tiling_TileBox(s, 9, b.data()), 6);
  Tiling_Close(s);
}

// Nodes are numbered from 1 at the root; node n has its larger half at 2n and its smaller half at
// 2n + 1. At level 3 tile t is node 7 + t. Tile 3 is node 10, reached through 2 and 5: larger x
// (10..20), smaller y (0..5), larger x (15..20), which gives {15, 0, 20, 5}.
TEST_F(SchemeTest, TilesAreNumberedFromTheLargerCoordinate) {
  TilingScheme* s = Tiling_Open(regular("tiles.ts", {0, 0, 20, 10}, 3).c_str());
  ASSERT_NE(s, nullptr);
  // Node 8 (first tile): larger x, larger y, larger x. Node 15 (last): all smaller.
  const std::pair<int32_t, Box> cases[] = {
      {1, {15, 5, 20, 10}}, {2, {10, 5, 15, 10}}, {3, {15, 0, 20, 5}}, {8, {0, 0, 5, 5}}};
  for (const auto& [t, want] : cases) {
    Box b;
    ASSERT_EQ(Tiling_TileBox(s, t, b.data()), 0);
    EXPECT_EQ(b, want) << t;
  }
  Tiling_Close(s);
  // A tall extent splits y first.
  s = Tiling_Open(regular("tall.ts", {0, 0, 10, 20}, 1).c_str());
  ASSERT_NE(s, nullptr);
  Box b;
  // Splitting x first would have made tile 1 {5, 0, 10, 20}.
  ASSERT_EQ(Tiling_TileBox(s, 1, b.data()), 0);
  EXPECT_EQ(b, (Box{0, 10, 10, 20}));
  Tiling_Close(s);
}

// A positive result is a bit set that the caller must close, which bits_of does; a negative one is
// a single tile, and 0 means no tile.
TEST_F(SchemeTest, OverlapBoxes) {
  TilingScheme* s = Tiling_Open(regular("tiles.ts", {0, 0, 20, 10}, 3).c_str());
  ASSERT_NE(s, nullptr);
  // The tiles touching (4, 4, 6, 6): the four around the point (5, 5).
  const int32_t set = Tiling_OverlapBox(s, Box{4, 4, 6, 6}.data());
  ASSERT_GT(set, 0);
  std::vector<int32_t> tiles = bits_of(set);
  std::vector<Box> boxes;
  for (int32_t t : tiles) {
    Box b;
    Tiling_TileBox(s, t, b.data());
    boxes.push_back(b);
  }
  EXPECT_EQ(tiles.size(), 4u);
  // The comparisons include equality, so a tile that only touches the box counts.
  for (const Box& b : boxes) EXPECT_TRUE(b[0] <= 6 && b[2] >= 4 && b[1] <= 6 && b[3] >= 4);
  // Every overlapping tile, against a search of all tile boxes.
  const Box probes[] = {{1, 1, 12, 3}, {-5, -5, 3, 30}, {19, 9, 30, 30}, {7, 2, 7, 8}};
  for (const Box& p : probes) {
    // Tiles are collected in ascending order to match bits_of. The first probe gives {4, 7, 8}.
    // The third meets only tile 1 but reaches beyond it, so the result is still a set and not -1.
    std::vector<int32_t> want;
    for (int32_t t = 1; t <= 8; ++t) {
      Box b;
      Tiling_TileBox(s, t, b.data());
      if (b[0] <= p[2] && b[2] >= p[0] && b[1] <= p[3] && b[3] >= p[1]) want.push_back(t);
    }
    const int32_t r = Tiling_OverlapBox(s, p.data());
    ASSERT_GT(r, 0) << p[0] << " " << p[1];
    EXPECT_EQ(bits_of(r), want) << p[0] << " " << p[1];
  }
  // Inside one tile: -t; apart: 0; the whole extent or more: every tile.
  EXPECT_EQ(Tiling_OverlapBox(s, Box{16, 6, 17, 7}.data()), -1);
  EXPECT_EQ(Tiling_OverlapBox(s, Box{1, 1, 2, 2}.data()), -8);
  EXPECT_EQ(Tiling_OverlapBox(s, Box{30, 30, 40, 40}.data()), 0);
  EXPECT_EQ(Tiling_OverlapBox(s, Box{0, 11, 20, 12}.data()), 0);
  for (const Box& all : {Box{0, 0, 20, 10}, Box{-1, -1, 21, 11}}) {
    const int32_t r = Tiling_OverlapBox(s, all.data());
    ASSERT_GT(r, 0);
    EXPECT_EQ(bits_of(r), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  Tiling_Close(s);
  // Level 0: the extent itself is tile 1 (-1); a larger box is a set of tile 1.
  s = Tiling_Open(regular("one.ts", {0, 0, 20, 10}, 0).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Tiling_OverlapBox(s, Box{0, 0, 20, 10}.data()), -1);
  EXPECT_EQ(Tiling_OverlapBox(s, Box{2, 2, 3, 3}.data()), -1);
  // One unit past the left side is enough to turn -1 into a set.
  const int32_t r = Tiling_OverlapBox(s, Box{-1, 0, 20, 10}.data());
  ASSERT_GT(r, 0);
  EXPECT_EQ(bits_of(r), std::vector<int32_t>{1});
  Tiling_Close(s);
}

TEST_F(SchemeTest, TileLocations) {
  const std::string path = regular("tiles.ts", {0, 0, 20, 10}, 1);
  // Tile 2 renamed with a directory part: taken as it is.
  const int32_t u = VopenC(path.c_str(), kTilingMagic, 2);
  ASSERT_GT(u, 0);
  // Names are stored in words of four bytes without an end mark, so only the 12 characters are
  // copied, not the terminating null. Record 4 is the one that holds the name of tile 2.
  const char name[] = "/data/far/t2";  // 12 bytes, 3 words
  int32_t words[3];
  std::memcpy(words, name, 12);
  ASSERT_EQ(VwritrC(u, 4, words, 3), 0);
  VcloseC(u);
  TilingScheme* s = Tiling_Open(path.c_str());
  ASSERT_NE(s, nullptr);
  char text[256];
  // Tile 1 keeps its plain name, which is joined to the directory of the scheme file.
  ASSERT_EQ(Tiling_TileLocation(s, 1, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), dir / "tile_1");
  ASSERT_EQ(Tiling_TileLocation(s, 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "/data/far/t2");
  EXPECT_EQ(Tiling_TileLocation(s, 0, text, sizeof text), 6);
  EXPECT_EQ(Tiling_TileLocation(s, 3, text, sizeof text), 6);
  // Error 7 is a buffer that is too small, 6 a tile number out of range. "/data/far/t2" needs 13
  // bytes with its end.
  EXPECT_EQ(Tiling_TileLocation(s, 2, text, 8), 7);   // the name is longer
  EXPECT_EQ(Tiling_TileLocation(s, 2, text, 12), 7);  // no room for the end
  EXPECT_EQ(Tiling_TileLocation(s, 1, text, 10), 7);  // the name fits, the location does not
  Tiling_Close(s);
}

// The first row is a valid file and the others depart from it. A scheme of level L has at most
// 2^(L+1) - 1 nodes, so level 1 allows 3 and 4 is refused. The bit at 9 keeps the bit count equal
// to the names, so only its position is wrong.
TEST_F(SchemeTest, WrongAndDamagedFilesAreRefused) {
  const double e[4] = {0, 0, 20, 10}, flipped_x[4] = {20, 0, 0, 10}, flipped_y[4] = {0, 10, 20, 0};
  struct Case {
    const char* what;
    int32_t magic;
    const double* extent;
    int32_t level, nodes;
    std::vector<int32_t> bits;
    int32_t names;
    bool header;
    int32_t error;
  } cases[] = {
      {"sound", 696969, e, 1, 3, {2, 3}, 2, true, 0},
      {"wrong magic", 12345, e, 1, 3, {2, 3}, 2, true, 3},
      {"no header", 696969, e, 1, 3, {2, 3}, 2, false, 4},
      {"level 22", 696969, e, 22, 3, {2, 3}, 2, true, 4},
      {"negative level", 696969, e, -1, 3, {2, 3}, 2, true, 4},
      {"nodes past 2^22 - 1", 696969, e, 21, 1 << 22, {2, 3}, 2, true, 4},
      {"nodes past the level", 696969, e, 1, 4, {2, 3}, 2, true, 4},
      {"no nodes", 696969, e, 1, 0, {}, 0, true, 4},
      {"more bits than names", 696969, e, 1, 3, {2, 3}, 1, true, 4},
      {"fewer bits than names", 696969, e, 1, 3, {2}, 2, true, 4},
      {"a bit past the nodes", 696969, e, 1, 3, {2, 9}, 2, true, 4},
      {"x inverted", 696969, flipped_x, 1, 3, {2, 3}, 2, true, 4},
      {"y inverted", 696969, flipped_y, 1, 3, {2, 3}, 2, true, 4},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "bad.ts";
    tiltest::raw_scheme(path, c.magic, c.extent, c.level, c.nodes, c.bits, c.names, c.header);
    TilingScheme* s = Tiling_Open(path.c_str());
    EXPECT_EQ(Tiling_OpenError(), c.error) << c.what;
    EXPECT_EQ(s != nullptr, c.error == 0) << c.what;
    // s is null for each refused file, so this also relies on Tiling_Close accepting null.
    Tiling_Close(s);
  }
  // A missing file and one that is not a record file give the same error, 2; error 3 needs a file
  // that opens but has another magic number.
  EXPECT_EQ(Tiling_Open((dir / "none.ts").c_str()), nullptr);
  EXPECT_EQ(Tiling_OpenError(), 2);
  klhome::spit(dir / "text.ts", "not a record file at all\n");
  EXPECT_EQ(Tiling_Open((dir / "text.ts").c_str()), nullptr);
  EXPECT_EQ(Tiling_OpenError(), 2);
}

// Bad arguments end the command with a message, while a file that cannot be created is reported by
// the return value 1.
TEST_F(SchemeTest, RegularSchemeArgumentsAreChecked) {
  const Box good = {0, 0, 20, 10};
  struct Case {
    const char* location;
    Box extent;
    int32_t level;
    const char* message;
  } cases[] = {
      {"  ", good, 1, "Blank location."},
      {"north", {0, 10, 20, 0}, 1, "Empty Extent."},
      {"north", {20, 0, 0, 10}, 1, "Empty Extent."},
      {"north", good, 22, "Illegal level."},
      {"north", good, -1, "Illegal level."},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_NE(tiltest::ended([&] { Tiling_Default((dir / "x.ts").c_str(), c.location, c.extent.data(), c.level); },
                             &message),
              0)
        << c.message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // All refused calls named this same path, so one check shows that none of them left a file.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.ts"));
  EXPECT_EQ(Tiling_Default((dir / "no/such/dir/x.ts").c_str(), "north", good.data(), 1), 1);
}

}  // namespace
