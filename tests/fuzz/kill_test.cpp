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

std::string lines_cover(int n, double size) {
  // Diagonal and straight lines across a square, with their values.
  std::ostringstream s;
  s << "coverage big double\n";
  for (int i = 1; i <= n; ++i) {
    double t = size * i / (n + 1);
    s << "  arc " << i << "\n    0 " << t << "\n    " << size << " " << size - t << "\n";
  }
  s << "  bnd 0 0 " << size << " " << size << "\n  table aat\n    item V 4 5 B 0\n    rows\n";
  for (int i = 1; i <= n; ++i) s << "      " << i % 7 << "\n";
  s << "  end\nend\n";
  return s.str();
}

std::string polygon_cover(int k, double cell) {
  // A k x k chequerboard of square polygons.
  std::ostringstream s;
  s << "coverage big double\n";
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      double x = c * cell, y = r * cell;
      s << "  polygon\n    ring " << x << " " << y << ", " << x << " " << y + cell << ", " << x + cell << " "
        << y + cell << ", " << x + cell << " " << y << "\n";
    }
  s << "  table pat\n    item ZONE 4 5 B 0\n    rows\n      0\n";
  for (int i = 0; i < k * k; ++i) s << "      " << (i * 7) % 11 << "\n";
  s << "  end\nend\n";
  return s.str();
}

std::string points_cover(int n, double size) {
  std::ostringstream s;
  s << "coverage big double\n";
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, size);
  for (int i = 1; i <= n; ++i) s << "  label " << i << " id " << i << " at " << u(rng) << " " << u(rng) << "\n";
  s << "  bnd 0 0 " << size << " " << size << "\n  table pat\n    item VALUE 4 5 B 0\n    rows\n";
  for (int i = 1; i <= n; ++i) s << "      " << i % 13 << "\n";
  s << "  end\nend\n";
  return s.str();
}

std::string grid(const char* type, int rows, int cols, bool lines) {
  std::ostringstream s;
  s << "grid big " << type << "\n  origin 0 0\n  cell 10\n  rows\n";
  for (int r = 0; r < rows; ++r) {
    s << "   ";
    for (int c = 0; c < cols; ++c) {
      if (lines) s << ' ' << ((r % 9 == 4 || c % 13 == 6) ? (r / 9 + c / 13) % 5 + 1 : 0);
      else s << ' ' << (r * 31 + c * 17) % 1000 << ".25";
    }
    s << "\n";
  }
  s << "end\n";
  return s.str();
}

std::string etak(int n) {
  std::ostringstream s;
  char buf[512];
  s << "DIMEHDR X\n";
  for (int i = 1; i <= n; ++i) {
    double x = 122.0 + i * 1e-4, y = 37.0 + (i % 100) * 1e-3;
    std::snprintf(buf, sizeof buf, "D %08dMAIN ST%*s%11.6f%11.6f%*s%11.6f%11.6f\n", i, 51, "", x, y, 8, "", x + 1e-4,
                  y + 1e-3);
    s << buf;
    std::snprintf(buf, sizeof buf, "S %08d   %11.6f%11.6f%11.6f%11.6f\n", i, x + 2e-5, y + 2e-4, x + 5e-5, y + 5e-4);
    s << buf;
    std::snprintf(buf, sizeof buf, "A %08dADDR %d\n", i, i);
    s << buf;
    if (i % 50 == 0) {
      std::snprintf(buf, sizeof buf, "L %08dPLACE%*s%11.6f%11.6f\n", 90000000 + i, 50, "", x, y);
      s << buf;
    }
  }
  return s.str();
}

struct BigCase {
  const char* name;
  const char* program;
  std::string fixture;  // description of the workspace "ws"
  std::string etak;     // an ETAK file "map.etk", or empty
  const char* line;
  std::vector<std::vector<std::string>> outputs;
  std::vector<std::string> files;
};

void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

std::vector<BigCase> big_cases() {
  return {
      {"tovran", "tovran", lines_cover(1000, 3000), "", "TOVRAN ws/big V # # # ws/out 5", {{"out"}}, {}},
      {"meskil", "meskil", polygon_cover(16, 100), "", "MESKIL ws/big ZONE # # # ws/out 3", {{"out"}}, {}},
      {"pundra", "pundra", points_cover(20000, 2000), "", "PUNDRA ws/big VALUE # # # ws/out 4", {{"out"}}, {}},
      {"korvel", "korvel", grid("int", 600, 600, true), "", "KORVEL ws/big ws/out out.par POSITIVE NOTHIN",
       {{"out", "out.bnd", "out.tic"}}, {"out.par"}},
      {"salvin", "salvin", grid("float", 250, 250, false), "", "SALVIN ws/big ws/out VALUE",
       {{"out", "out.bnd", "out.tic"}}, {}},
      {"brenik", "brenik", "", etak(6000), "BRENIK map.etk ws/out ws/marks",
       {{"out", "out.acode", "out.bnd", "out.tic"}, {"marks", "marks.pcode", "marks.bnd", "marks.tic"}}, {}},
  };
}

// The fixture is built once (by the zemfix program) into `fixtures`, and copied for each run.
void prepare_big(const BigCase& c, const std::string& dir, const std::string& fixtures) {
  if (!e2e::exists(fixtures + "/ws")) {
    ::mkdir((fixtures + "/ws").c_str(), 0700);
    e2e::spit(fixtures + "/big.zfx", c.fixture);
    if (!c.fixture.empty()) {
      std::string cmd = "'" + e2e::kBin + "/zemfix' build '" + fixtures + "/big.zfx' '" + fixtures + "/ws' > /dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    if (!c.etak.empty()) e2e::spit(fixtures + "/map.etk", c.etak);
  }
  std::string cmd = "cp -a '" + fixtures + "/ws' '" + dir + "/'" +
                    (c.etak.empty() ? std::string() : " && cp '" + fixtures + "/map.etk' '" + dir + "/'");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ::mkdir((dir + "/tmp").c_str(), 0700);
}

Case as_case(const BigCase& b) { return Case{b.name, b.program, {}, {}, b.line, b.outputs, b.files, {}}; }

// True when the process runs the program of that name (its command name, as /proc gives it).
bool running(pid_t pid, const std::string& program) {
  std::string comm = e2e::slurp("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm == program.substr(0, 15);
}

class KillAtMoments : public ::testing::TestWithParam<BigCase> {};

TEST_P(KillAtMoments, OutputsAreWholeOrAbsent) {
  const BigCase& b = GetParam();
  if (!e2e::program_built(b.program)) GTEST_SKIP() << b.program << " is not built";
  const Case c = as_case(b);
  TempDir fixtures;
  TempDir good;
  prepare_big(b, good.path, fixtures.path);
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
    prepare_big(b, dir.path, fixtures.path);
    const e2e::Outputs before = e2e::outputs(c, dir.path);
    e2e::spit(dir / ".commands", std::string(b.line) + "\n");
    pid_t shell = e2e::start(dir.path, ".commands", e2e::run_env(dir.path));
    std::this_thread::sleep_for(delay);
    bool killed = false;
    // Only the command: the shell's other children (in a sanitizer build, the leak checker's
    // helper at the shell's exit) are none of the test's business, and the shell waits for them.
    for (pid_t child : e2e::children(shell))
      if (running(child, b.program)) killed = ::kill(child, SIGKILL) == 0 || killed;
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

INSTANTIATE_TEST_SUITE_P(Commands, KillAtMoments, ::testing::ValuesIn(big_cases()),
                         [](const ::testing::TestParamInfo<BigCase>& i) { return std::string(i.param.name); });

}  // namespace
