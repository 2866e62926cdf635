// The row buffer's choice of a cell's value, and the values the grid writer stores.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "gridsys/celwrt.h"
#include "gridsys/weight.h"
#include "tovran/celbuf.h"

namespace {

using Rows = std::vector<std::string>;

struct Add {
  double value;
  float length;
};

// A row of one cell receives the additions in order; the cell's winner.
double winner(const std::vector<Add>& adds) {
  const double cell[2] = {10.0, 10.0};
  int32_t st = 0;
  celini_(1, cell, st);
  EXPECT_EQ(st, 0);
  celrst();
  for (const Add& a : adds) {
    celadd_(1, a.length, a.value, st);
    EXPECT_EQ(st, 0);
  }
  double v = 0;
  celwin(celrow.cells[0], v);
  return v;
}

struct WinCase {
  const char* name;
  std::vector<Add> adds;
  double expected;
};

TEST(TovranCell, WinnerByLengthThenOrder) {
  // Without a weight table every weight is 0.
  for (const WinCase& c : {
           WinCase{"one value", {{7, 0.5f}}, 7},
           WinCase{"longer total wins", {{1, 0.5f}, {2, 0.4f}, {2, 0.3f}}, 2},
           WinCase{"equal lengths: the first value", {{1, 0.5f}, {2, 0.5f}}, 1},
           WinCase{"A, B, C equal: A", {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}}, 1},
           WinCase{"A shorter: C, added last, over B", {{1, 0.25f}, {2, 0.5f}, {3, 0.5f}}, 3},
           WinCase{"lengths of one value add up", {{1, 0.75f}, {2, 0.5f}, {2, 0.5f}}, 2},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winner(c.adds), c.expected);
  }
}

// Lengths are in cell units, so the tolerance (1e-6 of a cell) is the same for every cell size.
TEST(TovranCell, LengthsAtTheToleranceAreIgnored) {
  int32_t st = 0;
  for (const auto& size : {std::pair{10.0, 20.0}, std::pair{1000.0, 1000.0}, std::pair{0.001, 0.002}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    const double cell[2] = {size.first, size.second};
    celini_(3, cell, st);
    celrst();
    const float tol = 1e-6f;
    celadd_(1, tol, 5.0, st);
    celadd_(2, tol * 2.0f, 6.0, st);
    celadd_(0, 1.0f, 7.0, st);  // outside the row
    celadd_(4, 1.0f, 7.0, st);
    EXPECT_EQ(celrow.cells[0].length, 0.0f);
    EXPECT_EQ(celrow.cells[1].value, 6.0);
    EXPECT_EQ(celrow.cells[2].length, 0.0f);
    EXPECT_EQ(celrow.touched, std::vector<int32_t>{1});
  }
  // A reset empties the row again.
  celadd_(3, 1.0f, 8.0, st);
  celadd_(3, 1.0f, 9.0, st);
  celrst();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(celrow.cells[i].length, 0.0f);
    EXPECT_EQ(celrow.cells[i].next, 0);
  }
  EXPECT_TRUE(celrow.touched.empty());
}

// A weight table ranks values: the heavier wins even with a shorter length; a negative weight
// ranks below values the table does not hold.
TEST(TovranCell, WeightsBeforeLengths) {
  tovtest::TempDir dir;
  tovtest::build(dir.path, R"(
table weights
  item CODE    4   5  B  0
  item WEIGHT  8  18  F  5
  rows
    2  5
    3  -1
end
)");
  int32_t st = 0;
  WHTOPN(Fstr(dir.path + "/ws/weights"), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(winner({{1, 0.75f}, {2, 0.25f}}), 2);
  EXPECT_EQ(winner({{3, 0.75f}, {1, 0.25f}}), 1);
  EXPECT_EQ(winner({{3, 0.75f}}), 3);
  WHTCLS();
}

// A grid of one row: what the writer stores for each kind of value and background.
Rows write_row(const tovtest::TempDir& dir, const char* name, int32_t type, int32_t background,
               const std::vector<double>& values) {
  const double cell[2] = {1.0, 1.0};
  const double origin[2] = {0.0, 0.0};
  const int32_t ncols = static_cast<int32_t>(values.size());
  int32_t st = 0;
  celask(false);
  celcre_(Fstr(dir.path + "/ws/" + name), type, cell, origin, 1, ncols, background, 0, st);
  EXPECT_EQ(st, 0);
  celini_(ncols, cell, st);
  celrst();
  for (int32_t i = 0; i < ncols; ++i)
    if (values[static_cast<size_t>(i)] == 1e300) continue;  // no line reaches the cell
    else celadd_(i + 1, 1.0f, values[static_cast<size_t>(i)], st);
  celflu_(1);
  EXPECT_FALSE(celgrd.failed);
  EXPECT_EQ(celgrd.handle, 0);  // completed after its bottom row
  return tovtest::grid_rows(dir.path, name);
}

TEST(TovranCell, StoredValues) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  const double none = 1e300;
  // Integers truncate toward zero; -9999 from the data is a value like any other.
  EXPECT_EQ(write_row(dir, "a", 1, 1, {-2.7, 2.7, -9999, none}), Rows{"-2 2 -9999 *"});
  EXPECT_EQ(write_row(dir, "b", 1, 0, {-9999, none}), Rows{"-9999 0"});
  // Floats are rounded to single precision.
  EXPECT_EQ(write_row(dir, "c", 2, 1, {0.1, -9999, -9.999e13, none}), Rows{"0.1 -9999 -9.999e+13 *"});
  EXPECT_EQ(write_row(dir, "d", 2, 0, {none, 2.5}), Rows{"0 2.5"});
}

// A grid closed before its bottom row is discarded: nothing of it is left.
TEST(TovranCell, UnfinishedGridIsDiscarded) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  const double cell[2] = {1.0, 1.0};
  const double origin[2] = {0.0, 0.0};
  int32_t st = 0;
  celask(false);
  celcre_(Fstr(dir.path + "/ws/new"), 1, cell, origin, 2, 1, 1, 0, st);
  ASSERT_EQ(st, 0);
  celini_(1, cell, st);
  celrst();
  celflu_(2);  // the top row only
  celcls();
  EXPECT_EQ(celgrd.handle, 0);
  EXPECT_TRUE(dir.list("ws").empty());
}

}  // namespace
