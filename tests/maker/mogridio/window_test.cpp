// Reading through windows: resampling by cell centre, NODATA outside the grid, re-reading
// rows, several layers under one window.
#include <cmath>

#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::read_window;
using gridtest::write_grid;

// Reads a small grid back through windows of other extents and cell sizes. The fixture writes the
// grid and keeps it open as h_; a test then calls WindowSet and fetches rows with GetWindowRow, or
// all of them with read_window, which takes its dimensions from WindowRows and WindowCols and so
// needs the window set first. The window is shared by the open layers rather than held by one, and
// it outlives a refused WindowSet. N marks expected cells that lie outside the grid.
constexpr int32_t N = kGridNodataInt;

// A 4 x 4 integer grid over (0, 0)-(40, 40), cells of 10; cell (r, c) from the top holds
// 10 r + c + 1.
class MogridioWindow : public GridDir {
 protected:
  void SetUp() override {
    GridDir::SetUp();
    std::vector<std::vector<int32_t>> rows(4, std::vector<int32_t>(4));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) rows[r][c] = 10 * r + c + 1;
    const double box[4] = {0, 0, 40, 40};
    ASSERT_EQ(write_grid(at("g"), kGridInteger, box, 10, 10, rows), 0);
    int32_t type;
    double gbox[4], cell[2];
    // The layer name is in lower case here and in capitals in other tests; both must open the
    // value layer.
    h_ = CellLyrOpen(at("g").c_str(), "value", 1, 1, &type, gbox, cell);
    ASSERT_GT(h_, 0);
  }
  void TearDown() override {
    CellLyrClose(h_);
    GridDir::TearDown();
  }
  int32_t h_ = -1;
};

struct WindowCase {
  const char* what;
  double window[4];
  double cell[2];
  // The box WindowSet hands back, a whole number of cells counted from the upper-left corner of
  // the requested one.
  double used[4];
  std::vector<std::vector<int32_t>> cells;
};

TEST_F(MogridioWindow, CellsTakeTheGridCellUnderTheirCentre) {
  // A centre on a cell edge takes the cell to the right and below: with cells of 20 the first
  // centre is (10, 30), which gives column 1, row 1 and the value 12. Counts are rounded but never
  // below one: 38 / 10 gives 4 columns, while the sliver's 1 / 10 still gives one cell, from (12,
  // 13) to (22, 3), whose centre (17, 8) lies in row 3, column 1, value 32.
  const WindowCase cases[] = {
      {"the grid itself", {0, 0, 40, 40}, {10, 10}, {0, 0, 40, 40},
       {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}}},
      {"larger than the grid", {-10, -10, 50, 40}, {10, 10}, {-10, -10, 50, 40},
       {{N, 1, 2, 3, 4, N},
        {N, 11, 12, 13, 14, N},
        {N, 21, 22, 23, 24, N},
        {N, 31, 32, 33, 34, N},
        {N, N, N, N, N, N}}},
      {"coarser cells", {0, 0, 40, 40}, {20, 20}, {0, 0, 40, 40}, {{12, 14}, {32, 34}}},
      {"coarse rectangular cells", {0, 0, 40, 40}, {40, 20}, {0, 0, 40, 40}, {{13}, {33}}},
      {"finer cells", {0, 20, 20, 40}, {5, 5}, {0, 20, 20, 40},
       {{1, 1, 2, 2}, {1, 1, 2, 2}, {11, 11, 12, 12}, {11, 11, 12, 12}}},
      {"off the grid", {100, 100, 120, 110}, {10, 10}, {100, 100, 120, 110}, {{N, N}}},
      {"counts rounded, upper-left corner kept", {0, 3, 38, 40}, {10, 10}, {0, 0, 40, 40},
       {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}}},
      {"a sliver gives one cell", {12, 12, 13, 13}, {10, 10}, {12, 3, 22, 13}, {{32}}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    double used[4];
    ASSERT_EQ(WindowSet(c.window, c.cell, used), 0);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(used[i], c.used[i]);
    EXPECT_EQ(WindowRows(), static_cast<int32_t>(c.cells.size()));
    EXPECT_EQ(WindowCols(), static_cast<int32_t>(c.cells[0].size()));
    EXPECT_EQ(read_window<int32_t>(h_), c.cells);
  }
}

TEST_F(MogridioWindow, RowsCanBeReadAgainAndInAnyOrder) {
  const double win[4] = {0, 0, 40, 40}, cell[2] = {10, 10};
  double used[4];
  ASSERT_EQ(WindowSet(win, cell, used), 0);
  int32_t row[4];
  // The order steps back, repeats row 2 and returns to row 3, so a reader that could only move
  // forward would fail.
  for (int32_t r : {3, 0, 2, 2, 1, 3}) {
    ASSERT_EQ(GetWindowRow(h_, r, row), 0);
    EXPECT_EQ(row[0], 10 * r + 1);
    EXPECT_EQ(row[3], 10 * r + 4);
  }
  // Window rows run from 0 to 3, so 4 and -1 are just outside; the last call uses a handle that
  // was not opened.
  EXPECT_EQ(GetWindowRow(h_, 4, row), -1);
  EXPECT_EQ(GetWindowRow(h_, -1, row), -1);
  EXPECT_EQ(GetWindowRow(h_ + 7, 0, row), -1);
}

TEST_F(MogridioWindow, TheWindowServesEveryOpenLayerAndTheSameArrayMayComeBack) {
  const double box[4] = {20, 20, 40, 40};
  ASSERT_EQ(write_grid<float>(at("f"), kGridFloat, box, 20, 20, {{2.5f}}), 0);
  int32_t type;
  double fbox[4], cell[2];
  int32_t f = CellLyrOpen(at("f").c_str(), "VALUE", 1, 1, &type, fbox, cell);
  ASSERT_GT(f, 0);
  EXPECT_NE(f, h_);
  double win[4];
  ASSERT_EQ(BndCellRead(at("g").c_str(), win), 0);
  const double cs[2] = {10, 10};
  ASSERT_EQ(WindowSet(win, cs, win), 0);  // the window used goes back into the same array
  EXPECT_EQ(win[2], 40);
  // The single cell of f covers (20, 20)-(40, 40), the upper right quarter of the window, so it
  // fills columns 2 and 3 of the top two rows and the rest is missing.
  auto fl = read_window<float>(f);
  std::vector<std::vector<float>> want = {{MISSINGFLOAT, MISSINGFLOAT, 2.5f, 2.5f},
                                          {MISSINGFLOAT, MISSINGFLOAT, 2.5f, 2.5f},
                                          {MISSINGFLOAT, MISSINGFLOAT, MISSINGFLOAT, MISSINGFLOAT},
                                          {MISSINGFLOAT, MISSINGFLOAT, MISSINGFLOAT, MISSINGFLOAT}};
  EXPECT_EQ(fl, want);
  auto in = read_window<int32_t>(h_);
  EXPECT_EQ(in[3][3], 34);
  CellLyrClose(f);
}

TEST_F(MogridioWindow, BadWindowsAreRefusedAndTheOldOneStays) {
  const double good[4] = {0, 0, 40, 40}, cell[2] = {10, 10};
  double used[4];
  ASSERT_EQ(WindowSet(good, cell, used), 0);
  // In turn: no width, top below bottom, a cell size of zero, a negative one, a NaN corner, an
  // infinite cell size, and a column count of 1e300 / 1e-300, which overflows even a double.
  const struct {
    double w[4];
    double c[2];
  } bad[] = {
      {{0, 0, 0, 40}, {10, 10}},   {{0, 40, 40, 0}, {10, 10}},  {{0, 0, 40, 40}, {0, 10}},
      {{0, 0, 40, 40}, {10, -1}},  {{0, 0, NAN, 40}, {10, 10}}, {{0, 0, 40, 40}, {INFINITY, 10}},
      {{0, 0, 1e300, 40}, {1e-300, 10}},
  };
  for (const auto& b : bad) EXPECT_EQ(WindowSet(b.w, b.c, used), -1);
  EXPECT_EQ(WindowRows(), 4);
  EXPECT_EQ(WindowCols(), 4);
}

TEST_F(MogridioWindow, OpeningRefusesOtherLayersAndModes) {
  int32_t type;
  double box[4], cell[2];
  // A layer other than VALUE or a third argument of 2 gives -1, while a grid that does not exist
  // gives -2, so callers can tell the two apart.
  EXPECT_EQ(CellLyrOpen(at("g").c_str(), "COUNT", 1, 1, &type, box, cell), -1);
  EXPECT_EQ(CellLyrOpen(at("g").c_str(), "VALUE", 2, 1, &type, box, cell), -1);
  EXPECT_EQ(CellLyrOpen(at("nothere").c_str(), "VALUE", 1, 1, &type, box, cell), -2);
  EXPECT_EQ(BndCellRead(at("nothere").c_str(), box), -2);
}

TEST(MogridioNames, ParseGivesTheGridAndTheValueLayer) {
  char layer[16], spec[16];
  ASSERT_EQ(ParseEvalueExp("roads   ", layer, sizeof layer, spec, sizeof spec), 0);
  EXPECT_STREQ(layer, "roads");
  EXPECT_STREQ(spec, "VALUE");
  EXPECT_EQ(ParseEvalueExp("    ", layer, sizeof layer, spec, sizeof spec), -1);
  // The name has 18 characters and cannot fit 16 bytes; below, VALUE needs 6 bytes with its
  // terminating zero and gets 5. Both are refused rather than cut short.
  EXPECT_EQ(ParseEvalueExp("a_much_longer_name", layer, sizeof layer, spec, sizeof spec), -1);
  EXPECT_EQ(ParseEvalueExp("abc", layer, sizeof layer, spec, 5), -1);
}

}  // namespace
