// PUNDRA against gdal_rasterize on the same points (exported by zemfix as GeoJSON): the number
// of points in each cell agrees everywhere. Every point carries the number of points of its
// cell as its value, so PUNDRA's cell value is the count the rasteriser adds up with
// "-burn 1 -add". Points are kept a fiftieth of a cell away from every cell boundary (a
// point on a row boundary goes to the upper row in PUNDRA, to the lower one in the
// rasteriser).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;

bool tool(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

struct Window {
  double x0, y0, cell;
  int ncols, nrows;
};

// n points over the window, away from cell boundaries, each valued with its cell's count.
std::string fixture(const Window& w, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> ux(0.0, w.ncols), uy(0.0, w.nrows);
  // A few cells get many points, so that counts vary.
  std::uniform_int_distribution<int> hot(0, 9);
  std::vector<std::pair<double, double>> pts;
  std::map<std::pair<int, int>, int> count;
  while (static_cast<int>(pts.size()) < n) {
    double x = ux(gen), y = uy(gen);
    if (hot(gen) == 0) {
      x = std::floor(x / 4) * 4 + 0.5;
      y = std::floor(y / 4) * 4 + 0.5;
      x += std::uniform_real_distribution<double>(-0.4, 0.4)(gen);
      y += std::uniform_real_distribution<double>(-0.4, 0.4)(gen);
    }
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    if (fx < 0.02 || fx > 0.98 || fy < 0.02 || fy > 0.98) continue;
    pts.emplace_back(x, y);
    ++count[{static_cast<int>(x), static_cast<int>(y)}];
  }
  std::ostringstream labels, rows;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& [x, y] = pts[i];
    labels << "  label " << i + 1 << " at " << zemfix::num(w.x0 + x * w.cell) << " " << zemfix::num(w.y0 + y * w.cell)
           << "\n";
    rows << "      " << count[{static_cast<int>(x), static_cast<int>(y)}] << "\n";
  }
  return "coverage pts double\n" + labels.str() + "  table pat\n    item N 4 5 B 0\n    rows\n" + rows.str() +
         "  end\nend\n";
}

// A GeoTIFF through gdal_translate as an ASCII grid: its header words and its cells.
std::pair<std::string, std::vector<double>> ascii(const TempDir& dir, const std::string& tif, const std::string& name) {
  std::string out = dir / (name + ".asc");
  std::string cmd = "gdal_translate -q -of AAIGrid '" + tif + "' '" + out + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::istringstream in(tovtest::slurp(out));
  // The header: five words with their values (and our grid's NODATA_value, which a count grid
  // has no cell of).
  std::string header, key, value;
  for (int i = 0; i < 6 && in >> key >> value; ++i) {
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "nodata_value") header += key + "=" + value + " ";
    if (i == 4 && in.peek() != EOF && !std::isalpha((in >> std::ws).peek())) break;
  }
  std::vector<double> cells;
  for (double v; in >> v;) cells.push_back(v);
  return {header, cells};
}

TEST(PundraGdal, CountsPerCellAgree) {
  if (!tool("gdal_rasterize") || !tool("gdal_translate")) GTEST_SKIP() << "gdal-bin is not installed";
  for (const auto& [w, n, seed] : {std::tuple{Window{-37, 12, 10, 40, 30}, 4000, 1u},
                                   std::tuple{Window{1000.5, -250.25, 7.25, 33, 21}, 3000, 2u}}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    tovtest::build(dir.path, fixture(w, n, seed));
    auto ex = tovtest::run({tovtest::kBin + "/zemfix", "export-geojson", "ws", "pts", "pts.geojson", "point"}, dir.path);
    ASSERT_EQ(ex.code(), 0) << ex.err;
    const std::string te = zemfix::num(w.x0) + " " + zemfix::num(w.y0) + " " + zemfix::num(w.x0 + w.cell * w.ncols) +
                           " " + zemfix::num(w.y0 + w.cell * w.nrows);
    auto r = tovtest::zemexec(dir.path, "SETWINDOW " + te + "\nPUNDRA ws/pts N # # # ws/g " + zemfix::num(w.cell) +
                                            " ZERO\n");
    ASSERT_EQ(r.code(), 0) << r.out << r.err;
    const std::string cell = zemfix::num(w.cell);
    std::string cmd = "cd '" + dir.path + "' && gdal_rasterize -q -burn 1 -add -init 0 -tr " + cell + " " + cell +
                      " -te " + te + " -ot Int32 pts.geojson counts.tif > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto ours = ascii(dir, dir / "ws/g/cells.tif", "ours");
    auto theirs = ascii(dir, dir / "counts.tif", "gdal");
    EXPECT_EQ(ours.first, theirs.first);
    ASSERT_EQ(ours.second.size(), theirs.second.size());
    ASSERT_EQ(ours.second.size(), static_cast<size_t>(w.ncols * w.nrows));
    double total = 0;
    for (size_t i = 0; i < ours.second.size(); ++i) {
      EXPECT_EQ(ours.second[i], theirs.second[i]) << "row " << i / w.ncols + 1 << " column " << i % w.ncols + 1;
      total += theirs.second[i];
    }
    EXPECT_EQ(total, n);
  }
}

}  // namespace
