// The gridding commands' shared steps in each command: the value checks of the output step
// (the limits' wording, the records checked, a character item) and the argument stream's run
// mode and background, which the shared main routine reads and reports with the command's
// name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "mobase/stream.h"
#include "streams.h"

namespace {

using tovtest::expect_in;
using tovtest::TempDir;

// The attribute table of each coverage: V (integers), NAME (text), FIRST (a value too large for
// a float grid in record 1 only) and LATER (the same in record 2 only), and a third record.
std::string table(const char* name) {
  return std::string("  table ") + name + R"(
    item V      4   5  B  0
    item NAME   8   8  C  0
    item FIRST  8  18  F  5
    item LATER  8  18  F  5
    rows
      5  a  1e39  1
      9  b  2     1e39
      7  c  3     3
  end
end
)";
}

// One dataset per command: lines, two polygons (record 1 of their table is the universe
// polygon), points.
std::string fixture() {
  return "coverage lines double\n  arc 1\n    0 0\n    30 30\n  arc 2\n    0 30\n    30 0\n  arc 3\n    5 25\n"
         "    25 25\n  bnd 0 0 30 30\n" +
         table("aat") +
         "coverage halves double\n  polygon 2\n    ring 0 0, 15 0, 15 30, 0 30\n  polygon 3\n"
         "    ring 15 0, 30 0, 30 30, 15 30\n" +
         table("pat") + "coverage pts double\n  label 1 at 5 25\n  label 2 at 25 5\n  label 3 at 15 15\n" +
         table("pat");
}

struct Case {
  const char* line;                // the command line, on the dataset of its command
  std::vector<std::string> texts;  // expected in the output, in order
  bool ok;
  const char* absent = nullptr;    // a text the output must not hold
};

TEST(GridsysCommands, ValueChecksInEachCommand) {
  const std::string kFloatLimit = "A float GRID cannot store value larger than 3.40282";
  const std::string kFailed = "Unable to grid coverage.";
  for (const Case& c : {
           // The float limit is worded by each command; PUNDRA's reads "An".
           Case{"TOVRAN ws/lines LATER # # # ws/g 10", {kFloatLimit, kFailed, "ERROR"}, false},
           Case{"MESKIL ws/halves LATER # # # ws/g 10", {kFloatLimit, kFailed, "ERROR"}, false},
           Case{"PUNDRA ws/pts LATER # # # ws/g 10", {"An f" + kFloatLimit.substr(3), kFailed, "ERROR"}, false},
           // Record 1 is checked where it is a feature; MESKIL's is the universe polygon, whose
           // value is never used: the grid is made.
           Case{"TOVRAN ws/lines FIRST # # # ws/g 10", {kFloatLimit, kFailed, "ERROR"}, false},
           Case{"PUNDRA ws/pts FIRST # # # ws/g 10", {kFloatLimit.substr(3), kFailed, "ERROR"}, false},
           Case{"MESKIL ws/halves FIRST # # # ws/g 10", {"Number of Rows", "AOK"}, true, "cannot store"},
           // A character item: TOVRAN and PUNDRA warn; MESKIL only fails.
           Case{"TOVRAN ws/lines NAME # # # ws/g 10", {"The input QIRO item must be numeric.", kFailed}, false},
           Case{"PUNDRA ws/pts NAME # # # ws/g 10", {"The input QIRO item must be numeric.", kFailed}, false},
           Case{"MESKIL ws/halves NAME # # # ws/g 10", {kFailed, "ERROR"}, false, "must be numeric"},
       }) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    tovtest::build(dir.path, fixture());
    auto r = tovtest::zemexec(dir.path, std::string(c.line) + "\n");
    EXPECT_EQ(r.code() == 0, c.ok) << r.out << r.err;
    expect_in(r.out, c.texts);
    if (c.absent) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    }
    EXPECT_EQ(tovtest::exists(dir / "ws/g"), c.ok);
  }
}

// Runs a command on a stream of the run mode `mode`; in run mode 3 the stream carries the
// names, the cell size, the background `background` and the grid settings. The completion
// word and the output.
struct Outcome {
  std::string word;
  std::string out;
};

Outcome run_stream(const TempDir& dir, const std::string& command, int32_t mode, int32_t background) {
  const std::string base = dir / "args";
  Ftext<128> stream, status;
  GENSFN(stream, status, Fstr(base));
  {
    teststream::Writer w(stream.str());
    w.integer(mode);
    if (mode == 3) {
      w.rel();
      w.str("ws/x").str("").str("").str("").str("").str("ws/g");
      w.dbl(10.0).integer(background).grid();
      w.closing(false);
    }
  }
  auto r = tovtest::run({tovtest::kBin + "/" + command, base}, dir.path);
  std::string word = tovtest::slurp(status.str());
  return {word.substr(0, word.find_first_of(" \n")), r.out + r.err};
}

TEST(GridsysCommands, StreamFaultsNameTheCommand) {
  struct StreamCase {
    const char* command;
    int32_t mode;
    int32_t background;
    const char* message;
  };
  for (const StreamCase& c : {
           StreamCase{"tovran", 4, 0, "Bad run mode on the argument stream (TOVRAN)"},
           StreamCase{"meskil", 0, 0, "Bad run mode on the argument stream (MESKIL)"},
           StreamCase{"pundra", 4, 0, "Bad run mode on the argument stream (PUNDRA)"},
           StreamCase{"tovran", 3, 7, "Bad background on the argument stream (TOVRAN)"},
           StreamCase{"pundra", 3, 2, "Bad background on the argument stream (PUNDRA)"},
       }) {
    SCOPED_TRACE(std::string(c.command) + " " + c.message);
    TempDir dir;
    const Outcome o = run_stream(dir, c.command, c.mode, c.background);
    EXPECT_EQ(o.word, "FATAL");
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
  }
}

}  // namespace
