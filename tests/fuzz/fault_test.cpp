// Fault injection end to end: each command run through zemexec with its n-th write, rename or
// big allocation failing (ZEM_FAULT), for every n until the run no longer reaches the n-th one.
// Every failed run ends "ERROR" or "FATAL" with a message; each of its outputs (a coverage with
// its tables, a grid, a file) is as before the run or whole and equal to that of a good run (an
// older file that the command replaces stays until the new one is whole), nothing temporary is
// left in the workspace or the scratch directory, and the inputs are unchanged. With the outputs
// there already from an earlier run, the command refuses them and they stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"

namespace {

using e2e::Case;
using e2e::TempDir;

constexpr int kMostFaults = 2000;  // a bound on n, far above what the fixtures need

struct Outcome {
  bool injected = false;
  e2e::Result r;
};

Outcome run_with_fault(const Case& c, const std::string& dir, const std::string& fault) {
  std::vector<std::string> env = e2e::run_env(dir);
  env.push_back("ZEM_FAULT=" + fault + "@" + c.program);
  Outcome o;
  o.r = e2e::zemexec(dir, std::string(c.line) + "\n", env);
  const std::string kind = fault.substr(0, fault.find(':')), n = fault.substr(fault.find(':') + 1);
  o.injected = o.r.err.find("ZEM_FAULT: " + kind + " " + n + " failed") != std::string::npos;
  return o;
}

// A failed run says why: some line besides the completion word and the injection's own report.
bool has_message(const e2e::Result& r) {
  std::string all = r.out + "\n" + r.err;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line == "ERROR" || line == "FATAL" || line.rfind("ZEM_FAULT:", 0) == 0) continue;
    return true;
  }
  return false;
}

class Faults : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!e2e::program_built(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not built";
    const Case& c = GetParam();
    TempDir good;
    e2e::prepare(c, good.path);
    inputs_ = e2e::inputs(c, good.path);
    e2e::Result r = e2e::zemexec(good.path, std::string(c.line) + "\n", e2e::run_env(good.path));
    ASSERT_EQ(r.last_line(), "AOK") << r.out << r.err;
    good_ = e2e::outputs(c, good.path);
    for (const auto& group : good_)
      for (const auto& o : group) ASSERT_FALSE(e2e::is_absent(o)) << o;
  }

  // Runs the command with the n-th operation of a kind failing, n = 1, 2, ... until a run ends
  // without reaching it; `before` runs first in each fresh directory.
  void sweep(const std::string& kind, bool outputs_there) {
    const Case& c = GetParam();
    int injected = 0;
    for (int n = 1; n <= kMostFaults; ++n) {
      SCOPED_TRACE(kind + ":" + std::to_string(n) + (outputs_there ? " (outputs there)" : ""));
      TempDir dir;
      e2e::prepare(c, dir.path);
      if (outputs_there) {
        e2e::Result first = e2e::zemexec(dir.path, std::string(c.line) + "\n", e2e::run_env(dir.path));
        ASSERT_EQ(first.last_line(), "AOK") << first.out << first.err;
      }
      const e2e::Outputs before = e2e::outputs(c, dir.path);
      Outcome o = run_with_fault(c, dir.path, kind + ":" + std::to_string(n));
      const e2e::Outputs now = e2e::outputs(c, dir.path);
      // The command itself ends, through its exit routine: no crash, no sanitizer report.
      EXPECT_FALSE(o.r.sanitizer_report()) << o.r.err;
      EXPECT_EQ(o.r.err.find("ended without a status file"), std::string::npos) << o.r.out << o.r.err;
      EXPECT_TRUE(e2e::hidden(dir / "ws").empty()) << ::testing::PrintToString(e2e::hidden(dir / "ws"));
      EXPECT_TRUE(e2e::entries(dir / "tmp").empty()) << ::testing::PrintToString(e2e::entries(dir / "tmp"));
      if (!outputs_there) {
        EXPECT_EQ(e2e::inputs(c, dir.path), inputs_);
      }
      if (!o.injected) {
        // Fewer operations than n: the run is a good run (or, with the outputs there, the
        // refusal).
        if (outputs_there) {
          const std::string word = o.r.last_line();
          EXPECT_TRUE(word == "ERROR" || word == "FATAL") << o.r.out << o.r.err;
        } else {
          EXPECT_EQ(o.r.last_line(), "AOK") << o.r.out << o.r.err;
        }
        EXPECT_EQ(now, good_);
        break;
      }
      ++injected;
      const std::string word = o.r.last_line();
      EXPECT_TRUE(word == "ERROR" || word == "FATAL") << o.r.out << o.r.err;
      EXPECT_EQ(o.r.code(), word == "ERROR" ? 1 : 2);
      EXPECT_TRUE(has_message(o.r)) << o.r.out << o.r.err;
      // A run that failed only after an output was complete (another output, the status or
      // the return stream) may leave it whole; an output that is not whole is never left, and
      // an older one is never lost.
      e2e::expect_whole_or_before(now, good_, before, e2e::Left::kNothingElse, o.r.out + o.r.err);
      if (::testing::Test::HasFailure()) break;
    }
    RecordProperty(kind + (outputs_there ? "_refused" : ""), injected);
  }

  std::vector<std::string> inputs_;
  e2e::Outputs good_;
};

TEST_P(Faults, EveryWriteFails) { sweep("write", false); }
TEST_P(Faults, EveryRenameFails) { sweep("rename", false); }
TEST_P(Faults, EveryBigAllocationFails) { sweep("alloc", false); }
TEST_P(Faults, OutputsThereStayWhenAnyWriteFails) { sweep("write", true); }

INSTANTIATE_TEST_SUITE_P(Commands, Faults, ::testing::ValuesIn(e2e::small_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
