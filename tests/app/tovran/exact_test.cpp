// TOVRAN against an exact reference of its own rule: 3,000 random lines with integer end
// points (so that many of them pass through cell corners), at cells of 1 and of 2.5. The
// reference cuts each line at every cell boundary in exact rational arithmetic and gives each
// piece to the cell of its middle (column c holds c <= x' < c + 1, row r holds r <= y' <
// r + 1: a piece on a row boundary belongs to the row above, one on a column boundary to the
// column right of it); a cell that a line only touches at a corner gets nothing from it. Every
// cell that some line crosses must be burnt, no other; where one value leads clearly, it wins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;

// A rational number p / q with q > 0.
struct Ratio {
  __int128 p, q;
};
bool less(const Ratio& a, const Ratio& b) { return a.p * b.q < b.p * a.q; }
bool equal(const Ratio& a, const Ratio& b) { return a.p * b.q == b.p * a.q; }
// floor of p / q.
int64_t floor_of(__int128 p, __int128 q) {
  __int128 f = p / q;
  if ((p % q != 0) && ((p < 0) != (q < 0))) --f;
  return static_cast<int64_t>(f);
}

struct Line {
  int64_t x1, y1, x2, y2;  // map units
};

// The exact length of each line in each cell (column and row from 1, rows from the bottom) of
// the grid with origin (0, 0) and cells of num / den map units.
std::map<std::pair<int64_t, int64_t>, std::map<int32_t, double>> reference(const std::vector<Line>& lines,
                                                                           int64_t num, int64_t den) {
  std::map<std::pair<int64_t, int64_t>, std::map<int32_t, double>> cells;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& l = lines[k];
    // In units of 1 / den of a map unit the cell is num long and the points are integers.
    const int64_t X1 = l.x1 * den, Y1 = l.y1 * den, X2 = l.x2 * den, Y2 = l.y2 * den;
    const int64_t dx = X2 - X1, dy = Y2 - Y1;
    std::vector<Ratio> ts = {{0, 1}, {1, 1}};
    auto crossings = [&](int64_t a, int64_t d) {
      if (d == 0) return;
      const int64_t lo = std::min(a, a + d), hi = std::max(a, a + d);
      for (int64_t m = floor_of(lo, num); m * num <= hi; ++m) {
        const int64_t b = m * num;
        if (b < lo || b > hi) continue;
        Ratio t{b - a, d};
        if (t.q < 0) t.p = -t.p, t.q = -t.q;
        ts.push_back(t);
      }
    };
    crossings(X1, dx);
    crossings(Y1, dy);
    std::sort(ts.begin(), ts.end(), less);
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy)) / static_cast<double>(num);
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
      if (equal(ts[i], ts[i + 1])) continue;  // a corner or an end: no length
      // The middle of the piece, as a rational of the parameter: (a/b + c/d) / 2.
      const Ratio mid{ts[i].p * ts[i + 1].q + ts[i + 1].p * ts[i].q, 2 * ts[i].q * ts[i + 1].q};
      const int64_t col = floor_of(X1 * mid.q + dx * mid.p, mid.q * num) + 1;
      const int64_t row = floor_of(Y1 * mid.q + dy * mid.p, mid.q * num) + 1;
      const double piece = (static_cast<double>(ts[i + 1].p) / static_cast<double>(ts[i + 1].q) -
                            static_cast<double>(ts[i].p) / static_cast<double>(ts[i].q)) *
                           length;
      cells[{col, row}][static_cast<int32_t>(k + 1)] += piece;
    }
  }
  return cells;
}

TEST(TovranExact, NoCellTouchedOnlyAtACornerAndEveryCrossedCell) {
  const int64_t extent = 400;
  std::mt19937 gen(20250611);
  std::uniform_int_distribution<int64_t> at(20, extent - 20), step(-20, 20);
  std::vector<Line> lines;
  while (lines.size() < 3000) {
    Line l{at(gen), at(gen), 0, 0};
    l.x2 = l.x1 + step(gen);
    l.y2 = l.y1 + step(gen);
    if (l.x2 != l.x1 || l.y2 != l.y1) lines.push_back(l);
  }
  std::ostringstream cov;
  cov << "coverage lines double\n";
  for (size_t k = 0; k < lines.size(); ++k)
    cov << "  arc " << k + 1 << "\n    " << lines[k].x1 << " " << lines[k].y1 << "\n    " << lines[k].x2 << " "
        << lines[k].y2 << "\n";
  cov << "  bnd 0 0 " << extent << " " << extent << "\n  table aat\n    item V 4 5 B 0\n    rows\n";
  for (size_t k = 0; k < lines.size(); ++k) cov << "      " << k + 1 << "\n";
  cov << "  end\nend\n";
  TempDir dir;
  tovtest::build(dir.path, cov.str());

  struct Cell {
    const char* text;
    int64_t num, den;
  };
  for (const Cell& cell : {Cell{"1", 1, 1}, Cell{"2.5", 5, 2}}) {
    SCOPED_TRACE(testing::Message() << "cell " << cell.text);
    auto r = tovtest::zemexec(dir.path, std::string("SETWINDOW 0 0 400 400\nTOVRAN ws/lines V # # # ws/g") +
                                            cell.text + " " + cell.text + "\n");
    ASSERT_EQ(r.code(), 0) << r.out << r.err;
    const zemfix::Grid g = tovtest::read_grid(dir.path, std::string("g") + cell.text);
    const auto exact = reference(lines, cell.num, cell.den);
    const int64_t nrows = static_cast<int64_t>(g.rows.size()), ncols = static_cast<int64_t>(g.rows.at(0).size());
    int64_t corner_only = 0, missed = 0, wrong = 0, burnt = 0;
    for (int64_t r0 = 0; r0 < nrows; ++r0)
      for (int64_t c0 = 0; c0 < ncols; ++c0) {
        const auto& v = g.rows[static_cast<size_t>(r0)][static_cast<size_t>(c0)];
        const auto it = exact.find({c0 + 1, nrows - r0});
        const bool crossed = it != exact.end();
        if (v) ++burnt;
        if (v && !crossed) {
          if (++corner_only <= 5) ADD_FAILURE() << "cell column " << c0 + 1 << " row " << nrows - r0 << " burnt with " << *v;
        } else if (!v && crossed) {
          if (++missed <= 5) ADD_FAILURE() << "cell column " << c0 + 1 << " row " << nrows - r0 << " not burnt";
        } else if (v) {
          // The longest value wins where it leads the next by more than rounding could change.
          double best = -1, second = -1;
          int32_t winner = 0;
          for (const auto& [value, length] : it->second) {
            if (length > best) second = best, best = length, winner = value;
            else if (length > second) second = length;
          }
          if (best - second > 1e-4 && static_cast<int32_t>(*v) != winner)
            if (++wrong <= 5) ADD_FAILURE() << "cell column " << c0 + 1 << " row " << nrows - r0 << ": " << *v
                                            << " instead of " << winner;
        }
      }
    EXPECT_EQ(corner_only, 0);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(burnt, 10000);
  }
}

// The line from (0, 0) to (44, 32) with cells of 1 meets the cell x 11 .. 12, y 7 .. 8
// only at (11, 8): that cell stays empty; the cells it crosses on either side are burnt.
TEST(TovranExact, LineThroughALatticePoint) {
  TempDir dir;
  tovtest::build(dir.path,
                 "coverage one double\n  arc 1\n    0 0\n    44 32\n  bnd 0 0 50 50\n  table aat\n    item V 4 5 B 0\n"
                 "    rows\n      7\n  end\nend\n");
  auto r = tovtest::zemexec(dir.path, "SETWINDOW 0 0 50 50\nTOVRAN ws/one V # # # ws/g 1\n");
  ASSERT_EQ(r.code(), 0) << r.out << r.err;
  const zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  const size_t nrows = g.rows.size();
  auto at = [&](int col, int row) { return g.rows[nrows - 1 - static_cast<size_t>(row)][static_cast<size_t>(col)]; };
  EXPECT_FALSE(at(11, 7)) << "the cell x 11 .. 12, y 7 .. 8";
  EXPECT_FALSE(at(10, 8)) << "the cell x 10 .. 11, y 8 .. 9";
  EXPECT_TRUE(at(10, 7));
  EXPECT_TRUE(at(11, 8));
}

}  // namespace
