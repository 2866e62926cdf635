// MESKIL against an exact-area oracle: every cell's value must be the value of the polygon
// with the largest exact share of the cell (the outside, NODATA, included). The fixtures have
// boundaries through cell corners and vertices on the cell lattice, and a mosaic of 400
// jittered polygons; they are built so that no cell holds two equal largest shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "mosaic.h"

namespace {

using mestest::Poly;
using tovtest::TempDir;

constexpr int32_t kOutside = -1;

// The polygons of the lattice example: a 40 x 40 square split by the polyline (0, 30) -
// (20, 20) - (40, 10), A (2) above and B (3) below. With cells of 10 the polyline runs through
// cell corners and vertices on the lattice.
std::vector<Poly> lattice_example() {
  return {Poly{{{{0, 30}, {20, 20}, {40, 10}, {40, 40}, {0, 40}}}, 2},
          Poly{{{{0, 0}, {40, 0}, {40, 10}, {20, 20}, {0, 30}}}, 3}};
}

// A triangle and a four-sided polygon with every vertex on the lattice of cells of 10, sides
// through lattice points, in holes of a frame. No side passes through a cell's centre (each
// runs in a direction with one even component), so no cell is halved.
std::vector<Poly> lattice_shapes() {
  const mestest::Ring triangle{{10, 10}, {70, 20}, {30, 80}}, quad{{60, 60}, {80, 50}, {80, 80}, {60, 70}};
  return {
      Poly{{{{0, 0}, {90, 0}, {90, 90}, {0, 90}}, triangle, quad}, 2},
      Poly{{triangle}, 3},
      Poly{{quad}, 4},
  };
}

struct Fixture {
  const char* name;
  std::vector<Poly> polys;
  std::string window;  // SETWINDOW arguments, empty: the entire coverage
  double cell;
};

struct Tally {
  int cells = 0, multi = 0, ties = 0;
};

// Runs MESKIL without an item and compares every cell with the oracle.
Tally check(const Fixture& f) {
  TempDir dir;
  tovtest::build(dir.path, mestest::coverage_text("c", f.polys));
  std::string lines = f.window.empty() ? "" : "SETWINDOW " + f.window + "\n";
  lines += "MESKIL ws/c # # # # ws/g " + mestest::num(f.cell) + "\n";
  auto r = tovtest::zemexec(dir.path, lines);
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  Tally t;
  const int nrows = static_cast<int>(g.rows.size());
  for (int i = 0; i < nrows; ++i) {
    for (size_t j = 0; j < g.rows[static_cast<size_t>(i)].size(); ++j) {
      const double x0 = g.x0 + g.width * static_cast<double>(j);
      const double y0 = g.y0 + g.height * (nrows - 1 - i);
      auto shares = mestest::cell_shares(f.polys, x0, y0, g.width, g.height, kOutside);
      mestest::Verdict v = mestest::winner(shares);
      ++t.cells;
      if (shares.size() > 1) ++t.multi;
      // Single-precision cell units and the thousandth-of-a-cell move of the box's top and
      // right edges stay far below this; a smaller lead is a tie.
      if (v.lead < 1e-4) {
        ++t.ties;
        std::string list;
        for (const auto& [value, a] : shares) list += " " + std::to_string(value) + ": " + mestest::num(a);
        ADD_FAILURE() << f.name << ": a tie in cell row " << i + 1 << ", column " << j + 1 << "," << list;
        continue;
      }
      const auto& got = g.rows[static_cast<size_t>(i)][j];
      const int32_t value = got ? static_cast<int32_t>(*got) : kOutside;
      EXPECT_EQ(value, v.value) << f.name << ": cell row " << i + 1 << " (from the top), column " << j + 1;
    }
  }
  return t;
}

TEST(MeskilOracle, VerticesOnTheCellLattice) {
  for (const Fixture& f : {
           Fixture{"lattice example", lattice_example(), "", 10},
           Fixture{"lattice example in a wider window", lattice_example(), "-20 -10 50 45", 10},
           Fixture{"triangle and quadrilateral in a frame", lattice_shapes(), "", 10},
           Fixture{"lattice mosaic", mestest::lattice_mosaic(6, 10, 3), "", 10},
       }) {
    Tally t = check(f);
    EXPECT_EQ(t.ties, 0) << f.name;
    EXPECT_GT(t.multi, 0) << f.name;
  }
}

TEST(MeskilOracle, JitteredMosaicOf400Polygons) {
  for (const Fixture& f : {
           Fixture{"mosaic, cells of 7", mestest::mosaic(20, 10, 0.35, 3, 0.08, 0, 5), "", 7},
           Fixture{"mosaic in a window not on the polygons' lattice", mestest::mosaic(20, 10, 0.35, 3, 0.08, 0, 5),
                   "-3.3 -5.1 205 203.7", 4.6},
       }) {
    Tally t = check(f);
    EXPECT_EQ(t.ties, 0) << f.name;
    EXPECT_GT(t.multi, t.cells / 2) << f.name;
  }
}

}  // namespace
