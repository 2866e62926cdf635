// TOVRAN end to end: command lines through zemexec (run mode 3), grids read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

// The line coverage of the worked example: arc 1 from (3, 23) to (47, 23), arc 2 from (27, 3)
// to (27, 47), BND (3, 3, 47, 47); V 5 and 9, F 2.5 and 7.25, NAME text. With a lookup table
// (V to CLASS) and a weight table giving 5 the weight 1.
const char* const kRoads = R"(
coverage roads double
  arc 1
    3 23
    47 23
  arc 2
    27 3
    27 47
  bnd 3 3 47 47
  table aat
    item V      4   5  B  0
    item F      8  18  F  5
    item NAME  12  12  C  0
    rows
      5  2.5   "Main street"
      9  7.25  "High street"
  end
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
    5  1
end
)";

const Rows kWorked = {
    "* * 9 * *",
    "* * 9 * *",
    "5 5 9 5 5",
    "* * 9 * *",
    "* * 9 * *",
};

void expect_in(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t p = out.find(t, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << t << "\n--- output:\n" << out;
    if (p != std::string::npos) at = p + t.size();
  }
}

// Nothing of a grid that was not completed is left in the workspace: neither the grid nor a
// temporary directory beside it.
void expect_no_grid(const TempDir& dir, const std::string& grid) {
  for (const auto& name : dir.list("ws")) {
    EXPECT_NE(name, grid);
    EXPECT_NE(name.rfind("." + grid + ".", 0), 0u) << name;
  }
}

TEST(TovranZemexec, WorkedExampleGridsTheEntireCoverage) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  auto r = tovtest::zemexec(dir.path, "TOVRAN ws/roads V # # # ws/roadgrid 10\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(r.out, {"Number of Rows    = 5", "Number of Columns = 5", "AOK"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "roadgrid"), kWorked);
  zemfix::Grid g = tovtest::read_grid(dir.path, "roadgrid");
  EXPECT_EQ(g.type, 1);
  EXPECT_EQ(g.x0, -2.0);
  EXPECT_EQ(g.y0, -2.0);
  EXPECT_EQ(g.width, 10.0);
  EXPECT_EQ(g.height, 10.0);
}

TEST(TovranZemexec, WeightTableAndBackground) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  auto r = tovtest::zemexec(dir.path,
                            "TOVRAN ws/roads V # # ws/weights ws/weighted 10\n"
                            "TOVRAN ws/roads V # # # ws/zero 10 ZERO\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "weighted"),
            (Rows{"* * 9 * *", "* * 9 * *", "5 5 5 5 5", "* * 9 * *", "* * 9 * *"}));
  EXPECT_EQ(tovtest::grid_rows(dir.path, "zero"),
            (Rows{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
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

// 4992 or 4993 copies of one line, all active in the same row.
std::string copies(int n) {
  std::string s = "coverage many double\n";
  for (int i = 1; i <= n; ++i) s += "  arc " + std::to_string(i) + "\n    1 1\n    9 1\n";
  return s + "  bnd 0 0 10 10\nend\n";
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TovranCases : public ::testing::TestWithParam<Case> {};

TEST_P(TovranCases, Run) {
  const Case& c = GetParam();
  TempDir dir;
  tovtest::build(dir.path, std::string(kRoads) + c.extra);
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

const std::string kMany4992 = copies(4992), kMany4993 = copies(4993);

INSTANTIATE_TEST_SUITE_P(
    Table, TovranCases,
    ::testing::Values(
        Case{"FloatItem", "", "TOVRAN ws/roads F # # # ws/g 10\n", {"AOK"}, true,
             {"* * 7.25 * *", "* * 7.25 * *", "2.5 2.5 7.25 2.5 2.5", "* * 7.25 * *", "* * 7.25 * *"}, 2},
        Case{"LookupTable", "", "TOVRAN ws/roads V ws/landuse CLASS # ws/g 10\n", {"AOK"}, true,
             {"* * 90 * *", "* * 90 * *", "50 50 90 50 50", "* * 90 * *", "* * 90 * *"}},
        Case{"ArcNumbersWithoutItem", "", "TOVRAN ws/roads # # # # ws/g 10\n", {"AOK"}, true,
             {"* * 2 * *", "* * 2 * *", "1 1 2 1 1", "* * 2 * *", "* * 2 * *"}},
        // The window (0, 0, 95, 50) with cell 10: 9 columns end at 90 < 95, so 10; 5 rows end
        // exactly at 50.
        Case{"GivenWindow", "", "SETWINDOW 0 0 95 50\nTOVRAN ws/roads V # # # ws/g 10\n",
             {"Number of Rows    = 5", "Number of Columns = 10", "AOK"}, true,
             {"* * 9 * * * * * * *", "* * 9 * * * * * * *", "5 5 9 5 5 * * * * *", "* * 9 * * * * * * *",
              "* * 9 * * * * * * *"}},
        Case{"SessionCellSize", "", "SETCELL 10\nTOVRAN ws/roads V # # # ws/g\n", {"AOK"}, true, kWorked},
        Case{"NoCellSize", "", "TOVRAN ws/roads V # # # ws/g\n", {"Cell Size is 0.0", "FATAL"}, false, {}},
        Case{"NegativeCellSize", "", "TOVRAN ws/roads V # # # ws/g -10\n",
             {"Bad Grid Cell size.", "Unable to grid coverage.", "ERROR"}, false, {}},
        // A box (0, 0)-(100, 50) with cell 10: origin (-5, -5); -5 + 10 x 10 = 95 is not beyond
        // 100, so 11 columns; 6 rows.
        Case{"EntireCoverageExtent",
             "coverage wide double\n  arc 1\n    1 1\n    99 49\n  bnd 0 0 100 50\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      3\n  end\nend\n",
             "TOVRAN ws/wide V # # # ws/g 10\n", {"Number of Rows    = 6", "Number of Columns = 11", "AOK"}, true,
             {"* * * * * * * * * 3 3", "* * * * * * * 3 3 3 *", "* * * * * 3 3 3 * * *", "* * * 3 3 3 * * * * *",
              "* 3 3 3 * * * * * * *", "3 3 * * * * * * * * *"}},
        // A box (0, 0)-(95, 45) with cell 10: the grid ends just beyond it, with an eleventh
        // column and a sixth row. Lines along the box's right and top edges (x = 95, y = 45)
        // move inward, into column 10 and row 5; diagonals through cell corners up to the
        // box's corner keep to the cells they cross.
        Case{"EntireCoverageBoxEdges",
             "coverage edge double\n  arc 1\n    95 5\n    95 40\n  arc 2\n    5 45\n    90 45\n"
             "  arc 3\n    15 5\n    55 45\n  arc 4\n    55 5\n    95 45\n  bnd 0 0 95 45\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      1\n      2\n      3\n      4\n  end\nend\n",
             "TOVRAN ws/edge V # # # ws/g 10\n", {"Number of Rows    = 6", "Number of Columns = 11", "AOK"}, true,
             {"* * * * * * * * * * *", "* 2 2 2 2 3 2 2 2 4 *", "* * * * 3 * * * 4 1 *", "* * * 3 * * * 4 * 1 *",
              "* * 3 * * * 4 * * 1 *", "* * * * * * * * * * *"}},
        Case{"UnusableWeightTable", "", "TOVRAN ws/roads V # # ws/landuse ws/g 10\n",
             {"Item \"CODE\" not found in weight table.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"CharacterItem", "", "TOVRAN ws/roads NAME # # # ws/g 10\n",
             {"The input QIRO item must be numeric.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"MissingItem", "", "TOVRAN ws/roads NOSUCH # # # ws/g 10\n",
             {"Cannot access input grid codes.", "Unable to grid coverage.", "ERROR"}, false, {}},
        // The value of the first arc is checked too, and the limit is 2147483646.
        Case{"ValueTooLarge",
             "coverage big double\n  arc 1\n    3 23\n    47 23\n  arc 2\n    27 3\n    27 47\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      2147483647\n      1\n  end\nend\n",
             "TOVRAN ws/big V # # # ws/g 10\n",
             {"An integer GRID cannot store value larger than 2147483646", "Unable to grid coverage.", "ERROR"}, false,
             {}},
        Case{"ValueTooSmall",
             "coverage small double\n  arc 1\n    3 23\n    47 23\n  arc 2\n    27 3\n    27 47\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      1\n      -2147483647\n  end\nend\n",
             "TOVRAN ws/small V # # # ws/g 10\n",
             {"An integer GRID cannot store value smaller than -2147483646", "Unable to grid coverage.", "ERROR"},
             false, {}},
        Case{"LargestValuesPass",
             "coverage edge double\n  arc 1\n    3 23\n    47 23\n  arc 2\n    27 3\n    27 47\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      2147483646\n      -2147483646\n  end\nend\n",
             "TOVRAN ws/edge V # # # ws/g 10\n", {"AOK"}, true,
             {"* * -2147483646 * *", "* * -2147483646 * *",
              "2147483646 2147483646 -2147483646 2147483646 2147483646", "* * -2147483646 * *",
              "* * -2147483646 * *"}},
        // A real value of -9999 stays a value; only cells that no line reaches get the
        // background.
        Case{"MinusNineNineNineNineIsData",
             "coverage neg double\n  arc 1\n    3 23\n    47 23\n  bnd 3 3 47 47\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      -9999\n  end\nend\n",
             "TOVRAN ws/neg V # # # ws/g 10 ZERO\n", {"AOK"}, true,
             {"0 0 0 0 0", "0 0 0 0 0", "-9999 -9999 -9999 -9999 -9999", "0 0 0 0 0", "0 0 0 0 0"}},
        // An arc without a record in the attribute table has no value: an error, not a zero.
        Case{"MissingAttributeRecord",
             "coverage short double\n  arc 1\n    3 23\n    47 23\n  arc 2\n    27 3\n    27 47\n"
             "  table aat\n    item V 4 5 B 0\n    rows\n      5\n  end\nend\n",
             "TOVRAN ws/short V # # # ws/g 10\n",
             {"Cannot read the cell value of arc 2.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"GridOutsideCoverage", "", "SETWINDOW 1000 1000 1100 1100\nTOVRAN ws/roads V # # # ws/g 10\n",
             {"Warning - There are no lines within the grid.", "Unable to grid coverage.", "ERROR"}, false, {}},
        Case{"FullActiveTable4992", kMany4992.c_str(), "TOVRAN ws/many # # # # ws/g 10\n", {"AOK"}, true,
             {"* *", "1 1"}},
        Case{"FullActiveTable4993", kMany4993.c_str(), "TOVRAN ws/many # # # # ws/g 10\n",
             {"Segment scratch space full.", "Regrid with a narrower grid.", "Unable to grid coverage.", "ERROR"},
             false, {}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Run mode 3 never asks: an existing output grid is refused and stays as it was.
TEST(TovranZemexec, ExistingGridIsRefusedWithoutPrompt) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  auto first = tovtest::zemexec(dir.path, "TOVRAN ws/roads V # # # ws/g 10\n");
  ASSERT_EQ(first.code(), 0) << first.out;
  auto again = tovtest::zemexec(dir.path, "TOVRAN ws/roads V # # ws/weights ws/g 10\n");
  EXPECT_NE(again.code(), 0);
  expect_in(again.out, {"Output GRID", "exists", "Cannot create output grid file.", "Unable to grid coverage.",
                        "ERROR"});
  EXPECT_EQ(again.out.find("replace"), std::string::npos) << again.out;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kWorked);
  // Only the grid itself: no temporary grid was left beside it.
  int grids = 0;
  for (const auto& n : dir.list("ws")) grids += n == "g" || n.rfind(".g.", 0) == 0;
  EXPECT_EQ(grids, 1);
}

// On a terminal the sweep reports its progress row by row, to 100%.
TEST(TovranZemexec, ProgressReportOnATerminal) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  const std::string line = "ZEMBIN='" + tovtest::kBin + "' '" + tovtest::kBin + "/zemexec' -c 'TOVRAN ws/roads V # # # ws/g 10'";
  auto r = tovtest::run({"/usr/bin/env", "script", "-qec", line, dir / "typescript"}, dir.path);
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  expect_in(tovtest::slurp(dir / "typescript"),
            {"Number of Columns = 5", "Percentage of Gridded Cells...", "100%", "AOK"});
}

// Diagonals through cell corners burn only the cells they cross, never those they touch at a
// corner, in both directions and whether or not the coverage's box ends at the line's ends. A
// line on the grid's top or right edge, where the box ends too, still falls in the last row
// or column.
TEST(TovranZemexec, LinesThroughCellCorners) {
  struct Corner {
    const char* name;
    const char* xy;   // the arc's vertices
    const char* bnd;
    const char* window;
    Rows grid;
  };
  const Rows falling = {"* * * *", "7 * * *", "* 7 * *", "* * 7 *", "* * * 7", "* * * *"};
  const Rows rising = {"* * * *", "* * * 7", "* * 7 *", "* 7 * *", "7 * * *", "* * * *"};
  for (const Corner& c : {
           Corner{"upper left to lower right, box at the line's ends", "5 45\n    35 15", "5 15 35 45", "0 0 40 60",
                  falling},
           Corner{"upper left to lower right, wider box", "5 45\n    35 15", "0 0 40 60", "0 0 40 60", falling},
           Corner{"lower left to upper right, box at the line's ends", "5 15\n    35 45", "5 15 35 45", "0 0 40 60",
                  rising},
           Corner{"lower left to upper right, drawn downwards", "35 45\n    5 15", "5 15 35 45", "0 0 40 60", rising},
           Corner{"through the corners of a larger grid", "1005 1045\n    1035 1015", "1005 1015 1035 1045",
                  "1000 1000 1040 1060", falling},
           Corner{"horizontal on the grid's top edge", "5 60\n    35 60", "5 60 35 60", "0 0 40 60",
                  {"7 7 7 7", "* * * *", "* * * *", "* * * *", "* * * *", "* * * *"}},
           Corner{"vertical on the grid's right edge", "40 5\n    40 35", "40 5 40 35", "0 0 40 60",
                  {"* * * *", "* * * *", "* * * 7", "* * * 7", "* * * 7", "* * * 7"}},
       }) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    tovtest::build(dir.path, std::string("coverage diag double\n  arc 1\n    ") + c.xy + "\n  bnd " + c.bnd +
                                 "\n  table aat\n    item V 4 5 B 0\n    rows\n      7\n  end\nend\n");
    auto r = tovtest::zemexec(dir.path, std::string("SETWINDOW ") + c.window + "\nTOVRAN ws/diag V # # # ws/g 10\n");
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), c.grid);
  }
}

// Lengths are measured in cells whatever the cell size: cells of two million map units keep
// the pieces of a line, none of which is longer than a cell's diagonal.
TEST(TovranZemexec, LargeCellsKeepTheirLengths) {
  TempDir dir;
  tovtest::build(dir.path,
                 "coverage big double\n  arc 1\n    1000000 3000000\n    7000000 3000000\n  bnd 1000000 3000000 "
                 "7000000 3000000\n  table aat\n    item V 4 5 B 0\n    rows\n      7\n  end\nend\n");
  auto r = tovtest::zemexec(dir.path, "SETWINDOW 0 0 8000000 6000000\nTOVRAN ws/big V # # # ws/g 2000000\n");
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"* * * *", "7 7 7 7", "* * * *"}));
}

// A coverage whose BND cannot be read is an error, not an extent of garbage.
TEST(TovranZemexec, UnreadableBndIsAnError) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  ASSERT_EQ(::unlink((dir / "ws/roads/bnd.adf").c_str()), 0);
  auto r = tovtest::zemexec(dir.path, "TOVRAN ws/roads V # # # ws/g 10\n");
  EXPECT_NE(r.code(), 0);
  expect_in(r.out, {"Cannot read input coverage BND file.", "Unable to grid coverage.", "ERROR"});
  expect_no_grid(dir, "g");
}

}  // namespace
