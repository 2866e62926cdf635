// TOVRAN in run modes 1 and 2: the argument stream written as the shell will write it, the
// replies read from standard input (the reply source until the interpreter takes over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "mobase/stream.h"
#include "streams.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

const std::string kRoads = std::string(tovtest::kCrossingRoads) + R"(
grid old int
  origin 0 0
  cell 1
  rows
    42
end
)";

struct Outcome {
  tovtest::Result run;
  std::string word;  // the completion word of the status file
};

// Writes a mode-1 or mode-2 stream for the output grid, runs tovran with the replies on
// standard input, and reads the completion word.
Outcome run_mode(const TempDir& dir, int32_t mode, const std::string& grid, const std::string& replies,
                 const std::string& cover = "ws/roads") {
  const std::string base = dir / "tov";
  Ftext<128> stream, status;
  GENSFN(stream, status, Fstr(base));
  {
    teststream::Writer w(stream.str());
    w.integer(mode).pager().rel();
    w.str(cover).str(cover == "ws/roads" ? "V" : "").str("").str("").str("").str(grid);
    w.closing(false);
  }
  tovtest::spit(dir / "replies", replies);
  Outcome o;
  o.run = tovtest::run({tovtest::kBin + "/tovran", base}, dir.path, dir / "replies");
  std::string word = tovtest::slurp(status.str());
  o.word = word.substr(0, word.find_first_of(" \n"));
  return o;
}

void expect_in(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t p = out.find(t, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << t << "\n--- output:\n" << out;
    if (p != std::string::npos) at = p + t.size();
  }
}

TEST(TovranPrompts, RectangularCellsWithGivenOriginAndSize) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  // A single number, a negative height, then 10 by 5; not the entire coverage; origin (0, 0);
  // 100 rows and 0 columns, then 10 by 5; a shortened keyword, then zero in small letters.
  auto o = run_mode(dir, 1, "ws/g",
                    "10\n10 -5\n10 5\nno\n0 0\n100 0\n10 5\nzer\nzero\n");
  EXPECT_EQ(o.word, "AOK") << o.run.out << o.run.err;
  expect_in(o.run.out, {"Real value expected.", "Incorrect Cell Size.", "Incorrect Grid Size.",
                        "Wrong background value specification", "Number of Rows    = 10",
                        "Number of Columns = 5"});
  // Arc 1 at y' = 23 / 5 + 1 = 5.6 in row 5; arc 2 in column 3 over every row, reaching the
  // centre first.
  Rows rows(10, "0 0 9 0 0");
  rows[5] = "5 5 9 5 5";
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), rows);
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  EXPECT_EQ(g.width, 10.0);
  EXPECT_EQ(g.height, 5.0);
  EXPECT_EQ(g.x0, 0.0);
  EXPECT_EQ(g.y0, 0.0);
}

TEST(TovranPrompts, SquareCellsEntireCoverageDefaultBackground) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  // 0 and a word are refused; any reply that starts with Y means the entire coverage; an
  // empty reply chooses NODATA.
  auto o = run_mode(dir, 2, "ws/g", "0\nten\n10\nYes please\n\n");
  EXPECT_EQ(o.word, "AOK") << o.run.out << o.run.err;
  expect_in(o.run.out, {"Incorrect Cell Size.", "Real value expected.", "Number of Rows    = 5"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (Rows{"* * 9 * *", "* * 9 * *", "5 5 9 5 5", "* * 9 * *", "* * 9 * *"}));
}

// The end of the replies at any prompt ends the command "ERROR" and leaves no grid.
TEST(TovranPrompts, EndOfInputEndsTheCommand) {
  struct EndCase {
    int32_t mode;
    const char* replies;
    const char* prompt;
  };
  for (const EndCase& c : {EndCase{1, "", "Cell Size (width, height)"},
                           EndCase{1, "10\n", "Cell Size (width, height)"},
                           EndCase{2, "10\n", "Convert the Entire Coverage(Y/N)?"},
                           EndCase{2, "10\nn\n1 2\n", "Grid Size (nrows, ncolumns)"},
                           EndCase{2, "10\ny\n", "Enter background value (NODATA | ZERO)"},
                           EndCase{2, "10\ny\nzer\n", "Enter background value (NODATA | ZERO)"}}) {
    SCOPED_TRACE(c.replies);
    TempDir dir;
    tovtest::build(dir.path, kRoads);
    auto o = run_mode(dir, c.mode, "ws/g", c.replies);
    EXPECT_EQ(o.word, "ERROR") << o.run.out << o.run.err;
    expect_in(o.run.out, {std::string("End of input at the prompt: ") + c.prompt});
    EXPECT_FALSE(tovtest::exists(dir / "ws/g"));
  }
}

// An existing grid is replaced only after a yes, and then only once the new grid is complete.
TEST(TovranPrompts, ReplaceExistingGridOnlyAfterYes) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  for (const char* no : {"n\n", "\n", ""}) {
    auto o = run_mode(dir, 2, "ws/old", std::string("10\ny\n\n") + no);
    EXPECT_EQ(o.word, "ERROR") << o.run.out;
    expect_in(o.run.out, {"Output GRID", "exists", "Cannot create output grid file.", "Unable to grid coverage."});
    EXPECT_EQ(tovtest::grid_rows(dir.path, "old"), Rows{"42"});
  }
  auto yes = run_mode(dir, 2, "ws/old", "10\ny\n\nY\n");
  EXPECT_EQ(yes.word, "AOK") << yes.run.out;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "old"),
            (Rows{"* * 9 * *", "* * 9 * *", "5 5 9 5 5", "* * 9 * *", "* * 9 * *"}));
}

// A replacement that fails (the active table overflows) leaves the old grid as it was, and
// nothing of the new one.
TEST(TovranPrompts, FailedReplacementKeepsTheOldGrid) {
  TempDir dir;
  std::string many = "coverage many double\n";
  for (int i = 1; i <= 4993; ++i) many += "  arc " + std::to_string(i) + "\n    1 1\n    9 1\n";
  tovtest::build(dir.path, std::string(kRoads) + many + "  bnd 0 0 10 10\nend\n");
  auto o = run_mode(dir, 2, "ws/old", "10\ny\n\nY\n", "ws/many");
  EXPECT_EQ(o.word, "ERROR") << o.run.out;
  expect_in(o.run.out, {"Segment scratch space full.", "Unable to grid coverage."});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "old"), Rows{"42"});
  for (const auto& n : dir.list("ws")) EXPECT_NE(n.rfind(".old.", 0), 0u) << n;
}

}  // namespace
