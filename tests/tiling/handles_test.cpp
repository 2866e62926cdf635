// Loaded schemes by handle and the current scheme, and the index coverage of a scheme.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "tiling/handles.h"
#include "tiling_fixture.h"

namespace {

using Box = std::array<double, 4>;

// The scheme covers 20 x 10 at level 2, so it has 2^2 = 4 tiles of 10 x 5: tile 1 is the upper
// right one, tile 4 the lower left. TearDown closes no handles, so a test that loads one has to
// close it; two tests here rely on 0 being the first handle given.
struct HandleTest : ::testing::Test {
  tiltest::Dir dir;
  std::string scheme;
  void SetUp() override {
    scheme = dir / "tiles.ts";
    const Box extent = {0, 0, 20, 10};
    ASSERT_EQ(Tiling_Default(scheme.c_str(), "north", extent.data(), 2), 0);
  }
  // Runs even when an ASSERT has ended a test early, so no current scheme is carried into the next
  // test.
  void TearDown() override { tiling_unload(); }
};

TEST_F(HandleTest, AHundredHandlesThenNoFreeOne) {
  int32_t handles[kTilingHandles];
  for (int32_t i = 0; i < kTilingHandles; ++i) {
    int32_t st = -99;
    TILING_LOAD_F(handles[i], Fstr(scheme), st);
    ASSERT_EQ(st, 0) << i;
    EXPECT_EQ(handles[i], i);
  }
  // -7 is no handle, so finding it unchanged shows that a refused load sets the status and leaves
  // the handle argument alone.
  int32_t h = -7, st = 0;
  TILING_LOAD_F(h, Fstr(scheme), st);
  EXPECT_EQ(st, -4);
  EXPECT_EQ(h, -7);
  // A closed handle is the next one given.
  TILING_CLOSE_F(handles[42]);
  TILING_LOAD_F(h, Fstr(scheme), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h, 42);
  EXPECT_EQ(TILING_INFO_F(h, 1), 4);
  EXPECT_EQ(TILING_INFO_F(h, 2), 2);
  // handles[42] still holds 42, the number h was given again, so this loop closes each handle
  // once.
  for (int32_t i = 0; i < kTilingHandles; ++i) TILING_CLOSE_F(handles[i]);
}

TEST_F(HandleTest, LoadStatusesLeaveTheHandleFree) {
  const double e[4] = {0, 0, 20, 10};
  // The first file has a wrong magic number; the second has the right one, but five names for the
  // two tiles at nodes 2 and 3. With the missing file they give -1, -2 and -3, where
  // Tiling_OpenError has 2, 3 and 4 for the same kinds of failure.
  tiltest::raw_scheme(dir / "magic.ts", 4242, e, 1, 3, {2, 3}, 2);
  tiltest::raw_scheme(dir / "bits.ts", 696969, e, 1, 3, {2, 3}, 5);
  const std::pair<std::string, int32_t> cases[] = {
      {dir / "none.ts", -1}, {dir / "magic.ts", -2}, {dir / "bits.ts", -3}};
  for (const auto& [path, status] : cases) {
    int32_t h = -7, st = 0;
    TILING_LOAD_F(h, Fstr(path), st);
    EXPECT_EQ(st, status) << path;
    EXPECT_EQ(h, -7);
  }
  // Getting 0 here shows that none of the three failed loads kept a handle.
  int32_t h = -7, st = 0;
  TILING_LOAD_F(h, Fstr(scheme), st);
  EXPECT_EQ(h, 0);
  TILING_CLOSE_F(h);
}

TEST_F(HandleTest, EntriesOnAHandle) {
  int32_t h = -1, st = -1;
  TILING_LOAD_F(h, Fstr(scheme), st);
  ASSERT_EQ(st, 0);
  Box e, b;
  TILING_EXTENT_F(h, e.data());
  EXPECT_EQ(e, (Box{0, 0, 20, 10}));
  TILING_TILEBOX_F(h, 1, b.data(), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(b, (Box{10, 5, 20, 10}));
  TILING_TILEBOX_F(h, 5, b.data(), st);
  EXPECT_EQ(st, -1);
  int32_t r = 0;
  // The box lies inside tile 4, {0, 0, 10, 5}, so the result is that tile's number negated, not a
  // status.
  TILING_OVERLAPBOX_F(h, Box{1, 1, 2, 2}.data(), r);
  EXPECT_EQ(r, -4);
  EXPECT_EQ(FHANDLE2TILING(h)->tiles, 4);
  const std::string where = dir / "tile_3";
  // The location ends in "/tile_3" after the directory, too long for 8 characters. A field that is
  // too short gets status -2 and blanks, not a cut-off path; an unknown tile blanks the field as
  // well, wiping the location left by the call before.
  char big[300], small[8];
  Fstr location(big, sizeof big), short_field(small, sizeof small);
  TILING_TILELOCATION_F(h, 3, location, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(location.trim(), where);
  TILING_TILELOCATION_F(h, 3, short_field, st);
  EXPECT_EQ(st, -2);
  EXPECT_TRUE(short_field.blank());
  TILING_TILELOCATION_F(h, 9, location, st);
  EXPECT_EQ(st, -1);
  EXPECT_TRUE(location.blank());
  TILING_CLOSE_F(h);
}

TEST_F(HandleTest, BadHandlesEndTheCommand) {
  int32_t h = -1, st = -1;
  TILING_LOAD_F(h, Fstr(scheme), st);
  ASSERT_EQ(h, 0);
  Box b;
  int32_t r = 0;
  struct Case {
    const char* routine;
    std::function<void(int32_t)> call;
  } cases[] = {
      {"TILING_OVERLAPBOX_F", [&](int32_t x) { TILING_OVERLAPBOX_F(x, b.data(), r); }},
      {"TILING_TILEBOX_F", [&](int32_t x) { TILING_TILEBOX_F(x, 1, b.data(), r); }},
      {"TILING_EXTENT_F", [&](int32_t x) { TILING_EXTENT_F(x, b.data()); }},
      {"TILING_INFO_F", [&](int32_t x) { TILING_INFO_F(x, 1); }},
      {"TILING_CLOSE_F", [&](int32_t x) { TILING_CLOSE_F(x); }},
      {"FHANDLE2TILING", [&](int32_t x) { FHANDLE2TILING(x); }},
  };
  // 100 is one past the last handle, -1 is below the first, and 1 is in range but not loaded,
  // since h took 0.
  for (const Case& c : cases)
    for (int32_t bad : {100, -1, 1}) {
      std::string message;
      EXPECT_NE(tiltest::ended([&] { c.call(bad); }, &message), 0) << c.routine << " " << bad;
      EXPECT_NE(message.find("Bad tiling handle " + std::to_string(bad) + "."), std::string::npos) << message;
    }
  TILING_CLOSE_F(h);
  EXPECT_NE(tiltest::ended([&] { TILING_CLOSE_F(h); }), 0);  // closed twice
}

TEST_F(HandleTest, TheCurrentScheme) {
  EXPECT_EQ(tiling_info(0), 0);  // no scheme, and the command goes on
  Box b;
  char text[256];
  const std::pair<const char*, std::function<void()>> without[] = {
      {"tiling_extent", [&] { tiling_extent(b.data()); }},
      {"tiling_tile_box", [&] { tiling_tile_box(1, b.data()); }},
      {"tiling_tile_location", [&] { tiling_tile_location(1, text, sizeof text); }},
      {"tiling_overlap_box", [&] { tiling_overlap_box(b.data()); }},
      {"tiling_info", [&] { tiling_info(1); }},
      {"tiling_2_cover", [&] { tiling_2_cover((dir / "ix").c_str()); }},
  };
  for (const auto& [routine, call] : without) {
    std::string message;
    EXPECT_NE(tiltest::ended(call, &message), 0) << routine;
    EXPECT_NE(message.find("No tiling scheme currently loaded."), std::string::npos) << routine << ": " << message;
  }
  ASSERT_EQ(tiling_load(scheme.c_str()), 0);
  EXPECT_EQ(tiling_info(0), 1);
  EXPECT_EQ(tiling_info(1), 4);
  EXPECT_EQ(tiling_info(2), 2);
  tiling_extent(b.data());
  EXPECT_EQ(b, (Box{0, 0, 20, 10}));
  EXPECT_EQ(tiling_tile_box(4, b.data()), 0);
  EXPECT_EQ(b, (Box{0, 0, 10, 5}));
  EXPECT_EQ(tiling_tile_box(0, b.data()), -1);
  // Here -1 means "inside tile 1", {10, 5, 20, 10}; from tiling_tile_box and tiling_tile_location
  // it means that there is no such tile.
  EXPECT_EQ(tiling_overlap_box(Box{11, 6, 12, 7}.data()), -1);
  ASSERT_EQ(tiling_tile_location(2, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), dir / "tile_2");
  EXPECT_EQ(tiling_tile_location(2, text, 4), -2);
  EXPECT_EQ(tiling_tile_location(7, text, sizeof text), -1);
  // A second load replaces the first; a failed one leaves none.
  const Box tall = {0, 0, 10, 40};
  // At level 0 the new scheme has one tile, so a count of 1 instead of 4 proves the replacement.
  ASSERT_EQ(Tiling_Default((dir / "two.ts").c_str(), "north", tall.data(), 0), 0);
  ASSERT_EQ(tiling_load((dir / "two.ts").c_str()), 0);
  EXPECT_EQ(tiling_info(1), 1);
  EXPECT_EQ(tiling_load((dir / "none.ts").c_str()), -1);
  EXPECT_EQ(tiling_info(0), 0);
  tiling_unload();
  tiling_unload();
  EXPECT_EQ(tiling_info(0), 0);
}

TEST_F(HandleTest, TheIndexCoverageLeavesNothingBehind) {
  const std::string ws = dir / "ws";
  klhome::spit(ws + "/keep", "");
  const std::string before = klhome::tree(ws);
  ASSERT_EQ(tiling_load(scheme.c_str()), 0);
  // The topology service of these programs always fails, so the coverage is removed again.
  EXPECT_EQ(tiling_2_cover((ws + "/index").c_str()), -1);
  EXPECT_EQ(klhome::tree(ws), before);
  EXPECT_EQ(tiling_2_cover((dir / "no/such/ws/index").c_str()), -1);
  // The same failure seen one layer down: Tiling_ToCover returns its own code 8, which
  // tiling_2_cover turns into -1. This scheme is separate from the current one and must be closed
  // by its opener.
  TilingScheme* s = Tiling_Open(scheme.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Tiling_ToCover(s, (ws + "/index").c_str()), 8);
  EXPECT_EQ(klhome::tree(ws), before);
  Tiling_Close(s);
}

}  // namespace
