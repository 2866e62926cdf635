// Kills end to end: each command stopped by SIGKILL while it writes its outputs, never leaving
// under an output's name a dataset that looks valid but is damaged: after every kill each
// output is absent, or whole and equal to that of a good run.
// - At every write and rename in turn (ZEM_FAULT=kill:n), on the small fixtures.
// - At moments spread over a good run's duration, on fixtures big enough to take a while.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "big.h"
#include "cases.h"

namespace {

using e2e::Case;
using e2e::TempDir;

constexpr int kMostKills = 2000;  // a bound on n, far above what the fixtures need
constexpr int kTimedKills = 8;    // kills at moments of a run, per command

// After a kill: each output (a coverage with its tables, a grid, a file) absent, or whole and
// equal to the good run's.
void expect_whole_or_before(const Case& c, const std::string& dir, const e2e::Outputs& good,
                            const e2e::Outputs& before, const std::string& context) {
  e2e::expect_whole_or_before(e2e::outputs(c, dir), good, before, e2e::Left::kTables, context);
}

class KillAtEveryWrite : public ::testing::TestWithParam<Case> {};

TEST_P(KillAtEveryWrite, OutputsAreWholeOrAbsent) {
  const Case& c = GetParam();
  if (!e2e::program_built(c.program)) GTEST_SKIP() << c.program << " is not built";
  TempDir good;
  e2e::prepare(c, good.path);
  e2e::Result r = e2e::zemexec(good.path, std::string(c.line) + "\n", e2e::run_env(good.path));
  ASSERT_EQ(r.last_line(), "AOK") << r.out << r.err;
  const auto expected = e2e::outputs(c, good.path);
  int kills = 0;
  for (int n = 1; n <= kMostKills; ++n) {
    SCOPED_TRACE("kill:" + std::to_string(n));
    TempDir dir;
    e2e::prepare(c, dir.path);
    const e2e::Outputs before = e2e::outputs(c, dir.path);
    std::vector<std::string> env = e2e::run_env(dir.path);
    env.push_back("ZEM_FAULT=kill:" + std::to_string(n) + "@" + c.program);
    e2e::Result k = e2e::zemexec(dir.path, std::string(c.line) + "\n", env);
    if (k.err.find("ZEM_FAULT: kill " + std::to_string(n) + " ") == std::string::npos) {
      EXPECT_EQ(k.last_line(), "AOK") << k.out << k.err;
      EXPECT_EQ(e2e::outputs(c, dir.path), expected);
      break;
    }
    ++kills;
    EXPECT_FALSE(k.sanitizer_report()) << k.err;
    EXPECT_EQ(k.last_line(), "FATAL") << k.out << k.err;
    expect_whole_or_before(c, dir.path, expected, before, k.out + k.err);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(kills, 0);
  RecordProperty("kills", kills);
}

INSTANTIATE_TEST_SUITE_P(Commands, KillAtEveryWrite, ::testing::ValuesIn(e2e::small_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// ---- Big fixtures, killed at moments of a run --------------------------------------------------

using e2e::BigCase;

class KillAtMoments : public ::testing::TestWithParam<BigCase> {};

TEST_P(KillAtMoments, OutputsAreWholeOrAbsent) {
  const BigCase& b = GetParam();
  if (!e2e::program_built(b.program)) GTEST_SKIP() << b.program << " is not built";
  const Case c = e2e::as_case(b);
  TempDir fixtures;
  TempDir good;
  e2e::prepare_big(b, good.path, fixtures.path);
  auto t0 = std::chrono::steady_clock::now();
  e2e::Result r = e2e::zemexec(good.path, std::string(b.line) + "\n", e2e::run_env(good.path));
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(r.last_line(), "AOK") << r.out << r.err;
  RecordProperty("good_run_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  const auto expected = e2e::outputs(c, good.path);

  // Moments spread over the run, the later ones where the outputs are written and put in place.
  int early = 0, after = 0, late = 0;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> at(0.3, 1.05);
  for (int i = 0; i < kTimedKills; ++i) {
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(took * at(rng));
    SCOPED_TRACE("kill after " + std::to_string(delay.count()) + " us");
    TempDir dir;
    e2e::prepare_big(b, dir.path, fixtures.path);
    const e2e::Outputs before = e2e::outputs(c, dir.path);
    e2e::spit(dir / ".commands", std::string(b.line) + "\n");
    pid_t shell = e2e::start(dir.path, ".commands", e2e::run_env(dir.path));
    std::this_thread::sleep_for(delay);
    bool killed = false;
    // Only the command: the shell's other children (in a sanitizer build, the leak checker's
    // helper at the shell's exit) are none of the test's business, and the shell waits for them.
    for (pid_t child : e2e::children(shell))
      if (e2e::running(child, b.program)) killed = ::kill(child, SIGKILL) == 0 || killed;
    e2e::Result k = e2e::finish(shell, dir.path);
    EXPECT_FALSE(k.sanitizer_report()) << k.err;
    expect_whole_or_before(c, dir.path, expected, before, k.out + k.err);
    if (::testing::Test::HasFailure()) break;
    // How the kills fell: before the outputs were in place, after, or too late.
    const bool none = e2e::none_there(e2e::outputs(c, dir.path));
    ++(killed && k.last_line() != "AOK" ? (none ? early : after) : late);
  }
  RecordProperty("killed_before_outputs", early);
  RecordProperty("killed_after_outputs", after);
  RecordProperty("ended_before_kill", late);
}

INSTANTIATE_TEST_SUITE_P(Commands, KillAtMoments, ::testing::ValuesIn(e2e::big_cases()),
                         [](const ::testing::TestParamInfo<BigCase>& i) { return std::string(i.param.name); });

}  // namespace
