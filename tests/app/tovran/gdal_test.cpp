// TOVRAN against gdal_rasterize in all-touched mode on the same lines (exported by zemfix as
// GeoJSON): both grids agree in every cell.
//
// The fixtures avoid the documented differences between the two rasterisers:
// - a cell reached by more than one value (TOVRAN decides by weight and length, the
//   rasteriser lets the last feature win): each line lies in its own block of 5 x 5 cells, in
//   the block's inner 3 x 3 cells, so no two values ever meet in a cell;
// - vertices and lines on cell boundaries (TOVRAN gives a line on a row boundary to the row
//   above, a line end on a column boundary adds nothing to the next cell, a line on the
//   grid's top edge falls in no written row): every vertex lies at least a twentieth of a
//   cell away from every boundary;
// - lines through or next to a cell corner (the rasteriser burns corner-touching cells, TOVRAN
//   measures a zero length there): every segment passes a twentieth of a cell or more away
//   from every corner;
// - the vertex shift at the box's upper and right edges (a thousandth of a cell) is smaller
//   than those margins, so it moves no line into another cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;

constexpr double kCell = 10.0;
constexpr int kBlocksX = 6, kBlocksY = 4, kBlock = 5;  // a grid of 30 x 20 cells
constexpr double kMargin = 0.05;                        // of a cell

bool tool(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Distance (in cells) from the segment to the nearest cell corner.
double corner_distance(double x1, double y1, double x2, double y2) {
  double best = 1e9;
  for (double cx = std::floor(std::min(x1, x2)); cx <= std::ceil(std::max(x1, x2)); ++cx)
    for (double cy = std::floor(std::min(y1, y2)); cy <= std::ceil(std::max(y1, y2)); ++cy) {
      double dx = x2 - x1, dy = y2 - y1;
      double t = ((cx - x1) * dx + (cy - y1) * dy) / (dx * dx + dy * dy);
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(x1 + t * dx - cx, y1 + t * dy - cy));
    }
  return best;
}

// A coordinate in cells inside a block's inner cells, away from every boundary.
double inner(std::mt19937& gen, int block) {
  std::uniform_real_distribution<double> d(block * kBlock + 1 + kMargin, block * kBlock + 4 - kMargin);
  for (;;) {
    double v = d(gen);
    double f = v - std::floor(v);
    if (f >= kMargin && f <= 1 - kMargin) return v;
  }
}

// One line per block, 2 to 4 vertices, value V = block number and F = V + 0.25.
std::string fixture(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> nverts(2, 4);
  std::ostringstream arcs, rows;
  int n = 0;
  for (int by = 0; by < kBlocksY; ++by)
    for (int bx = 0; bx < kBlocksX; ++bx) {
      std::vector<double> xy;
      while (xy.size() < 2 * static_cast<size_t>(nverts(gen))) {
        double x = inner(gen, bx), y = inner(gen, by);
        if (!xy.empty()) {
          double px = xy[xy.size() - 2], py = xy.back();
          if (corner_distance(px, py, x, y) < kMargin) continue;
        }
        xy.push_back(x);
        xy.push_back(y);
      }
      ++n;
      arcs << "  arc " << n << "\n";
      for (size_t i = 0; i < xy.size(); i += 2)
        arcs << "    " << zemfix::num(xy[i] * kCell) << " " << zemfix::num(xy[i + 1] * kCell) << "\n";
      rows << "      " << n << " " << n + 0.25 << "\n";
    }
  return "coverage lines double\n" + arcs.str() + "  table aat\n    item V 4 5 B 0\n    item F 4 12 F 3\n    rows\n" +
         rows.str() + "  end\nend\n";
}

struct Ascii {
  std::string header;  // ncols, nrows, corner, cell size
  double nodata = 0;
  std::vector<double> cells;
};

// A GeoTIFF through gdal_translate as an ASCII grid.
Ascii ascii(const TempDir& dir, const std::string& tif, const std::string& name) {
  std::string out = dir / (name + ".asc");
  std::string cmd = "gdal_translate -q -of AAIGrid '" + tif + "' '" + out + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::istringstream in(tovtest::slurp(out));
  Ascii a;
  std::string key;
  for (int i = 0; i < 6 && in >> key; ++i) {
    std::string value;
    in >> value;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "nodata_value") a.nodata = std::stod(value);
    else a.header += key + "=" + value + " ";
  }
  for (double v; in >> v;) a.cells.push_back(v);
  return a;
}

void compare(const Ascii& ours, const Ascii& theirs) {
  EXPECT_EQ(ours.header, theirs.header);
  ASSERT_EQ(ours.cells.size(), theirs.cells.size());
  const int ncols = kBlocksX * kBlock;
  int burnt = 0;
  for (size_t i = 0; i < ours.cells.size(); ++i) {
    bool a = ours.cells[i] == ours.nodata, b = theirs.cells[i] == theirs.nodata;
    EXPECT_EQ(a, b) << "row " << i / ncols + 1 << " column " << i % ncols + 1;
    if (!a && !b) {
      EXPECT_EQ(ours.cells[i], theirs.cells[i]) << "row " << i / ncols + 1 << " column " << i % ncols + 1;
    }
    burnt += !a;
  }
  EXPECT_GT(burnt, kBlocksX * kBlocksY * 2);
}

TEST(TovranGdal, AllTouchedAgreesCellByCell) {
  if (!tool("gdal_rasterize") || !tool("gdal_translate")) GTEST_SKIP() << "gdal-bin is not installed";
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    tovtest::build(dir.path, fixture(seed));
    auto ex = tovtest::run({tovtest::kBin + "/zemfix", "export-geojson", "ws", "lines", "lines.geojson", "line"},
                           dir.path);
    ASSERT_EQ(ex.code(), 0) << ex.err;
    auto r = tovtest::zemexec(dir.path,
                              "SETWINDOW 0 0 300 200\n"
                              "TOVRAN ws/lines V # # # ws/gint 10\n"
                              "TOVRAN ws/lines F # # # ws/gflt 10\n");
    ASSERT_EQ(r.code(), 0) << r.out << r.err;
    for (const auto& [item, type, grid] : {std::tuple{"V", "Int32", "gint"}, std::tuple{"F", "Float32", "gflt"}}) {
      SCOPED_TRACE(item);
      std::string cmd = std::string("cd '") + dir.path + "' && gdal_rasterize -q -at -a " + item +
                        " -tr 10 10 -te 0 0 300 200 -ot " + type +
                        " -init -9999 -a_nodata -9999 lines.geojson " + grid + ".tif > /dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      compare(ascii(dir, dir / ("ws/" + std::string(grid) + "/cells.tif"), std::string(grid) + "-ours"),
              ascii(dir, dir / (std::string(grid) + ".tif"), std::string(grid) + "-gdal"));
    }
  }
}

}  // namespace
