// MESKIL end to end: command lines through zemexec (run mode 3), grids read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

// The lattice example: a 40 x 40 square split by the polyline (0, 30) - (20, 20) - (40, 10),
// A (polygon 2) above and B (polygon 3) below; with cells of 10 the polyline passes cell
// corners. Items: V 5 and 9; F 2.5 and 7.25; NEG -9999 and 3; SAME 4 for both; BIG too large
// for an integer grid; NAME text. With a lookup table (V to CLASS), a weight table giving 5
// the weight 5, a line coverage without polygons and an existing grid.
const char* const kFixture = R"(
coverage e8 double
  polygon 2
    ring 0 30, 20 20, 40 10, 40 40, 0 40
  polygon 3
    ring 0 0, 40 0, 40 10, 20 20, 0 30
  table pat
    item V     4   5  B  0
    item F     8  18  F  5
    item NEG   4   6  B  0
    item SAME  4   5  B  0
    item BIG   4  11  B  0
    item NAME  8   8  C  0
    rows
      0  0     0      0  0           ""
      5  2.5   -9999  4  1           "north"
      9  7.25  3      4  2147483647  "south"
  end
end
coverage roads double
  arc 1
    3 23
    47 23
end
table landuse
  item V       4   5  B  0
  item CLASS   4   5  B  0
  rows
    5  50
    9  90
end
table weights
  item CODE    4   5  B  0
  item WEIGHT  8  18  F  5
  rows
    5  5
end
grid old int
  origin 0 0
  cell 1
  rows
    42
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

TEST(MeskilZemexec, ItemValuesOverTheEntireCoverage) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, "MESKIL ws/e8 V # # # ws/g 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(r.out, {"Number of Rows    = 4", "Number of Columns = 4", "AOK"});
  // The cell below the polyline's start at a cell corner is B's by 0.75.
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"5 5 5 5", "9 5 5 5", "9 9 9 5", "9 9 9 9"}));
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  EXPECT_EQ(g.type, 1);
  EXPECT_EQ(g.x0, 0.0);
  EXPECT_EQ(g.y0, 0.0);
  EXPECT_EQ(g.width, 10.0);
}

TEST(MeskilZemexec, WithoutAnItemCellsCarryPolygonNumbersAndTheUniverseIsNodata) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, "SETWINDOW -10 -10 50 50\nMESKIL ws/e8 # # # # ws/g 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"* * * * * *", "* 2 2 2 2 *", "* 3 2 2 2 *", "* 3 3 3 2 *",
                                                     "* 3 3 3 3 *", "* * * * * *"}));
}

TEST(MeskilZemexec, AWindowOffThePolygonsGivesANodataGrid) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, "SETWINDOW 100 100 130 120\nMESKIL ws/e8 V # # # ws/g 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(r.out, {"Warning - There are no polygons within the grid.", "Number of Rows    = 2",
                    "Number of Columns = 3", "AOK"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"* * *", "* * *"}));
}

// Equal shares go to the value at the cell's upper-left corner.
TEST(MeskilZemexec, EqualSharesGoToTheUpperLeftValue) {
  TempDir dir;
  tovtest::build(dir.path, R"(
coverage across double
  polygon 2
    ring 0 0, 15 0, 15 10, 0 10
  polygon 3
    ring 15 0, 30 0, 30 10, 15 10
  polygon 4
    ring 0 10, 15 10, 30 10, 30 20, 0 20
end
coverage stacked double
  polygon 2
    ring 0 0, 10 0, 10 5, 0 5
  polygon 3
    ring 0 5, 10 5, 10 20, 0 20
end
)");
  auto r = tovtest::zemexec(dir.path, "MESKIL ws/across # # # # ws/a 10\nMESKIL ws/stacked # # # # ws/s 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  // The middle cell of the lower row is halved by a vertical boundary: the west polygon holds
  // its upper-left corner. The lower cell is halved by a horizontal one: the upper polygon
  // holds it.
  EXPECT_EQ(tovtest::grid_rows(dir.path, "a"), (Rows{"4 4 4", "2 2 3"}));
  EXPECT_EQ(tovtest::grid_rows(dir.path, "s"), (Rows{"3", "3"}));
}

// One case: the command lines, the words expected in order in the output, the overall result,
// and the grid "g" expected afterwards (empty: none may be left behind).
struct Case {
  const char* name;
  const char* extra;  // further datasets for the workspace
  const char* lines;
  std::vector<std::string> texts;
  bool ok;
  Rows grid;
  int32_t type = 1;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MeskilCases : public ::testing::TestWithParam<Case> {};

TEST_P(MeskilCases, Run) {
  const Case& c = GetParam();
  TempDir dir;
  tovtest::build(dir.path, std::string(kFixture) + c.extra);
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

// Two polygons split by a zigzag of n segments across one row of cells: with the six segments
// of the frame, all n + 6 are active at once.
std::string zigzag(int n) {
  std::string line;
  for (int i = 0; i <= n; ++i) {
    line += ", " + std::to_string(10.0 * i / n) + (i % 2 ? " 6" : " 2");
  }
  return "coverage zig double\n  polygon 2\n    ring 0 10" + line + ", 10 10\n  polygon 3\n    ring 0 0, 10 0" +
         [&] {
           std::string back;
           for (int i = n; i >= 0; --i) back += ", " + std::to_string(10.0 * i / n) + (i % 2 ? " 6" : " 2");
           return back;
         }() +
         "\nend\n";
}

const std::string kZig32762 = zigzag(32762), kZig32763 = zigzag(32763);

// A coverage whose arc names a polygon (9) that the coverage does not have.
const char* const kBadPolygon = R"(
coverage badpoly double
  arc 1 left 1 right 9
    0 0
    0 10
    10 10
    10 0
    0 0
  pal 1 box 0 0 10 10
    -1 1 9
  pal 2 box 0 0 10 10
    1 1 1
end
)";

INSTANTIATE_TEST_SUITE_P(
    Table, MeskilCases,
    ::testing::Values(
        Case{"FloatItem", "", "MESKIL ws/e8 F # # # ws/g 10\n", {"AOK"}, true,
             {"2.5 2.5 2.5 2.5", "7.25 2.5 2.5 2.5", "7.25 7.25 7.25 2.5", "7.25 7.25 7.25 7.25"}, 2},
        Case{"LookupTable", "", "MESKIL ws/e8 V ws/landuse CLASS # ws/g 10\n", {"AOK"}, true,
             {"50 50 50 50", "90 50 50 50", "90 90 90 50", "90 90 90 90"}},
        Case{"WeightTableRanksAboveArea", "", "MESKIL ws/e8 V # # ws/weights ws/g 10\n", {"AOK"}, true,
             {"5 5 5 5", "5 5 5 5", "9 9 5 5", "9 9 9 9"}},
        // A value of -9999 from the data is a value like any other, not NODATA.
        Case{"DataValueMinus9999", "", "SETWINDOW -10 0 40 40\nMESKIL ws/e8 NEG # # # ws/g 10\n", {"AOK"}, true,
             {"* -9999 -9999 -9999 -9999", "* 3 -9999 -9999 -9999", "* 3 3 3 -9999", "* 3 3 3 3"}},
        Case{"EqualValuesSeparateNothing", "", "MESKIL ws/e8 SAME # # # ws/g 10\n", {"AOK"}, true,
             {"4 4 4 4", "4 4 4 4", "4 4 4 4", "4 4 4 4"}},
        Case{"CharacterItem", "", "MESKIL ws/e8 NAME # # # ws/g 10\n", {"Unable to grid coverage.", "ERROR"}, false,
             {}},
        Case{"ValueTooLarge", "", "MESKIL ws/e8 BIG # # # ws/g 10\n",
             {"An integer GRID cannot store value larger than 2147483646", "Unable to grid coverage.", "ERROR"},
             false, {}},
        Case{"NoPolygonTopology", "", "MESKIL ws/roads # # # # ws/g 10\n",
             {"The input coverage has no polygon topology.", "Bad number of rows or columns.",
              "Unable to grid coverage.", "ERROR"},
             false, {}},
        Case{"NoPolygonTopologyInAWindow", "", "SETWINDOW 0 0 50 50\nMESKIL ws/roads # # # # ws/g 10\n",
             {"The input coverage has no polygon topology.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"MissingCoverage", "", "MESKIL ws/none # # # # ws/g 10\n",
             {"The input coverage has no polygon topology.", "ERROR"}, false, {}},
        Case{"MissingItem", "", "MESKIL ws/e8 NOSUCH # # # ws/g 10\n",
             {"Cannot access input grid codes.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"BadWeightTable", "", "MESKIL ws/e8 V # # ws/landuse ws/g 10\n",
             {"Item \"CODE\" not found in weight table.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"CellSizeFromTheSettings", "", "SETCELL 20\nMESKIL ws/e8 V # # # ws/g\n", {"AOK"}, true,
             {"5 5", "9 9"}},
        // The polygon box (10, 20) - (60, 45): 10 + 50 = 60 is not below 60, 20 + 20 = 40 is
        // below 45. Half of the top row lies outside (a thousandth of a cell more, with the
        // move of the box's top edge): NODATA.
        Case{"ExtentFromThePolygonBox", "coverage box double\n  polygon 2\n    ring 10 20, 60 20, 60 45, 10 45\nend\n",
             "MESKIL ws/box # # # # ws/g 10\n", {"Number of Rows    = 3", "Number of Columns = 5", "AOK"}, true,
             {"* * * * *", "2 2 2 2 2", "2 2 2 2 2"}},
        Case{"NoCellSize", "", "MESKIL ws/e8 V # # # ws/g\n", {"Cell Size is 0.0", "FATAL"}, false, {}},
        Case{"ArcOfAnUnknownPolygon", kBadPolygon, "MESKIL ws/badpoly # # # # ws/g 5\n",
             {"Cannot read the cell value of polygon 9.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"ActiveTableHoldsItsSlots", kZig32762.c_str(), "MESKIL ws/zig # # # # ws/g 10\n",
             {"Number of Rows    = 1", "AOK"}, true, {"2"}},
        Case{"ActiveTableFull", kZig32763.c_str(), "MESKIL ws/zig # # # # ws/g 10\n",
             {"Segment scratch space full.", "Regrid with a narrower grid.", "Unable to grid coverage.", "ERROR"},
             false, {}}));

// The sample parcels of data/sample: the README's run.
TEST(MeskilZemexec, SampleParcels) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::slurp(std::string(MORVANE_SOURCE_DIR) + "/data/sample/parcels.txt"));
  auto r = tovtest::zemexec(dir.path, "MESKIL ws/parcels ZONE # # # ws/g 50\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  Rows rows = tovtest::grid_rows(dir.path, "g");
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.front().substr(0, 6), "2 2 2 ");  // the hill houses in the north-west
  EXPECT_EQ(rows.back().substr(rows.back().size() - 6), " 3 3 3");  // the works in the south-east
  EXPECT_NE(rows[8].find(" 5 5 5 "), std::string::npos);  // the pond in the park
}

// In a run without prompts an existing grid is refused and stays as it was.
TEST(MeskilZemexec, ExistingGridIsRefused) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto r = tovtest::zemexec(dir.path, "MESKIL ws/e8 V # # # ws/old 10\n");
  EXPECT_NE(r.code(), 0);
  expect_in(r.out, {"Output GRID", "exists", "Cannot create output grid file.", "Unable to grid coverage.", "ERROR"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "old"), Rows{"42"});
}

}  // namespace
