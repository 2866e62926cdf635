// The colour-map partition, the cells' colours, HSV and the match-space distances, and the
// search for the nearest cell.
#include <gtest/gtest.h>

#include <vector>

#include "driver/colormap.h"

namespace {

// Divides a colour map into consecutive ranges (reserved cells, on-demand cells, a grey ramp and a
// colour cube) and then allocates, reads and searches cells in it. The map and the match space are
// global state, so a test that uses cells calls cmap_partition() first, and the search test sets
// the space it needs. The colour conversions and distances are checked on plain values.
TEST(ColorMap, PartitionTable) {
  struct Case {
    int32_t R, G, C, T, A, max;
    int32_t usedG, usedC, usedT, U;
    const char* what;
  };
  const Case cases[] = {
      {8, 8, 240, 256, 0, 256, 8, 216, 256, 24, "s 6: 0-7, 8-31, 32-39, 40-255"},
      {0, 0, 240, 8, 0, 256, 0, 0, 8, 8, "T 8: no cube"},
      {8, 8, 7, 256, 0, 256, 8, 0, 256, 240, "C 7: no cube"},
      {8, 1, 27, 0, 0, 256, 0, 27, 256, 221, "T 0 means max; a ramp of 1 is none"},
      {8, 8, 240, 256, 0, 10000, 8, 216, 256, 24, "T within max"},
      {20, 30, 300, 256, 10, 256, 0, 216, 256, 10, "a cube too large: no grey, the cube shrinks to fit"},
      {250, 8, 240, 256, 0, 256, 0, 0, 256, 6, "nothing left for a cube"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies, because cmap_partition() overwrites its arguments with the sizes it really used.
    int32_t G = c.G, C = c.C, T = c.T;
    ASSERT_EQ(cmap_partition(c.R, &G, &C, &T, c.A, c.max), 1);
    EXPECT_EQ(G, c.usedG);
    EXPECT_EQ(C, c.usedC);
    EXPECT_EQ(T, c.usedT);
    // On-demand cells get what the other ranges leave. In the sixth case a cube of 300 shrinks to
    // 6 * 6 * 6 = 216, and 256 - 20 - 10 - 216 leaves 10 cells, too few for the grey ramp of 30.
    EXPECT_EQ(cmap_user_cells(), c.U);
    EXPECT_GE(G, 0);
    EXPECT_LE(cmap_range_start(4) + c.A, T) << "every range inside the map";
  }
  int32_t G = 8, C = 240, T = 256;
  cmap_partition(8, &G, &C, &T, 0, 256);
  EXPECT_EQ(cmap_range_start(1), 8);
  EXPECT_EQ(cmap_range_start(2), 32);
  EXPECT_EQ(cmap_range_start(3), 40);
  // Six more greys come from the diagonal of the cube of side 6.
  EXPECT_EQ(cmap_grey_cells(), 8 + 6);
  std::vector<int32_t> grey;
  for (int i = 32; i < 40; ++i) {
    int32_t r, g, b;
    cmap_cell_rgb(i, &r, &g, &b);
    EXPECT_EQ(r, g);
    grey.push_back(r);
  }
  // Step i of the ramp is i * 255 / 7 rounded down: step 3 is 109.28, so 109.
  EXPECT_EQ(grey, (std::vector<int32_t>{0, 36, 72, 109, 145, 182, 218, 255}));
  int32_t r, g, b;
  cmap_cell_rgb(2, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0) << "reserved cells take the default colours";
  cmap_cell_rgb(255, &r, &g, &b);
  EXPECT_EQ(r + g + b, 3 * 255) << "the cube's last cell is white";
  cmap_cell_rgb(256, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
}

TEST(ColorMap, OnDemandCells) {
  int32_t G = 8, C = 240, T = 256;
  cmap_partition(8, &G, &C, &T, 0, 256);
  EXPECT_EQ(cmap_set_cell(31, 1, 2, 3), 1);
  EXPECT_EQ(cmap_set_cell(32, 1, 2, 3), -1) << "a grey cell";
  EXPECT_EQ(cmap_alloc_cell(10, 20, 30), 8);
  int32_t cells[30], reds[30] = {}, greens[30] = {}, blues[30] = {};
  // Cell 31 was claimed by cmap_set_cell() and cell 8 by the allocation above, so a request for 30
  // is met only in part.
  EXPECT_EQ(cmap_alloc_cells(30, cells, reds, greens, blues), 22) << "cells 9 to 30 were free";
  EXPECT_EQ(cmap_alloc_cell(1, 1, 1), -1);
  cmap_release_all();
  EXPECT_EQ(cmap_alloc_cell(1, 1, 1), 8);
}

TEST(ColorMap, HsvAndDistances) {
  float h, s, v;
  rgb_to_hsv(255, 0, 0, &h, &s, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(v, 1);
  rgb_to_hsv(128, 128, 128, &h, &s, &v);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(s, 0);
  rgb_to_hsv(0, 0, 255, &h, &s, &v);
  EXPECT_FLOAT_EQ(h, 240.0f / 360);

  MatchColor grey1 = match_color(128, 128, 128), grey2 = match_color(128, 128, 128);
  EXPECT_EQ(match_distance(0, grey1, grey2), 0) << "both hues undefined";
  MatchColor odd = grey2;
  odd.h = 0.25f;  // the same value and saturation, one hue defined
  EXPECT_EQ(match_distance(0, grey1, odd), 1);
  MatchColor red = match_color(255, 0, 0), blue = match_color(0, 0, 255);
  // Hue runs from 0 to 1 in a circle, so the distance goes the shorter way round: 1 - 2/3 = 1/3,
  // not 2/3.
  EXPECT_NEAR(match_distance(0, red, blue), 2 * 2 * (1.0 / 3), 1e-6) << "hues 0 and 2/3: d = 1/3, doubled";
  EXPECT_NEAR(match_distance(3, red, blue), 120, 1e-4);
  EXPECT_EQ(match_distance(2, red, blue), 2 * 255.0 * 255);
  EXPECT_NEAR(match_distance(1, red, blue), 1.0 / 9, 1e-6);
}

TEST(ColorMap, NearestAndCloseCells) {
  int32_t G = 8, C = 240, T = 256;
  cmap_partition(8, &G, &C, &T, 0, 256);
  set_match_space(2);
  double d = -1;
  EXPECT_EQ(nearest_color(255, 255, 255, &d), 255) << "the cube wins a tie with the grey ramp's white";
  EXPECT_EQ(d, 0);
  int32_t cell = cmap_alloc_cell(10, 200, 30);
  EXPECT_EQ(nearest_color(10, 200, 30, &d), cell);
  EXPECT_EQ(close_color(10, 200, 30, &d), cell);
  EXPECT_EQ(nearest_color(36, 36, 36, &d), 33) << "the grey ramp's second cell";
  set_match_space(7);
  // No distance is negative, so -5 shows that an unsupported match space leaves the output
  // untouched.
  d = -5;
  EXPECT_EQ(nearest_color(1, 1, 1, &d), 1);
  EXPECT_EQ(close_color(1, 1, 1, &d), 0);
  EXPECT_EQ(d, -5);
  // The match space outlives the test, so 0 is put back for whatever runs next.
  set_match_space(0);
}

TEST(ColorMap, SmallHelpers) {
  EXPECT_EQ(cube_side(26), 2);
  EXPECT_EQ(cube_side(27), 3);
  EXPECT_EQ(cube_side(216), 6);
  EXPECT_EQ(log2_floor(256), 8);
  EXPECT_EQ(log2_floor(1), 0);
  int16_t r, g, b;
  cmap_cmyk_to_rgb(0, 0, 0, 16000, &r, &g, &b);
  // Half black leaves 255 * 0.5 = 127.5, which is cut to 127.
  EXPECT_EQ(r, 127);
  double c, m, y;
  rgb_to_cmy(1, 0.25, 0, &c, &m, &y);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(m, 0.75);
  EXPECT_EQ(y, 1);
}

}  // namespace
