// The area shares of the sweep against exact areas: the polygon segments of a coverage, sorted
// as the command sorts them, are swept row by row, and every cell's shares (before its value
// is chosen) must equal the areas that clipping each polygon (in the cell units the segments
// carry) against the cell gives, up to the rounding of sums.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "meskil/meswrk.h"
#include "meskil/messwp.h"
#include "mobase/mem.h"
#include "mobase/scr.h"
#include "mofeat/arc.h"
#include "mofeat/pal.h"
#include "mosaic.h"
#include "gridsys/celwrt.h"

namespace {

using mestest::Poly;
using tovtest::TempDir;

constexpr int32_t kOutside = -1;

// The polygons as the sweep sees them, in cell units: vertices on the box's right or top edge
// moved in by a thousandth of a cell, then x' = (x - origin x) / cell + 1 in single precision,
// as the segment sort converts them.
std::vector<Poly> as_swept(std::vector<Poly> polys, const double origin[2], double xmax, double ymax,
                           double cell) {
  const double shift = cell * static_cast<double>(0.001f);
  for (Poly& p : polys)
    for (auto& ring : p.rings)
      for (auto& pt : ring) {
        if (pt.x == xmax) pt.x -= shift;
        if (pt.y == ymax) pt.y -= shift;
        pt.x = static_cast<float>((pt.x - origin[0]) / cell + 1.0);
        pt.y = static_cast<float>((pt.y - origin[1]) / cell + 1.0);
      }
  return polys;
}

// Sweeps the coverage's segments over the entire coverage (cells of `cell`) and compares every
// cell's shares with the exact ones; returns the largest difference.
double sweep_and_compare(const std::vector<Poly>& polys, double cell) {
  TempDir dir;
  tovtest::build(dir.path, mestest::coverage_text("c", polys));
  const std::string cover = dir / "ws/c";
  double origin[2] = {0, 0}, box[4] = {0, 0, 0, 0};
  const double cells[2] = {cell, cell};
  int32_t nrows = 0, ncols = 0, st = 0;
  MESBOX(Fstr(cover), origin, cells, nrows, ncols, box, st);
  EXPECT_EQ(st, 0);
  int32_t arc = 0, scratch = 0, pal = 0, npolys = 0;
  ARCOPN(arc, Fstr(cover), 1, 1, st);
  EXPECT_EQ(st, 0);
  PALOPN(pal, Fstr(cover), 1, 1, st);
  PALREC(pal, npolys);
  PALCLS(pal);
  SCRGET(scratch, st);
  MESSRT(arc, nullptr, npolys, 1, origin, cells, nrows, ncols, box, scratch, st);
  EXPECT_EQ(st, 0);
  ARCCLS(arc);
  BREWND(scratch);

  // A row to write into, with no grid behind it.
  celgrd.handle = 0;
  celgrd.type = 1;
  celgrd.ncols = ncols;
  celgrd.row.assign(static_cast<size_t>(ncols), 0);
  mesini_(ncols, 1, 1.0, st);
  EXPECT_EQ(st, 0);
  const std::vector<Poly> exact = as_swept(polys, origin, box[2], box[3], cell);
  std::vector<MesSegment> segs;
  for (MesSegment s; BREAD(scratch, 6, reinterpret_cast<int32_t*>(&s), st), st == 0;) segs.push_back(s);
  SCRGIV(scratch);

  // The sweep's bands: above the grid, then each row from the top.
  auto active = [&](const MesSegment& s) {
    MesActive a{s.ux, s.uy, s.lx, s.ly, 0, 0, 0, 0, s.uy == s.ly, s.ux == s.lx};
    const double dx = a.lx - a.ux, dy = a.ly - a.uy;
    a.dxdy = a.horizontal ? 0 : dx / dy;
    a.dydx = a.horizontal || a.vertical ? 0 : dy / dx;
    a.above = a.lx > a.ux ? s.left : s.right;
    a.below = a.lx > a.ux ? s.right : s.left;
    return a;
  };
  const double top = nrows + 1.0;
  for (const MesSegment& s : segs) MESARE(active(s), top, std::numeric_limits<double>::infinity(), false, st);
  mesflu(0, st);
  double worst = 0.0;
  std::vector<MesShare> shares;
  for (int32_t r = nrows; r >= 1; --r) {
    for (const MesSegment& s : segs) MESARE(active(s), r, r + 1.0, true, st);
    for (int32_t c = 1; c <= ncols; ++c) {
      messhr(c, shares);
      std::map<int32_t, double> got;
      for (const MesShare& s : shares) got[s.key == mesout(1) ? kOutside : s.key] += s.area;
      auto want = mestest::cell_shares(exact, c, r, 1.0, 1.0, kOutside);
      for (const auto& [value, a] : want) worst = std::max(worst, std::fabs(got[value] - a));
      for (const auto& [value, a] : got) worst = std::max(worst, std::fabs(want[value] - a));
    }
    mesflu(r, st);
  }
  return worst;
}

TEST(MeskilShares, ExactOnTheCellLattice) {
  const std::vector<Poly> example{Poly{{{{0, 30}, {20, 20}, {40, 10}, {40, 40}, {0, 40}}}, 2},
                                  Poly{{{{0, 0}, {40, 0}, {40, 10}, {20, 20}, {0, 30}}}, 3}};
  EXPECT_LT(sweep_and_compare(example, 10), 1e-12);
  EXPECT_LT(sweep_and_compare(mestest::lattice_mosaic(4, 10, 9), 10), 1e-12);
  // A diagonal through cell corners halves cells; a boundary along a row or column boundary
  // moves no area.
  const std::vector<Poly> halves{Poly{{{{0, 0}, {40, 40}, {0, 40}}}, 2}, Poly{{{{0, 0}, {40, 0}, {40, 40}}}, 3}};
  EXPECT_LT(sweep_and_compare(halves, 10), 1e-12);
}

TEST(MeskilShares, ExactOnAJitteredMosaic) {
  EXPECT_LT(sweep_and_compare(mestest::mosaic(10, 10, 0.35, 3, 0.08, 0, 21), 2.5), 1e-12);
  EXPECT_LT(sweep_and_compare(mestest::mosaic(6, 10, 0.3, 4, 0.1, 0, 2), 13), 1e-12);
}

}  // namespace
