// TOVRAN, MESKIL and PUNDRA on 1, 2 and 8 threads (ZEM_THREADS), PUNDRA also with sort budgets
// (ZEM_SORT_BUDGET) that leave some or all of its points to the general sort: the grid's files
// are the same, byte for byte.
// The grids are a few tiles wide and several strips of tiles high, with data in most tile
// rows, so that the tiles are compressed side by side, the strips overlap with the burning and
// TOVRAN measures its columns in strips of its own.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;

// 300 random lines of 2 to 5 vertices over 0 .. 600 x 0 .. 500, items V and F.
std::string lines_fixture() {
  std::mt19937 gen(54);
  std::uniform_real_distribution<double> x(0.0, 600.0), y(0.0, 500.0);
  std::uniform_int_distribution<int> nverts(2, 5), value(1, 5000);
  std::ostringstream arcs, rows;
  for (int n = 1; n <= 300; ++n) {
    arcs << "  arc " << n << "\n";
    for (int k = nverts(gen); k > 0; --k) arcs << "    " << zemfix::num(x(gen)) << " " << zemfix::num(y(gen)) << "\n";
    const int v = value(gen);
    rows << "      " << v << " " << v + 0.375 << "\n";
  }
  return "coverage src double\n" + arcs.str() + "  bnd 0 0 600 500\n  table aat\n    item V 4 5 B 0\n" +
         "    item F 4 12 F 3\n    rows\n" + rows.str() + "  end\nend\n";
}

// A lattice of 8 x 6 quadrilaterals over 0 .. 600 x 0 .. 500 whose inner corners are moved at
// random, items V and F.
std::string polygons_fixture() {
  std::mt19937 gen(55);
  std::uniform_real_distribution<double> jitter(-20.0, 20.0);
  std::uniform_int_distribution<int> value(1, 5000);
  constexpr int kX = 8, kY = 6;
  double px[kX + 1][kY + 1], py[kX + 1][kY + 1];
  for (int i = 0; i <= kX; ++i)
    for (int j = 0; j <= kY; ++j) {
      const bool inner = i > 0 && i < kX && j > 0 && j < kY;
      px[i][j] = 600.0 * i / kX + (inner ? jitter(gen) : 0.0);
      py[i][j] = 500.0 * j / kY + (inner ? jitter(gen) : 0.0);
    }
  std::ostringstream polys, rows;
  rows << "      0 0\n";
  int n = 1;
  for (int i = 0; i < kX; ++i)
    for (int j = 0; j < kY; ++j) {
      auto at = [&](int a, int b) { return zemfix::num(px[a][b]) + " " + zemfix::num(py[a][b]); };
      polys << "  polygon " << ++n << "\n    ring " << at(i, j) << ", " << at(i + 1, j) << ", " << at(i + 1, j + 1)
            << ", " << at(i, j + 1) << "\n";
      const int v = value(gen);
      rows << "      " << v << " " << v + 0.625 << "\n";
    }
  return "coverage src double\n" + polys.str() + "  table pat\n    item V 4 5 B 0\n    item F 8 18 F 5\n    rows\n" +
         rows.str() + "  end\nend\n";
}

// 4,000 small clusters of 1 to 4 points at random over 0 .. 600 x 0 .. 500 (the points of a
// cluster mostly in one cell, with one of two values), items V (-2,500 to 2,501) and F
// (V + 0.125).
std::string points_fixture() {
  std::mt19937 gen(56);
  std::uniform_real_distribution<double> x(0.0, 600.0), y(0.0, 500.0), near(0.0, 0.1);
  std::uniform_int_distribution<int> value(-2500, 2500), size(1, 4), pick(0, 1);
  std::ostringstream labels, rows;
  int n = 0;
  for (int c = 0; c < 4000; ++c) {
    const double cx = x(gen), cy = y(gen);
    const int base = value(gen);
    for (int k = size(gen); k > 0; --k) {
      labels << "  label " << ++n << " at " << zemfix::num(cx + near(gen)) << " " << zemfix::num(cy + near(gen)) << "\n";
      const int v = base + pick(gen);
      rows << "      " << v << " " << zemfix::num(v + 0.125) << "\n";
    }
  }
  return "coverage src double\n" + labels.str() + "  table pat\n    item V 4 5 B 0\n    item F 8 18 F 5\n" +
         "    rows\n" + rows.str() + "  end\nend\n";
}

// Every file of the grid ws/g, by name.
std::map<std::string, std::string> grid_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& name : dir.list("ws/g")) files[name] = tovtest::slurp(dir / ("ws/g/" + name));
  return files;
}

struct Case {
  const char* name;
  std::string (*fixture)();
  const char* lines;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GriddingThreads : public ::testing::TestWithParam<Case> {};

TEST_P(GriddingThreads, SameGridOnAnyNumberOfThreads) {
  const Case& c = GetParam();
  const std::string text = c.fixture();
  std::map<std::string, std::string> first;
  // Threads, and the sort's budget in bytes ("" the default: everything sorted in memory; 8:
  // PUNDRA keeps one point of its own and sorts the others the general way).
  const std::vector<std::pair<int, std::string>> settings = {{1, ""}, {2, ""}, {8, ""}, {1, "2000"}, {8, "8"}};
  for (const auto& [threads, budget] : settings) {
    SCOPED_TRACE(testing::Message() << "threads " << threads << ", sort budget " << budget);
    TempDir dir;
    tovtest::build(dir.path, text);
    tovtest::spit(dir / "commands", c.lines);
    auto r = tovtest::run({tovtest::kBin + "/zemexec", "commands"}, dir.path, "",
                          {"ZEMBIN=" + tovtest::kBin, "ZEM_THREADS=" + std::to_string(threads),
                           "ZEM_SORT_BUDGET=" + budget});
    ASSERT_EQ(r.code(), 0) << r.out << r.err;
    const auto files = grid_files(dir);
    ASSERT_FALSE(files.empty());
    if (first.empty()) {
      // Data in the grid's every tile row: the tiles compressed side by side all hold cells.
      int32_t data_rows = 0;
      for (const auto& row : tovtest::grid_rows(dir.path, "g")) data_rows += row.find_first_not_of("* ") != std::string::npos;
      EXPECT_GT(data_rows, 1000);
      first = files;
      continue;
    }
    EXPECT_EQ(files.size(), first.size());
    for (const auto& [name, bytes] : first) {
      auto it = files.find(name);
      ASSERT_NE(it, files.end()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " differs from the first setting's grid";
    }
  }
}

// Cells of 0.4 give 1,500 x 1,250 cells: six tiles across and five strips of tiles.
INSTANTIATE_TEST_SUITE_P(
    Commands, GriddingThreads,
    ::testing::Values(Case{"TovranInteger", lines_fixture, "TOVRAN ws/src V # # # ws/g 0.4\n"},
                      Case{"TovranFloat", lines_fixture, "TOVRAN ws/src F # # # ws/g 0.4\n"},
                      Case{"MeskilInteger", polygons_fixture, "MESKIL ws/src V # # # ws/g 0.4\n"},
                      Case{"MeskilFloat", polygons_fixture, "MESKIL ws/src F # # # ws/g 0.4\n"},
                      Case{"PundraInteger", points_fixture, "PUNDRA ws/src V # # # ws/g 0.4\n"},
                      Case{"PundraFloat", points_fixture, "PUNDRA ws/src F # # # ws/g 0.4\n"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
