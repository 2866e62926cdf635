// Reading grids of several tiles through windows: runs of cells across tile edges, windows
// that reach past the grid or resample it, and rows read out of order so that tile rows
// leave the cache and come back.
#include <cmath>
#include <vector>

#include "testgrid.h"

namespace {

using gridtest::GridDir;
using gridtest::write_grid;

constexpr int32_t kRows = 600, kCols = 700;  // three tiles of 256 each way

// Cell (r, c) from the top holds 1000 r + c; every 37th cell is NODATA.
int32_t value_at(int32_t r, int32_t c) { return (r * kCols + c) % 37 == 0 ? kGridEmptyInt : 1000 * r + c; }
float fvalue_at(int32_t r, int32_t c) {
  const int32_t k = (r * kCols + c) % 41;
  return k == 0 ? kGridEmptyFloat : (k == 1 ? NAN : 0.25f * static_cast<float>(r - c));
}

class MogridioTiles : public GridDir {
 protected:
  void SetUp() override {
    GridDir::SetUp();
    std::vector<std::vector<int32_t>> rows(kRows, std::vector<int32_t>(kCols));
    std::vector<std::vector<float>> frows(kRows, std::vector<float>(kCols));
    for (int32_t r = 0; r < kRows; ++r)
      for (int32_t c = 0; c < kCols; ++c) rows[r][c] = value_at(r, c), frows[r][c] = fvalue_at(r, c);
    ASSERT_EQ(write_grid(at("g"), kGridInteger, box_, 10, 10, rows), 0);
    ASSERT_EQ(write_grid(at("f"), kGridFloat, box_, 10, 10, frows), 0);
    int32_t type;
    double gbox[4], cell[2];
    h_ = CellLyrOpen(at("g").c_str(), "VALUE", 1, 1, &type, gbox, cell);
    f_ = CellLyrOpen(at("f").c_str(), "VALUE", 1, 1, &type, gbox, cell);
    ASSERT_GT(h_, 0);
    ASSERT_GT(f_, 0);
  }
  void TearDown() override {
    CellLyrClose(h_);
    CellLyrClose(f_);
    GridDir::TearDown();
  }
  // The grid cell under the centre of window cell (row, col), -1 when outside.
  static int32_t grid_col(const double* used, double w, int32_t col) {
    const double g = std::floor((used[0] + (col + 0.5) * w - 0.0) / 10.0);
    return g >= 0 && g < kCols ? static_cast<int32_t>(g) : -1;
  }
  static int32_t grid_row(const double* used, double h, int32_t row) {
    const double g = std::floor((6000.0 - (used[3] - (row + 0.5) * h)) / 10.0);
    return g >= 0 && g < kRows ? static_cast<int32_t>(g) : -1;
  }
  const double box_[4] = {0, 0, 10.0 * kCols, 10.0 * kRows};
  int32_t h_ = -1, f_ = -1;
};

TEST_F(MogridioTiles, WindowsAcrossTileEdges) {
  const struct {
    const char* what;
    double window[4];
    double cell[2];
  } cases[] = {
      {"the grid itself", {0, 0, 7000, 6000}, {10, 10}},
      {"shifted by part of a cell, past every edge", {-33, -47, 7021, 6013}, {10, 10}},
      {"inside one tile", {300, 3700, 2400, 5500}, {10, 10}},
      {"coarser cells", {0, 0, 7000, 6000}, {30, 20}},
      {"finer cells", {2500, 2500, 2600, 2600}, {2.5, 5}},
      {"off the grid to the left", {-500, 0, -100, 6000}, {10, 10}},
  };
  // Rows top down, bottom up and jumping between tile rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double used[4];
    ASSERT_EQ(WindowSet(c.window, c.cell, used), 0);
    const int32_t R = WindowRows(), C = WindowCols();
    std::vector<int32_t> order;
    for (int32_t r = 0; r < R; ++r) order.push_back(r);
    for (int32_t r = R - 1; r >= 0; r -= 3) order.push_back(r);
    for (int32_t r = 0; r < R; r += 97) order.push_back(r), order.push_back(R - 1 - r);
    std::vector<int32_t> row(static_cast<size_t>(C));
    std::vector<float> frow(static_cast<size_t>(C));
    for (int32_t r : order) {
      ASSERT_EQ(GetWindowRow(h_, r, row.data()), 0);
      ASSERT_EQ(GetWindowRow(f_, r, frow.data()), 0);
      const int32_t gr = grid_row(used, c.cell[1], r);
      for (int32_t k = 0; k < C; ++k) {
        const int32_t gc = grid_col(used, c.cell[0], k);
        const bool in = gr >= 0 && gc >= 0;
        const int32_t want = in && value_at(gr, gc) != kGridEmptyInt ? value_at(gr, gc) : kGridNodataInt;
        ASSERT_EQ(row[static_cast<size_t>(k)], want) << "row " << r << " column " << k;
        const float fv = in ? fvalue_at(gr, gc) : MISSINGFLOAT;
        const float fwant = fv == kGridEmptyFloat || std::isnan(fv) ? MISSINGFLOAT : fv;
        ASSERT_EQ(frow[static_cast<size_t>(k)], fwant) << "row " << r << " column " << k;
      }
    }
  }
}

}  // namespace
