// MESKIL in run modes 1 and 2: the argument stream written as the shell will write it, the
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

const char* const kFixture = R"(
coverage e8 double
  polygon 2
    ring 0 30, 20 20, 40 10, 40 40, 0 40
  polygon 3
    ring 0 0, 40 0, 40 10, 20 20, 0 30
  table pat
    item V  4 5 B 0
    rows
      0
      5
      9
  end
end
grid old int
  origin 0 0
  cell 1
  rows
    42
end
)";

const Rows kEntire{"5 5 5 5", "9 5 5 5", "9 9 9 5", "9 9 9 9"};

struct Outcome {
  tovtest::Result run;
  std::string word;  // the completion word of the status file
};

// Writes a mode-1 or mode-2 stream for the output grid, runs meskil with the replies on
// standard input, and reads the completion word.
Outcome run_mode(const TempDir& dir, int32_t mode, const std::string& grid, const std::string& replies) {
  const std::string base = dir / "mes";
  Ftext<128> stream, status;
  GENSFN(stream, status, Fstr(base));
  {
    teststream::Writer w(stream.str());
    w.integer(mode).pager().rel();
    w.str("ws/e8").str("V").str("").str("").str("").str(grid);
    w.closing(false);
  }
  tovtest::spit(dir / "replies", replies);
  Outcome o;
  o.run = tovtest::run({tovtest::kBin + "/meskil", base}, dir.path, dir / "replies");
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

TEST(MeskilPrompts, RectangularCellsWithGivenOriginAndSize) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  // A single number, a negative height, then 10 by 20; not the entire coverage; origin
  // (0, 0); 2 rows and 0 columns, then 2 by 4. No background is asked for.
  auto o = run_mode(dir, 1, "ws/g", "10\n10 -5\n10 20\nno\n0 0\n2 0\n2 4\n");
  EXPECT_EQ(o.word, "AOK") << o.run.out << o.run.err;
  expect_in(o.run.out, {"Real value expected.", "Incorrect Cell Size.", "Incorrect Grid Size.",
                        "Number of Rows    = 2", "Number of Columns = 4"});
  EXPECT_EQ(o.run.out.find("background"), std::string::npos);
  // Cells of 10 by 20: in the top row (y 20 to 40) B holds 0.375 and 0.125 of the first two
  // cells, in the bottom row A holds 0.125 and 0.375 of the last two.
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"5 5 5 5", "9 9 9 9"}));
  zemfix::Grid g = tovtest::read_grid(dir.path, "g");
  EXPECT_EQ(g.width, 10.0);
  EXPECT_EQ(g.height, 20.0);
}

TEST(MeskilPrompts, SquareCellsEntireCoverage) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  // 0 and a word are refused; a reply that starts with Y means the entire coverage.
  auto o = run_mode(dir, 2, "ws/g", "0\nten\n10\nYes\n");
  EXPECT_EQ(o.word, "AOK") << o.run.out << o.run.err;
  expect_in(o.run.out, {"Incorrect Cell Size.", "Real value expected.", "Number of Rows    = 4"});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kEntire);
}

// The end of the replies at any prompt ends the command "ERROR" and leaves no grid.
TEST(MeskilPrompts, EndOfInputEndsTheCommand) {
  struct EndCase {
    int32_t mode;
    const char* replies;
    const char* prompt;
  };
  for (const EndCase& c : {EndCase{1, "", "Cell Size (width, height)"},
                           EndCase{2, "10\n", "Convert the Entire Coverage? (Y/N)"},
                           EndCase{2, "10\nn\n", "Grid Origin (x, y)"},
                           EndCase{2, "10\nn\n1 2\n", "Grid Size (nrows, ncolumns)"}}) {
    SCOPED_TRACE(c.replies);
    TempDir dir;
    tovtest::build(dir.path, kFixture);
    auto o = run_mode(dir, c.mode, "ws/g", c.replies);
    EXPECT_EQ(o.word, "ERROR") << o.run.out << o.run.err;
    expect_in(o.run.out, {std::string("End of input at the prompt: ") + c.prompt});
    EXPECT_FALSE(tovtest::exists(dir / "ws/g"));
  }
}

// An existing grid is replaced only after a yes.
TEST(MeskilPrompts, ReplaceExistingGridOnlyAfterYes) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  auto no = run_mode(dir, 2, "ws/old", "10\ny\nn\n");
  EXPECT_EQ(no.word, "ERROR") << no.run.out;
  expect_in(no.run.out, {"Output GRID", "exists", "Cannot create output grid file.", "Unable to grid coverage."});
  EXPECT_EQ(tovtest::grid_rows(dir.path, "old"), Rows{"42"});
  auto yes = run_mode(dir, 2, "ws/old", "10\ny\nY\n");
  EXPECT_EQ(yes.word, "AOK") << yes.run.out;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "old"), kEntire);
}

}  // namespace
