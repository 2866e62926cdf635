// PUNDRA in run mode 2: the prompts of the gridding commands, answered from standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "mobase/stream.h"
#include "streams.h"

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

// Rows of the table follow the labels: the point at (2, 18) has V 7, the point at (15, 5) has V 4.
const char* const kFixture = R"(
coverage pts double
  label 1 at 2 18
  label 2 at 15 5
  table pat
    item V  4 5 B 0
    rows
      7
      4
  end
end
)";

struct Outcome {
  tovtest::Result run;
  std::string word;
};

Outcome run_mode(const TempDir& dir, const std::string& replies) {
  const std::string base = dir / "pun";
  Ftext<128> stream, status;
  GENSFN(stream, status, Fstr(base));
  {
    // The block ends the writer's lifetime before the command starts reading the stream.
    teststream::Writer w(stream.str());
    w.integer(2).pager().rel();
    w.str("ws/pts").str("V").str("").str("").str("").str("ws/g");
    w.closing(false);
  }
  tovtest::spit(dir / "replies", replies);
  Outcome o;
  o.run = tovtest::run({tovtest::kBin + "/pundra", base}, dir.path, dir / "replies");
  std::string word = tovtest::slurp(status.str());
  // Without a blank or newline the whole text is the word; an empty status gives an empty word,
  // which fails the comparison.
  o.word = word.substr(0, word.find_first_of(" \n"));
  return o;
}

TEST(PundraPrompts, GivenOriginAndSizeWithZeroBackground) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  // Replies in prompt order: cell size, not the entire coverage, origin, rows and columns,
  // background.
  auto o = run_mode(dir, "10\nn\n0 0\n2 2\nZero\n");
  EXPECT_EQ(o.word, "AOK") << o.run.out << o.run.err;
  EXPECT_NE(o.run.out.find("Number of Rows    = 2"), std::string::npos) << o.run.out;
  // With cells of 10, (2, 18) falls in the upper left cell and (15, 5) in the lower right; the two
  // cells without points get the 0.
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), (Rows{"7 0", "0 4"}));
}

TEST(PundraPrompts, EndOfInputAtTheBackgroundPrompt) {
  TempDir dir;
  tovtest::build(dir.path, kFixture);
  // The yes skips origin and size, so the replies run out at the background.
  auto o = run_mode(dir, "10\ny\n");
  EXPECT_EQ(o.word, "ERROR") << o.run.out << o.run.err;
  EXPECT_NE(o.run.out.find("End of input at the prompt: Enter background value (NODATA | ZERO)"), std::string::npos)
      << o.run.out;
  EXPECT_FALSE(tovtest::exists(dir / "ws/g"));
}

}  // namespace
