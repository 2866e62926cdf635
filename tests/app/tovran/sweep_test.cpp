// The clipping of a segment to a cell, the segment order, and the sweep against a plain
// reference sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "mobase/scr.h"
#include "gridsys/celwrt.h"
#include "tovran/celbuf.h"
#include "tovran/tovswp.h"
#include "tovran/tovwrk.h"

namespace {

using Rows = std::vector<std::string>;

// The lengths that TOVCEL adds to the cells of a row of `ncols` cells, over the segment's
// column range as the sweep takes it.
std::vector<float> measure(double x1, double y1, double x2, double y2, int32_t row, int32_t ncols) {
  const double cell[2] = {1.0, 1.0};
  int32_t st = 0;
  celini_(ncols, cell, st);
  celrst();
  const double up[2] = {x1, y1}, lo[2] = {x2, y2};
  const int32_t first = std::max(1, static_cast<int32_t>(std::min(x1, x2)));
  const int32_t last = std::min(ncols, static_cast<int32_t>(std::max(x1, x2)));
  for (int32_t c = first; c <= last; ++c) {
    TOVCEL(up, lo, static_cast<double>(c), static_cast<double>(row), 1.0, st);
    EXPECT_EQ(st, 0);
  }
  std::vector<float> out;
  for (int32_t c = 0; c < ncols; ++c) out.push_back(celrow.cells[c].length);
  return out;
}

struct CelCase {
  const char* name;
  double x1, y1, x2, y2;  // upper end first
  int32_t row;
  std::vector<float> lengths;  // columns 1 .. 4
};

TEST(TovranSweep, ClippingToCells) {
  const float r2 = std::sqrt(2.0f);
  for (const CelCase& c : {
           CelCase{"horizontal inside row 3", 1.5f, 3.5f, 3.5f, 3.5f, 3, {0.5f, 1, 0.5f, 0}},
           CelCase{"horizontal on the lower edge of row 3", 1.5f, 3, 3.5f, 3, 3, {0.5f, 1, 0.5f, 0}},
           CelCase{"... and not in row 2, on its upper edge", 1.5f, 3, 3.5f, 3, 2, {0, 0, 0, 0}},
           CelCase{"vertical on a column boundary: the column to the right", 3, 4, 3, 3, 3, {0, 0, 1, 0}},
           CelCase{"... nothing in row 4 above it", 3, 4, 3, 3, 4, {0, 0, 0, 0}},
           CelCase{"diagonal through a cell", 1, 2, 2, 1, 1, {r2, 0, 0, 0}},
           CelCase{"... touching corners only in row 2", 1, 2, 2, 1, 2, {0, 0, 0, 0}},
           CelCase{"crossing the left edge", -1.5f, 2.5f, 2.5f, 2.5f, 2, {1, 0.5f, 0, 0}},
           CelCase{"steep through three rows", 2.2f, 4.5f, 2.6f, 1.5f, 3, {0, std::sqrt(1.0f + 0.0177777f), 0, 0}},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<float> got = measure(c.x1, c.y1, c.x2, c.y2, c.row, 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.lengths[i], 1e-5f) << "column " << i + 1;
  }
}

int32_t word(float f) {
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// The order from the top down, then from the left: of MESKIL's single-precision records
// (TOVCMP) and of TOVRAN's double-precision ones (TOVCMD), whose coordinates single precision
// could not tell apart.
TEST(TovranSweep, SegmentOrderFromTheTopDown) {
  auto rec = [](float x, float y) { return std::vector<int32_t>{word(x), word(y), 0, 0, 0}; };
  EXPECT_EQ(TOVCMP(rec(5, 9).data(), rec(1, 3).data()), -1);  // higher first
  EXPECT_EQ(TOVCMP(rec(1, 3).data(), rec(5, 9).data()), 1);
  EXPECT_EQ(TOVCMP(rec(1, 3).data(), rec(2, 3).data()), -1);  // then left first
  EXPECT_EQ(TOVCMP(rec(2, 3).data(), rec(1, 3).data()), 1);
  EXPECT_EQ(TOVCMP(rec(2, 3).data(), rec(2, 3).data()), 0);
  auto drec = [](double x, double y) {
    TovSegment s{x, y, 0, 0, 0, 0};
    std::vector<int32_t> w(kTovWords);
    std::memcpy(w.data(), &s, sizeof s);
    return w;
  };
  const double y = 3000.0, apart = std::nextafter(3000.0, 4000.0);
  EXPECT_EQ(TOVCMD(drec(5, apart).data(), drec(1, y).data()), -1);
  EXPECT_EQ(TOVCMD(drec(1, y).data(), drec(5, apart).data()), 1);
  EXPECT_EQ(TOVCMD(drec(1, y).data(), drec(std::nextafter(1.0, 2.0), y).data()), -1);
  EXPECT_EQ(TOVCMD(drec(2, y).data(), drec(2, y).data()), 0);
}

// The plain sweep, as simply as it can be written: every active segment is measured in every
// column of its whole column range in every row from the top of the sorted file down, rows
// above the grid included. Gives the expected grid, top row first.
Rows reference_sweep(std::vector<TovSegment> segs, int32_t nrows, int32_t ncols) {
  std::stable_sort(segs.begin(), segs.end(), [](const TovSegment& a, const TovSegment& b) {
    return a.uy > b.uy || (a.uy == b.uy && a.ux < b.ux);
  });
  const double cell[2] = {1.0, 1.0};
  int32_t st = 0;
  celini_(ncols, cell, st);
  std::vector<int> slot_of(4993, -1);  // slot -> segment index
  size_t next = 0;
  int64_t r = nrows;
  if (!segs.empty()) r = std::max<int64_t>(nrows, static_cast<int64_t>(std::trunc(segs[0].uy)));
  Rows rows;
  for (; r >= 1; --r) {
    celrst();
    while (next < segs.size() && segs[next].uy >= r) {
      int s = 1;
      while (slot_of[s] >= 0) ++s;
      slot_of[s] = static_cast<int>(next++);
    }
    for (int s = 1; s <= 4992; ++s) {
      if (slot_of[s] < 0) continue;
      const TovSegment& g = segs[slot_of[s]];
      int32_t first = static_cast<int32_t>(std::min(g.ux, g.lx)), last = static_cast<int32_t>(std::max(g.ux, g.lx));
      first = std::max(first, 1);
      last = std::min(last, ncols);
      const double up[2] = {g.ux, g.uy}, lo[2] = {g.lx, g.ly};
      for (int32_t c = first; c <= last; ++c)
        TOVCEL(up, lo, static_cast<double>(c), static_cast<double>(r), static_cast<double>(g.value), st);
      if (g.ly > r) slot_of[s] = -1;
    }
    if (r > nrows) continue;
    std::string line;
    for (int32_t c = 0; c < ncols; ++c) {
      double v = 0;
      if (celrow.cells[c].length == 0.0f) {
        line += line.empty() ? "*" : " *";
        continue;
      }
      celwin(celrow.cells[c], v);
      line += (line.empty() ? "" : " ") + zemfix::num(v);
    }
    rows.push_back(line);
  }
  return rows;
}

// TOVSWP on the segments (sorted as TOVSRT sorts them) into a new grid, read back.
Rows sweep(const tovtest::TempDir& dir, const std::string& name, std::vector<TovSegment> segs, int32_t nrows,
           int32_t ncols, int32_t& status) {
  std::stable_sort(segs.begin(), segs.end(), [](const TovSegment& a, const TovSegment& b) {
    return TOVCMD(reinterpret_cast<const int32_t*>(&a), reinterpret_cast<const int32_t*>(&b)) < 0;
  });
  int32_t unit = 0, st = 0;
  SCRGET(unit, st);
  EXPECT_EQ(st, 0);
  for (const TovSegment& s : segs) BWRITE(unit, kTovWords, reinterpret_cast<const int32_t*>(&s), st);
  BREWND(unit);
  const double cell[2] = {1.0, 1.0};
  const double origin[2] = {0.0, 0.0};
  celask(false);
  celcre_(Fstr(dir.path + "/ws/" + name), 1, cell, origin, nrows, ncols, 1, 0, st);
  EXPECT_EQ(st, 0);
  TOVSWP(unit, 1, nrows, ncols, cell, status);
  SCRGIV(unit);
  if (status != 0) {
    celcls();
    return {};
  }
  return tovtest::grid_rows(dir.path, name);
}

TEST(TovranSweep, EmptyFileGivesTheBackground) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  int32_t st = 0;
  EXPECT_EQ(sweep(dir, "g", {}, 2, 3, st), (Rows{"* * *", "* * *"}));
  EXPECT_EQ(st, 0);
}

// Random segments with few values (so that cells have several candidates and ties), end points
// often on cell boundaries, some reaching far above, below and beside the grid: the sweep and
// the plain reference agree in every cell.
TEST(TovranSweep, AgreesWithThePlainSweep) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  std::mt19937 gen(20240521);
  const int32_t nrows = 13, ncols = 17;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::uniform_real_distribution<float> xs(-3.0f, ncols + 4.0f), ys(-3.0f, nrows + 4.0f);
    std::uniform_int_distribution<int> pick(0, 9), value(1, 4);
    auto coord = [&](std::uniform_real_distribution<float>& d) {
      float v = d(gen);
      switch (pick(gen)) {
        case 0: return std::round(v);                 // on a boundary
        case 1: return std::round(v * 2.0f) / 2.0f;  // a cell centre line
        case 2: return v * 40.0f;                     // far away
        default: return v;
      }
    };
    std::vector<TovSegment> segs;
    int n = 1 + round * 5;
    for (int i = 0; i < n; ++i) {
      float x1 = coord(xs), y1 = coord(ys), x2 = pick(gen) == 0 ? x1 : coord(xs), y2 = pick(gen) == 0 ? y1 : coord(ys);
      if (x1 == x2 && y1 == y2) continue;
      if (y1 > y2 || (y1 == y2 && x1 < x2)) segs.push_back({x1, y1, x2, y2, value(gen)});
      else segs.push_back({x2, y2, x1, y1, value(gen)});
    }
    Rows expected = reference_sweep(segs, nrows, ncols);
    int32_t st = 0;
    Rows got = sweep(dir, "g" + std::to_string(round), segs, nrows, ncols, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, expected);
  }
}

// The number of strips of the sweeps in a scope.
struct Strips {
  explicit Strips(int32_t n) { tovswp_strips(n); }
  ~Strips() { tovswp_strips(0); }
};

// Random segments with few values, end points often on cell boundaries, some far outside the
// grid, over a grid tall enough that its rows pass through the sweep's rings several times:
// for any number of strips of columns (one to one per column), each measured on its own
// thread, the grid is the plain reference's in every cell.
TEST(TovranSweep, StripsGiveTheSameGrid) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  std::mt19937 gen(4711);
  const int32_t nrows = 300, ncols = 23;
  std::uniform_real_distribution<float> xs(-3.0f, ncols + 4.0f), ys(-3.0f, nrows + 4.0f), step(-6.0f, 6.0f);
  std::uniform_int_distribution<int> pick(0, 9), value(1, 3);
  auto snap = [&](float v) {
    switch (pick(gen)) {
      case 0: return std::round(v);
      case 1: return std::round(v * 2.0f) / 2.0f;
      default: return v;
    }
  };
  std::vector<TovSegment> segs;
  for (int i = 0; i < 1500; ++i) {
    const float x1 = snap(xs(gen)), y1 = snap(ys(gen));
    // Mostly short segments, some long ones across many rows and every column.
    const float x2 = pick(gen) == 0 ? snap(xs(gen)) : snap(x1 + step(gen));
    float y2 = pick(gen) == 0 ? snap(ys(gen)) : snap(y1 + step(gen));
    if (pick(gen) == 0) y2 = y1;
    if (x1 == x2 && y1 == y2) continue;
    if (y1 > y2 || (y1 == y2 && x1 < x2)) segs.push_back({x1, y1, x2, y2, value(gen)});
    else segs.push_back({x2, y2, x1, y1, value(gen)});
  }
  const Rows expected = reference_sweep(segs, nrows, ncols);
  for (int32_t n : {1, 2, 3, 5, 23}) {
    SCOPED_TRACE("strips " + std::to_string(n));
    Strips strips(n);
    int32_t st = 0;
    EXPECT_EQ(sweep(dir, "s" + std::to_string(n), segs, nrows, ncols, st), expected);
    EXPECT_EQ(st, 0);
  }
  Strips strips(4);
  int32_t st = 0;
  EXPECT_EQ(sweep(dir, "empty", {}, 40, 9, st), Rows(40, "* * * * * * * * *"));
  EXPECT_EQ(st, 0);
}

// 4992 segments can be active in one row; the 4993rd stops the sweep and no grid is left,
// also when the columns are measured in strips on threads of their own.
TEST(TovranSweep, ActiveTableLimit) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  for (int n : {4992, 4993}) {
    for (int32_t nstrips : {1, 3}) {
      SCOPED_TRACE("strips " + std::to_string(nstrips));
      Strips strips(nstrips);
      std::vector<TovSegment> segs(static_cast<size_t>(n), TovSegment{1.5f, 1.5f, 2.5f, 1.5f, 7});
      int32_t st = 0;
      const std::string name = "g" + std::to_string(n) + "s" + std::to_string(nstrips);
      Rows got = sweep(dir, name, segs, 1, 3, st);
      if (n == 4992) {
        EXPECT_EQ(st, 0);
        EXPECT_EQ(got, Rows{"7 7 *"});
      } else {
        EXPECT_EQ(st, -3);
        EXPECT_FALSE(tovtest::exists(dir / ("ws/" + name)));
      }
    }
  }
}

// Rows wider than one batch of pieces: long, nearly horizontal segments with few values, many
// crossing in every row, so that the pieces of a row are measured and added in several
// batches; the sweep and the plain reference still agree in every cell.
TEST(TovranSweep, RowsOfManyPieces) {
  tovtest::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ws").c_str(), 0700), 0);
  std::mt19937 gen(77);
  const int32_t nrows = 6, ncols = 700;
  std::uniform_real_distribution<float> xs(-5.0f, ncols + 6.0f), ys(0.5f, nrows + 1.5f), rise(-1.5f, 1.5f);
  std::uniform_int_distribution<int> value(1, 3);
  std::vector<TovSegment> segs;
  for (int i = 0; i < 60; ++i) {
    const float x1 = xs(gen), x2 = xs(gen), y1 = ys(gen), y2 = y1 + rise(gen);
    if (x1 == x2 && y1 == y2) continue;
    if (y1 > y2 || (y1 == y2 && x1 < x2)) segs.push_back({x1, y1, x2, y2, value(gen)});
    else segs.push_back({x2, y2, x1, y1, value(gen)});
  }
  Rows expected = reference_sweep(segs, nrows, ncols);
  for (int32_t nstrips : {1, 4}) {
    SCOPED_TRACE("strips " + std::to_string(nstrips));
    Strips strips(nstrips);
    int32_t st = 0;
    Rows got = sweep(dir, "wide" + std::to_string(nstrips), segs, nrows, ncols, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
