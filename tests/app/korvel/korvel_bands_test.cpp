// KORVEL's result never depends on a tuning setting: generated grids (random thin and wide
// lines, lines with holes, noise, staircases, long wavy lines 1 to 3 cells wide that cross one
// another) run through the shell on 1, 2 and 8 threads, each with the grid in one band and in
// many, with THIN and NOTHIN, with and without an item (and THIN with the filter where there are
// holes and gaps to close), give the same coverage arc for arc and the same messages for the
// same band, and every run ends "AOK".
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "fixture.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

using testchild::last_line;

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// KORVEL on the grid "g" of a fresh workspace on `threads` threads under the budget ("" = the
// default), its coverage dumped back. The run's output goes to `out`.
std::string run(const std::vector<int32_t>& cells, int32_t rows, int32_t cols, const std::string& options,
                const std::string& budget, int32_t threads, std::string& out) {
  testchild::TempDir dir;
  kvt::write_grid(dir / "g", rows, cols, cells, 10);
  std::map<std::string, std::optional<std::string>> env{
      {"ZEMBIN", kBin}, {"KORVEL_BAND_BUDGET", std::nullopt}, {"KORVEL_THREADS", std::to_string(threads)}};
  if (!budget.empty()) env["KORVEL_BAND_BUDGET"] = budget;
  testchild::Result r = testchild::run({kBin + "/zemexec", "-c", "KORVEL g o o.par POSITIVE " + options}, dir.path, env);
  out = r.out + r.err;
  testchild::Result d = testchild::run({kBin + "/zemfix", "dump", ".", "o"}, dir.path);
  return d.code() == 0 ? d.out : "<no dump: " + d.err + ">";
}

struct Kind {
  const char* name;
  int32_t kind;
  uint32_t seed;
  bool filter;  // also THIN with the filter
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class KorvelBands : public testing::TestWithParam<Kind> {};

TEST_P(KorvelBands, SameArcsOnAnyThreadsInOneBandAndInMany) {
  const int32_t rows = 170, cols = 120;
  struct Options {
    const char* text;
    int32_t per_cell;  // bytes a cell takes in the band
  };
  const Options options[] = {{"THIN NOFILTER 0", 7}, {"THIN NOFILTER 0 V", 11}, {"NOTHIN NOFILTER 0", 2},
                             {"NOTHIN NOFILTER 0 V", 6}, {"THIN FILTER 1 V", 11}};
  const Kind& k = GetParam();
  const std::vector<int32_t> cells = kvt::generated(k.seed, rows, cols, k.kind);
  for (const Options& o : options) {
    if (std::string(o.text).find(" FILTER") != std::string::npos && !k.filter) continue;
    const char* opt = o.text;
    SCOPED_TRACE(testing::Message() << k.name << ", " << opt);
    std::string out;
    const std::string one = run(cells, rows, cols, opt, "", 1, out);
    ASSERT_EQ(last_line(out), "AOK") << out;
    EXPECT_EQ(out.find("--- Band"), std::string::npos) << out;
    ASSERT_GT(count_of(one, "\n  arc "), 10) << one.substr(0, 2000);
    // Budgets for bands of 20 and of 60 rows (a band holds at least the rows its steps look
    // at, some 50 with THIN), each on one thread and on several: the messages of one budget
    // are the same on any number of threads.
    for (const int32_t band : {0, 20, 60}) {
      const std::string budget = band == 0 ? "" : std::to_string(o.per_cell * (cols + 2) * band);
      std::string first_out;
      for (const int32_t threads : {1, 2, 8}) {
        if (band == 0 && threads == 1) {
          first_out = out;
          continue;
        }
        SCOPED_TRACE(testing::Message() << "budget " << budget << ", threads " << threads);
        std::string run_out;
        const std::string many = run(cells, rows, cols, opt, budget, threads, run_out);
        ASSERT_EQ(last_line(run_out), "AOK") << run_out;
        if (band > 0) {
          EXPECT_GT(count_of(run_out, "--- Band"), 2) << run_out;
        }
        EXPECT_EQ(many, one);
        if (threads == 1) {
          first_out = run_out;
        } else {
          EXPECT_EQ(run_out, first_out);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KorvelBands,
                         testing::Values(Kind{"thin lines", kvt::kStrokesThin, 11, false},
                                         Kind{"wide lines", kvt::kStrokesWide, 12, false},
                                         Kind{"lines with holes", kvt::kStrokesHoles, 13, true},
                                         Kind{"noise", kvt::kNoise, 14, true},
                                         Kind{"staircases", kvt::kStaircases, 15, false},
                                         Kind{"wavy wide lines", kvt::kWavyWide, 16, true}),
                         [](const testing::TestParamInfo<Kind>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

}  // namespace
