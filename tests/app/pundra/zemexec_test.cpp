// PUNDRA end to end: command lines through zemexec (run mode 3), grids read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

// The worked example in the window (0, 0, 20, 20) with cells of 10: the upper-left cell holds
// 7, 7, 7, 9, 9, the upper-right one 7, 7, 9, 9, the lower-right one a 4 on the grid's right
// edge; the lower-left one nothing; an 8 lies half a cell left of the grid. Items: V; F
// (floats); NEG (-9999 for the 4); BIG (too large for an integer grid, in label 1); LOW (too
// small, in the last label); NAME (text).
const char* const kFixture = R"(
coverage pts double
  label 1 at 2 18
  label 2 at 3 17
  label 3 at 4 16
  label 4 at 5 15
  label 5 at 6 14
  label 6 at 12 18
  label 7 at 13 17
  label 8 at 14 16
  label 9 at 15 15
  label 10 at 20 5
  label 11 at -5 5
  table pat
    item V     4   5  B  0
    item F     8  18  F  5
    item NEG   4   6  B  0
    item BIG   4  11  B  0
    item LOW   4  11  B  0
    item NAME  8   8  C  0
    rows
      7  7.5    7      2147483647   7            a
      7  7.5    7      7            7            b
      7  7.5    7      7            7            c
      9  9.25   9      9            9            d
      9  9.25   9      9            9            e
      7  7.5    7      7            7            f
      7  7.5    7      7            7            g
      9  9.25   9      9            9            h
      9  9.25   9      9            9            i
      4  4.125  -9999  4            4            j
      8  8.5    8      8            -2147483647  k
  end
end
table landuse
  item V       4   5  B  0
  item CLASS   4   5  B  0
  rows
    4  40
    7  70
    8  80
    9  90
end
table w92
  item CODE    4   5  B  0
  item WEIGHT  8  18  F  5
  rows
    9  2
    7  1
end
table wneg
  item CODE    4   5  B  0
  item WEIGHT  8  18  F  5
  rows
    9  -1
    7  -1
end
)";

void expect_in(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t p = out.find(t, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << t << "\n--- output:\n" << out;
    if (p != std::string::npos) at = p + t.size();
  }
}

// Nothing of a grid that was not completed is left in the workspace.
void expect_no_grid(const TempDir& dir, const std::string& grid) {
  for (const auto& name : dir.list("ws")) {
    EXPECT_NE(name, grid);
    EXPECT_NE(name.rfind("." + grid + ".", 0), 0u) << name;
  }
}

TEST(PundraZemexec, WorkedExample) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, "SETWINDOW 0 0 20 20\nPUNDRA ws/pts V # # # ws/g 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(r.out, {"Number of Rows    = 2", "Number of Columns = 2", "AOK"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"7 9", "* 4"}));
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  EXPECT_EQ(g.type, 1);
  EXPECT_EQ(g.x0, 0.0);
  EXPECT_EQ(g.y0, 0.0);
  EXPECT_EQ(g.width, 10.0);
}

// The sample wells of data/sample: the README's run. Two wells of depth 40 share a cell.
TEST(PundraZemexec, SampleWells) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::slurp(std::string(MORVANE_SOURCE_DIR) + "/data/sample/wells.txt"));
  auto r = tovtest::zemexec(dir.path, "PUNDRA ws/wells DEPTH # # # ws/g 100\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(r.out, {"Number of Rows    = 13", "Number of Columns = 19", "AOK"});
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  int cells = 0;
  for (const auto& row : g.rows)
    for (const auto& v : row) cells += v.has_value();
  EXPECT_EQ(cells, 11);  // twelve wells, two of them in one cell
}

// One case: the command lines, the words expected in order in the output, the overall result,
// and the grid "g" expected afterwards (empty: none may be left behind).
struct Case {
  const char* name;
  const char* lines;
  std::vector<std::string> texts;
  bool ok;
  Rows grid;
  int32_t type = 1;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PundraCases : public ::testing::TestWithParam<Case> {};

TEST_P(PundraCases, Run) {
  const Case& c = GetParam();
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, c.lines);
  EXPECT_EQ(r.code() == 0, c.ok) << r.out << r.err;
  expect_in(r.out, c.texts);
  if (c.grid.empty()) {
    expect_no_grid(dir, "g");
  } else {
    EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), c.grid);
    EXPECT_EQ(tovtest::read_grid(dir.path, "g").type, c.type);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PundraCases,
    ::testing::Values(
        // 9 weighs 2 and 7 weighs 1: 9 wins the upper-left cell against three 7s.
        Case{"WeightsRankAboveCounts", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts V # # ws/w92 ws/g 10\n", {"AOK"}, true,
             {"9 9", "* 4"}},
        // Negative weights: the upper-left cell is decided like every other cell.
        Case{"NegativeWeightsInTheTopLeftCell", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts V # # ws/wneg ws/g 10\n",
             {"AOK"}, true, {"7 9", "* 4"}},
        Case{"ZeroBackground", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts V # # # ws/g 10 ZERO\n", {"AOK"}, true,
             {"7 9", "0 4"}},
        Case{"FloatItem", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts F # # # ws/g 10\n", {"AOK"}, true,
             {"7.5 9.25", "* 4.125"}, 2},
        Case{"LookupTable", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts V ws/landuse CLASS # ws/g 10\n", {"AOK"}, true,
             {"70 90", "* 40"}},
        // A value of -9999 from the data is a value, not an empty cell.
        Case{"DataValueMinus9999", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts NEG # # # ws/g 10 ZERO\n", {"AOK"}, true,
             {"7 9", "0 -9999"}},
        Case{"LabelNumbersWithoutAnItem", "SETWINDOW 0 0 20 20\nPUNDRA ws/pts # # # # ws/g 10\n", {"AOK"}, true,
             {"5 9", "* 10"}},
        // The box (-5, 5, 20, 18) with half a cell or more around it: the point on its xmax
        // lies inside the grid; the point left of the window above is in it now.
        Case{"EntireCoverage", "PUNDRA ws/pts V # # # ws/g 10\n", {"Number of Rows    = 2", "Number of Columns = 4", "AOK"},
             true, {"* 7 9 *", "8 * * 4"}},
        Case{"NoPointsInTheCells", "SETWINDOW 0 5 10 10\nPUNDRA ws/pts V # # # ws/g 5\n", {"AOK"}, true, {"* *"}},
        Case{"WindowOffThePoints", "SETWINDOW 100 100 120 120\nPUNDRA ws/pts V # # # ws/g 10\n",
             {"Warning - There are no points in the grid.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"CharacterItem", "PUNDRA ws/pts NAME # # # ws/g 10\n",
             {"The input QIRO item must be numeric.", "Unable to grid coverage.", "ERROR"}, false, {}},
        // The first label's value is checked too.
        Case{"ValueTooLargeInLabel1", "PUNDRA ws/pts BIG # # # ws/g 10\n",
             {"An integer GRID cannot store value larger than 2147483646", "Unable to grid coverage.", "ERROR"},
             false, {}},
        Case{"ValueTooSmall", "PUNDRA ws/pts LOW # # # ws/g 10\n",
             {"An integer GRID cannot store value smaller than -2147483646", "Unable to grid coverage.", "ERROR"},
             false, {}},
        Case{"MissingCoverage", "PUNDRA ws/none V # # # ws/g 10\n", {"Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"MissingItem", "PUNDRA ws/pts NOSUCH # # # ws/g 10\n",
             {"Cannot access input grid codes.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"BadWeightTable", "PUNDRA ws/pts V # # ws/landuse ws/g 10\n",
             {"Item \"CODE\" not found in weight table.", "Unable to grid coverage.", "ERROR"}, false, {}}));

}  // namespace
