// Outputs users can trust, end to end through zemexec, for each of the six commands:
// - SIGINT, SIGTERM and SIGHUP at several moments end the command FATAL with nothing left in
//   the workspace or the scratch directory; a second signal ends it at once;
// - a killed run leaves temporaries that the next run removes, saying so;
// - two runs on one output name: one ends AOK, the other ERROR naming it, and the output is
//   the AOK run's;
// - an output too large for its format is refused before any work;
// - a 2 MB file system filling up gives one message, and nothing is left;
// - with umask 002 in a group's workspace, what a command makes stays writable by the group and
//   a rewritten QIRO directory keeps its mode and group;
// - scratch files go to TMPDIR (before TMP);
// - damaged input grids give their own cause.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "big.h"
#include "mobase/temps.h"
#include "cases.h"

namespace {

using e2e::BigCase;
using e2e::Case;
using e2e::TempDir;
using Clock = std::chrono::steady_clock;

BigCase big_case(const std::string& name) {
  for (const BigCase& b : e2e::big_cases())
    if (b.name == name) return b;
  return {};
}

// How long a loaded machine may take to get a run to a given point.
constexpr auto kPatience = std::chrono::minutes(2);

// The command's process among the shell's children, once it runs (0 when the shell ended first).
pid_t command_pid(pid_t shell, const std::string& program) {
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    for (pid_t c : e2e::children(shell))
      if (e2e::running(c, program)) return c;
    int status = 0;
    if (::waitpid(shell, &status, WNOHANG) == shell) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return 0;
}

// Waits until the command has reached its "stop" (ZEM_FAULT=stop:n) and waits there: its line
// on the shell's standard error. False when the shell ended first (fewer writes than n).
bool wait_at_stop(const std::string& dir, int n, pid_t shell) {
  const std::string mark = "ZEM_FAULT: stop " + std::to_string(n) + " in";
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    if (e2e::slurp(dir + "/.err").find(mark) != std::string::npos) return true;
    const std::string stat = e2e::slurp("/proc/" + std::to_string(shell) + "/stat");
    size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// Starts the command line in `dir` (set up already), stopping at its n-th write
// (ZEM_FAULT=stop:n): the command's process there, or 0 when the run has fewer writes (it has
// then ended).
pid_t start_stopped(const std::string& dir, const std::string& line, const std::string& program, int n, pid_t& shell) {
  e2e::spit(dir + "/.commands", line + "\n");
  std::vector<std::string> env = e2e::run_env(dir);
  env.push_back("ZEM_FAULT=stop:" + std::to_string(n) + "@" + program);
  shell = e2e::start(dir, ".commands", env);
  const pid_t cmd = command_pid(shell, program);
  return cmd > 0 && wait_at_stop(dir, n, shell) ? cmd : 0;
}

// Lines of the output that say a write or the free space failed (the last into `last`).
int space_messages(const std::string& text, std::string& last) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find("No space left on device") != std::string::npos || line.find("free space") != std::string::npos) {
      ++n;
      last = line;
    }
  return n;
}

bool repeated_line(const std::string& text) {
  std::set<std::string> seen;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && !seen.insert(line).second) return true;
  return false;
}

// What a run left: hidden entries of the workspace and its QIRO directory, hidden files of
// the directory it runs in named after a file (".out.par.k3v9aa", where KORVEL writes its
// parameter file; not the test's own ".commands", ".out"), entries of the scratch directory.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> v = e2e::hidden(dir + "/ws");
  for (const auto& n : e2e::entries(dir))
    if (n[0] == '.' && n.find('.', 1) != std::string::npos) v.push_back(n);
  for (const auto& n : e2e::entries(dir + "/tmp")) v.push_back("tmp/" + n);
  return v;
}

// ---- Signals -----------------------------------------------------------------------------

class Signals : public ::testing::TestWithParam<BigCase> {
 protected:
  void SetUp() override {
    b_ = GetParam();
    if (!e2e::program_built(b_.program)) GTEST_SKIP() << b_.program << " is not built";
    c_ = e2e::as_case(b_);
    TempDir good;
    e2e::prepare_big(b_, good.path, fixtures_.path);
    auto t0 = Clock::now();
    e2e::Result r = e2e::zemexec(good.path, std::string(b_.line) + "\n", e2e::run_env(good.path));
    took_ = Clock::now() - t0;
    ASSERT_EQ(r.last_line(), "AOK") << r.out << r.err;
    good_ = e2e::outputs(c_, good.path);
  }

  // After a run that a signal ended: FATAL, exit value 1, outputs absent (or whole, when the
  // signal came after they were in place), nothing left.
  void expect_ended(const e2e::Result& r, const std::string& dir, bool message) {
    EXPECT_FALSE(r.sanitizer_report()) << r.err;
    EXPECT_EQ(r.last_line(), "FATAL") << r.out << r.err;
    // The shell's exit value of a FATAL end; of an interrupt, when SIGINT itself ended the
    // command (it came before the command caught it).
    EXPECT_TRUE(r.code() == 2 || r.code() == 130) << r.code();
    if (message) {
      EXPECT_NE(r.out.find("Interrupted.\n"), std::string::npos) << r.out << r.err;
    }
    EXPECT_TRUE(leftovers(dir).empty()) << ::testing::PrintToString(leftovers(dir));
    const e2e::Outputs now = e2e::outputs(c_, dir);
    for (size_t g = 0; g < now.size(); ++g) {
      const bool absent = std::all_of(now[g].begin(), now[g].end(), e2e::is_absent);
      EXPECT_TRUE(absent || now[g] == good_[g]) << ::testing::PrintToString(now[g]);
    }
  }

  // A run that a signal reached: ended FATAL with nothing left, or (the signal came too late)
  // a good run. True when it ended.
  bool ended_or_late(const e2e::Result& r, const std::string& dir, bool delivered, bool message) {
    if (!delivered || r.last_line() == "AOK") {
      EXPECT_EQ(e2e::outputs(c_, dir), good_);
      return false;
    }
    expect_ended(r, dir, message);
    return true;
  }

  // Sets the run directory up afresh, from the fixture.
  void fresh(const std::string& dir) {
    std::string cleanup = "rm -rf '" + dir + "/ws' '" + dir + "/tmp' '" + dir + "/map.etk'";
    ASSERT_EQ(std::system(cleanup.c_str()), 0);
    e2e::prepare_big(b_, dir, fixtures_.path);
  }
  // Ends a stopped run, its command killed, and sets the directory up afresh.
  void restart(pid_t shell, pid_t cmd, const std::string& dir) {
    ::kill(cmd, SIGKILL);
    e2e::finish(shell, dir);
    fresh(dir);
  }

  BigCase b_;
  Case c_;
  TempDir fixtures_;
  Clock::duration took_{};
  e2e::Outputs good_;
};

// The command waits at its n-th write or rename (n = 1, 3, 9, ...: moments from its first
// write to its last); there it gets the signal, and it ends at its next interruption point.
TEST_P(Signals, AtEachMomentOfItsWritesTheCommandEndsFatalAndLeavesNothing) {
  int moments = 0, late = 0;
  for (int n = 1; n <= 1 << 21; n *= 3) {
    SCOPED_TRACE("stop:" + std::to_string(n));
    TempDir dir;
    e2e::prepare_big(b_, dir.path, fixtures_.path);
    const int k = moments + late;
    const int sig = (k % 3 == 0) ? SIGINT : (k % 3 == 1 ? SIGTERM : SIGHUP);
    pid_t shell = 0;
    const pid_t cmd = start_stopped(dir.path, b_.line, b_.program, n, shell);
    const bool stopped = cmd > 0;
    if (stopped) ::kill(cmd, sig);
    e2e::Result r = e2e::finish(shell, dir.path);
    if (!stopped) {
      // Fewer writes than n: the run is a good one.
      EXPECT_EQ(r.last_line(), "AOK") << r.out << r.err;
      EXPECT_EQ(e2e::outputs(c_, dir.path), good_);
      break;
    }
    // Stopped once its end had begun (outputs being put in place), it finishes.
    ++(ended_or_late(r, dir.path, true, true) ? moments : late);
    if (HasFailure()) break;
  }
  EXPECT_GE(moments, 2);
  RecordProperty("moments", moments);
  RecordProperty("at_its_end", late);
}

// Signals from outside at moments spread over a good run's duration, as a user's Ctrl-C.
TEST_P(Signals, AtMomentsOfItsRunAnInterruptEndsItOrComesTooLate) {
  int ended = 0, late = 0;
  for (double at : {0.05, 0.3, 0.6}) {
    SCOPED_TRACE(at);
    TempDir dir;
    e2e::prepare_big(b_, dir.path, fixtures_.path);
    e2e::spit(dir / ".commands", std::string(b_.line) + "\n");
    pid_t shell = e2e::start(dir.path, ".commands", e2e::run_env(dir.path));
    pid_t cmd = command_pid(shell, b_.program);
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(took_ * at));
    const bool sent = cmd > 0 && ::kill(cmd, SIGINT) == 0;
    e2e::Result r = e2e::finish(shell, dir.path);
    // Caught before its handlers were set, it dies by the signal: no message, still FATAL.
    ++(ended_or_late(r, dir.path, sent, false) ? ended : late);
    if (HasFailure()) break;
  }
  RecordProperty("ended", ended);
  RecordProperty("too_late", late);
}

// At its first write (its scratch files made, its outputs begun) and at a later one.
TEST_P(Signals, ASecondSignalEndsItAtOnce) {
  for (int n : {1, 4}) {
    SCOPED_TRACE("stop:" + std::to_string(n));
    TempDir dir;
    e2e::prepare_big(b_, dir.path, fixtures_.path);
    pid_t shell = 0;
    const pid_t cmd = start_stopped(dir.path, b_.line, b_.program, n, shell);
    ASSERT_GT(cmd, 0);
    // The second (of another kind: two of one kind may count as one) comes while the first is
    // being handled: it ends the command inside the handler.
    ::kill(cmd, SIGINT);
    ::kill(cmd, SIGTERM);
    e2e::Result r = e2e::finish(shell, dir.path);
    EXPECT_NE(r.err.find("was interrupted (SIG"), std::string::npos) << r.out << r.err;
    expect_ended(r, dir.path, true);
    if (HasFailure()) break;
  }
}

// A run killed while it writes leaves its temporaries; the next run removes them and says so.
TEST_P(Signals, AKilledRunsTemporariesAreRemovedByTheNextRun) {
  TempDir dir;
  std::vector<std::string> left;
  // Killed at its n-th write, n = 4, 32, ...: once it has made a temporary in the workspace.
  for (int n = 4; n <= 1 << 21 && left.empty(); n *= 8) {
    fresh(dir.path);
    e2e::spit(dir / ".commands", std::string(b_.line) + "\n");
    std::vector<std::string> env = e2e::run_env(dir.path);
    env.push_back("ZEM_FAULT=kill:" + std::to_string(n) + "@" + std::string(b_.program));
    e2e::Result k = e2e::finish(e2e::start(dir.path, ".commands", env), dir.path);
    ASSERT_NE(k.err.find("ZEM_FAULT: kill " + std::to_string(n)), std::string::npos) << k.out << k.err;
    left = e2e::hidden(dir / "ws");
  }
  ASSERT_FALSE(left.empty());
  e2e::Result r = e2e::zemexec(dir.path, std::string(b_.line) + "\n", e2e::run_env(dir.path));
  EXPECT_EQ(r.last_line(), "AOK") << r.out << r.err;
  for (const std::string& t : left) {
    if (t.size() > 5 && t.compare(t.size() - 5, 5, ".lock") == 0) continue;  // removed without a word
    EXPECT_NE(r.out.find("Removed " + std::string(dir / "ws") + t + ", left by process "), std::string::npos)
        << t << "\n" << r.out;
  }
  EXPECT_TRUE(leftovers(dir.path).empty()) << ::testing::PrintToString(leftovers(dir.path));
  EXPECT_EQ(e2e::outputs(c_, dir.path), good_);
}

// Two runs on one output: the second, while the first holds the name, ends ERROR naming it;
// the first ends AOK and its output is what stays.
TEST_P(Signals, TwoRunsOnOneOutputEndOneAokOneErrorNamingTheOther) {
  TempDir dir;
  e2e::prepare_big(b_, dir.path, fixtures_.path);
  const std::string lock = dir / ("ws/." + b_.outputs[0][0] + ".lock");
  // The first run stops at a write once its lock is taken.
  pid_t shell = 0, cmd = 0;
  for (int n = 1; n <= 1 << 16 && cmd == 0; n *= 2) {
    const pid_t c = start_stopped(dir.path, b_.line, b_.program, n, shell);
    ASSERT_GT(c, 0) << n;
    if (e2e::exists(lock)) {
      cmd = c;
      break;
    }
    restart(shell, c, dir.path);
  }
  ASSERT_GT(cmd, 0);
  // The second run: its own commands file and output files.
  TempDir second_out;
  e2e::spit(dir / ".second", std::string(b_.line) + "\n");
  pid_t other = 0;
  {
    // zemexec writes its .out/.err in the directory it runs in: run the second from a copy of
    // the command file in the same directory, saving the first run's outputs aside.
    ::rename((dir / ".out").c_str(), (second_out / "first.out").c_str());
    ::rename((dir / ".err").c_str(), (second_out / "first.err").c_str());
    other = e2e::start(dir.path, ".second", e2e::run_env(dir.path));
  }
  e2e::Result second = e2e::finish(other, dir.path);
  EXPECT_EQ(second.last_line(), "ERROR") << second.out << second.err;
  std::string upper = b_.name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_NE(second.out.find("is being written by process " + std::to_string(cmd) + " (" + upper + ")."),
            std::string::npos)
      << second.out;
  ::kill(cmd, SIGUSR1);  // the first run goes on
  int status = 0;
  while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string first = e2e::slurp(second_out / "first.out");
  e2e::Result a;
  a.out = first;
  EXPECT_EQ(a.last_line(), "AOK") << first << e2e::slurp(second_out / "first.err");
  EXPECT_EQ(e2e::outputs(c_, dir.path), good_);
  EXPECT_TRUE(leftovers(dir.path).empty()) << ::testing::PrintToString(leftovers(dir.path));
}

// Scratch files and the shell's private directory go to TMPDIR, not to TMP, while the command
// runs (seen by listing TMPDIR with the command stopped at its writes).
TEST_P(Signals, ScratchFilesGoToTmpdir) {
  TempDir dir;
  e2e::prepare_big(b_, dir.path, fixtures_.path);
  ::mkdir((dir / "tmp2").c_str(), 0700);
  std::set<std::string> seen;
  int stops = 0;
  // At three moments: its first write, and two later ones.
  for (int n = 1; n <= 1 << 20 && stops < 3; n *= 16) {
    e2e::spit(dir / ".commands", std::string(b_.line) + "\n");
    std::vector<std::string> env = {"TMPDIR=" + dir / "tmp", "TMP=" + dir / "tmp2",
                                    "ZEM_FAULT=stop:" + std::to_string(n) + "@" + b_.program};
    pid_t shell = e2e::start(dir.path, ".commands", env);
    pid_t cmd = command_pid(shell, b_.program);
    if (!(cmd > 0 && wait_at_stop(dir.path, n, shell))) {
      e2e::finish(shell, dir.path);
      break;
    }
    ++stops;
    for (const auto& e : e2e::entries(dir / "tmp")) seen.insert(e.substr(0, e.find_first_of(".-")));
    // Scratch files removed at once but still open: where they lie, from the process's files.
    const std::string fds = "/proc/" + std::to_string(cmd) + "/fd";
    for (const auto& fd : e2e::entries(fds)) {
      char target[4096];
      ssize_t n = ::readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string t(target, static_cast<size_t>(n));
      if (t.find("/morvane-") == std::string::npos) continue;
      seen.insert("morvane");
      EXPECT_EQ(t.rfind(dir / "tmp/morvane-", 0), 0u) << t;
    }
    EXPECT_TRUE(e2e::entries(dir / "tmp2").empty());
    restart(shell, cmd, dir.path);
  }
  ASSERT_GT(stops, 0);
  EXPECT_TRUE(seen.count("zemexec")) << ::testing::PrintToString(seen);
  // The commands that spill to scratch files: TOVRAN's and MESKIL's segment files.
  const std::string p = b_.program;
  if (p == "tovran" || p == "meskil") {
    EXPECT_TRUE(seen.count("morvane")) << ::testing::PrintToString(seen);
  }
  EXPECT_TRUE(e2e::entries(dir / "tmp2").empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, Signals, ::testing::ValuesIn(e2e::big_cases()),
                         [](const ::testing::TestParamInfo<BigCase>& i) { return std::string(i.param.name); });

// ---- Sizes, the full file system, modes ----------------------------------------------------

struct SizeCase {
  const char* name;
  const char* program;
  const char* settings;  // session lines before the command
  const char* line;      // an output that its format cannot hold
  const char* message;   // what the refusal says
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class HugeOutputs : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HugeOutputs, AreRefusedBeforeAnyWorkWithTheirSize) {
  const SizeCase& s = GetParam();
  if (!e2e::program_built(s.program)) GTEST_SKIP() << s.program << " is not built";
  const BigCase b = big_case(s.name);
  TempDir fixtures, dir;
  e2e::prepare_big(b, dir.path, fixtures.path);
  auto t0 = Clock::now();
  e2e::Result r = e2e::zemexec(dir.path, std::string(s.settings) + s.line + "\n", e2e::run_env(dir.path));
  const auto took = Clock::now() - t0;
  RecordProperty("refused_after_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(r.last_line(), "FATAL") << r.out << r.err;
  EXPECT_EQ(r.code(), 2);
  EXPECT_NE(r.out.find(s.message), std::string::npos) << r.out;
  EXPECT_TRUE(leftovers(dir.path).empty()) << ::testing::PrintToString(leftovers(dir.path));
  EXPECT_TRUE(e2e::none_there(e2e::outputs(e2e::as_case(b), dir.path)));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HugeOutputs,
    ::testing::Values(
        SizeCase{"tovran", "tovran", "", "TOVRAN ws/big V # # # ws/out 0.0001",
                 "Grid of 30,000,001 x 30,000,001 cells is larger than a grid can be"},
        SizeCase{"meskil", "meskil", "", "MESKIL ws/big ZONE # # # ws/out 0.00005",
                 "Grid of 32,000,000 x 32,000,000 cells is larger than a grid can be"},
        SizeCase{"pundra", "pundra", "", "PUNDRA ws/big VALUE # # # ws/out 0.00005", "cells is larger than a grid can be"},
        SizeCase{"salvin", "salvin", "SETCELL 0.0001\n", "SALVIN ws/big ws/out VALUE",
                 "points is more than a coverage can hold (2,147,483,647 points)."}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

// Runs a command with its workspace and TMPDIR on a 2 MB file system of its own (a tmpfs
// mounted in a private mount namespace, as a user namespace's root when the test is not run
// by root) that is nearly full. Fills `report` with what was seen. False with `why` when the
// file system cannot be made.
bool run_on_small_fs(const BigCase& b, const std::string& fixtures, const std::string& dir, std::string& why,
                     std::map<std::string, std::string>& report) {
  const std::string mnt = dir + "/fs", out = dir + "/report";
  ::mkdir(mnt.c_str(), 0700);
  ::mkdir(out.c_str(), 0700);
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto fail = [&](const std::string& what) {
      e2e::spit(out + "/why", what + ": " + std::strerror(errno));
      ::_exit(3);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare of a user and mount namespace");
      e2e::spit("/proc/self/setgroups", "deny");
      e2e::spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      e2e::spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) fail("mount of a 2 MB tmpfs");
    e2e::prepare_big(b, mnt, fixtures);
    // Nearly full: 16 KB left for the command (less than even its grids take compressed).
    const int64_t free = BASE_FreeBytes(mnt);
    const int64_t fill = free - (16 << 10);
    if (fill > 0) {
      std::string cmd = "head -c " + std::to_string(fill) + " /dev/zero > '" + mnt + "/filler' 2>/dev/null";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
    e2e::Result r = e2e::zemexec(mnt, std::string(b.line) + "\n", e2e::run_env(mnt));
    e2e::spit(out + "/out", r.out);
    e2e::spit(out + "/err", r.err);
    e2e::spit(out + "/code", std::to_string(r.code()));
    std::string left;
    for (const auto& l : leftovers(mnt)) left += l + "\n";
    e2e::spit(out + "/left", left);
    e2e::spit(out + "/outputs", e2e::none_there(e2e::outputs(e2e::as_case(b), mnt)) ? "none" : "some");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = e2e::exists(out + "/why") ? e2e::slurp(out + "/why") : "the child ended with status " + std::to_string(status);
    return false;
  }
  for (const char* k : {"out", "err", "code", "left", "outputs"}) report[k] = e2e::slurp(out + "/" + k);
  return true;
}

class FullFileSystem : public ::testing::TestWithParam<BigCase> {};

TEST_P(FullFileSystem, GivesOneMessageAndLeavesNothing) {
  const BigCase& b = GetParam();
  if (!e2e::program_built(b.program)) GTEST_SKIP() << b.program << " is not built";
  TempDir fixtures, dir;
  std::string why;
  std::map<std::string, std::string> rep;
  ASSERT_TRUE(run_on_small_fs(b, fixtures.path, dir.path, why, rep)) << "cannot make a 2 MB file system: " << why;
  e2e::Result r;
  r.out = rep["out"];
  const std::string word = r.last_line();
  EXPECT_TRUE(word == "ERROR" || word == "FATAL") << rep["out"] << rep["err"];
  EXPECT_EQ(rep["code"], word == "ERROR" ? "1" : "2");
  std::string message;
  EXPECT_EQ(space_messages(rep["out"], message), 1) << rep["out"];
  RecordProperty("message", message);
  EXPECT_FALSE(repeated_line(rep["out"])) << rep["out"];
  EXPECT_EQ(rep["left"], "") << rep["left"];
  EXPECT_EQ(rep["outputs"], "none");
}

INSTANTIATE_TEST_SUITE_P(Commands, FullFileSystem, ::testing::ValuesIn(e2e::big_cases()),
                         [](const ::testing::TestParamInfo<BigCase>& i) { return std::string(i.param.name); });

class SharedWorkspace : public ::testing::TestWithParam<Case> {};

// Every file and directory a run makes in the workspace, with the mode and group it has.
void walk(const std::string& root, const std::string& rel, std::map<std::string, struct stat>& out) {
  for (const auto& n : e2e::entries(root + "/" + rel)) {
    const std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    if (::lstat((root + "/" + r).c_str(), &st) != 0) continue;
    out[r] = st;
    if (S_ISDIR(st.st_mode)) walk(root, r, out);
  }
}

TEST_P(SharedWorkspace, WithUmask002EverythingMadeStaysWritableByTheGroup) {
  const Case& c = GetParam();
  if (!e2e::program_built(c.program)) GTEST_SKIP() << c.program << " is not built";
  TempDir dir;
  e2e::prepare(c, dir.path);
  const std::string ws = dir / "ws";
  // The group's workspace: set-group-id, writable by the group; as root, a group of its own.
  const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
  std::map<std::string, struct stat> before;
  walk(ws, "", before);
  ASSERT_EQ(::chown(ws.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(ws.c_str(), 02775), 0);
  const bool has_dir_file = e2e::exists(ws + "/qiro/zem.dir");
  if (has_dir_file) {
    ASSERT_EQ(::chown((ws + "/qiro").c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod((ws + "/qiro").c_str(), 02775), 0);
    ASSERT_EQ(::chown((ws + "/qiro/zem.dir").c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod((ws + "/qiro/zem.dir").c_str(), 0660), 0);
  }
  const mode_t old = ::umask(002);
  e2e::Result r = e2e::zemexec(dir.path, std::string(c.line) + "\n", e2e::run_env(dir.path));
  ::umask(old);
  ASSERT_EQ(r.last_line(), "AOK") << r.out << r.err;
  std::map<std::string, struct stat> after;
  walk(ws, "", after);
  int made = 0;
  for (const auto& [name, st] : after) {
    if (before.count(name) && name != "qiro/zem.dir") continue;  // the fixture's own
    SCOPED_TRACE(name);
    if (name == "qiro/zem.dir" && has_dir_file) {
      EXPECT_EQ(st.st_mode & 07777, 0660u);  // rewritten, its mode and group kept
      EXPECT_EQ(st.st_gid, group);
      continue;
    }
    ++made;
    EXPECT_EQ(st.st_gid, group);
    EXPECT_TRUE(st.st_mode & S_IWGRP) << std::oct << (st.st_mode & 07777);
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 07777, 02775u);
    } else {
      EXPECT_EQ(st.st_mode & 0777, 0664u);
    }
  }
  EXPECT_GT(made, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, SharedWorkspace, ::testing::ValuesIn(e2e::small_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// ---- Damaged input grids ---------------------------------------------------------------------

// Writes a tiled TIFF of 32-bit integer cells with `bands` bands.
void bands_tiff(const std::string& file, uint32_t w, uint32_t h, uint16_t bands) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bands);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
  TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
  std::vector<char> buf(16 * 16 * 4 * bands, 0);
  TIFFWriteEncodedTile(t, 0, buf.data(), static_cast<tmsize_t>(buf.size()));
  TIFFClose(t);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string& cells, const std::string& ws)> damage;
  const char* cause;
};

TEST(DamagedGrids, EachGivesItsOwnCauseAndLeavesNothing) {
  const std::string z = e2e::kSource + "/tests/data/zemfix/";
  // Grids of the size of "band" (5 x 5) and "depth" (3 x 2) in the other type.
  const std::string others =
      "grid fband float\n  origin 0 0\n  cell 10\n  rows\n" + std::string(5, ' ') +
      "1 1 1 1 1\n    1 1 1 1 1\n    1 1 1 1 1\n    1 1 1 1 1\n    1 1 1 1 1\nend\n"
      "grid idepth int\n  origin 0 0\n  cell 10\n  rows\n    1 2 3\n    4 5 6\nend\n";
  const struct Command {
    const char* program;
    const char* line;
    const char* grid;
    const char* other_size;  // a grid of another size
    const char* other_type;  // a grid of the same size and the other type
    const char* size_cause;
    const char* type_cause;
  } commands[] = {
      {"salvin", "SALVIN ws/depth ws/out DEPTH", "depth", "band", "idepth", "cells.tif is 5 x 5 cells, the header says 3 x 2",
       "cells.tif holds 32-bit integers, the header says 32-bit floating-point numbers"},
      {"korvel", "KORVEL ws/band ws/out out.par ALL NOTHIN", "band", "depth", "fband",
       "cells.tif is 3 x 2 cells, the header says 5 x 5",
       "cells.tif holds 32-bit floating-point numbers, the header says 32-bit integers"},
  };
  for (const Command& c : commands) {
    if (!e2e::program_built(c.program)) continue;
    const std::vector<DamageCase> damages = {
        {"junk", [](const std::string& cells, const std::string&) { e2e::spit(cells, "this is no image at all"); },
         "cells.tif is not a readable TIFF file"},
        {"another size",
         [&](const std::string& cells, const std::string& ws) {
           e2e::spit(cells, e2e::slurp(ws + "/" + c.other_size + "/cells.tif"));
         },
         c.size_cause},
        {"another type",
         [&](const std::string& cells, const std::string& ws) {
           e2e::spit(cells, e2e::slurp(ws + "/" + c.other_type + "/cells.tif"));
         },
         c.type_cause},
        {"two bands", [](const std::string& cells, const std::string&) { bands_tiff(cells, 5, 5, 2); }, "cells.tif has 2 bands"},
        {"a FIFO",
         [](const std::string& cells, const std::string&) {
           ::unlink(cells.c_str());
           ::mkfifo(cells.c_str(), 0600);
         },
         "cells.tif is not a regular file"},
    };
    for (const DamageCase& d : damages) {
      SCOPED_TRACE(std::string(c.program) + ": " + d.name);
      TempDir dir;
      ::mkdir((dir / "ws").c_str(), 0700);
      ::mkdir((dir / "tmp").c_str(), 0700);
      e2e::build(dir / "ws", e2e::slurp(z + "grids.zfx"));
      e2e::build(dir / "ws", others);
      const std::string cells = dir / ("ws/" + std::string(c.grid) + "/cells.tif");
      d.damage(cells, dir / "ws");
      if (std::string(d.name) == "two bands" && std::string(c.grid) == "depth") bands_tiff(cells, 3, 2, 2);
      e2e::Result r = e2e::zemexec(dir.path, std::string(c.line) + "\n", e2e::run_env(dir.path));
      // The commands' Parts make a grid that cannot be opened a fatal error.
      EXPECT_EQ(r.last_line(), "FATAL") << r.out << r.err;
      EXPECT_NE(r.out.find("ws/" + std::string(c.grid) + "/" + d.cause), std::string::npos) << r.out;
      EXPECT_TRUE(leftovers(dir.path).empty()) << ::testing::PrintToString(leftovers(dir.path));
      EXPECT_FALSE(e2e::exists(dir / "ws/out"));
    }
  }
}

// KORVEL writes its parameter file last, under a hidden name beside it. Stopped at each of the
// writes of that file (the last writes of a run) and interrupted, it leaves no hidden file:
// the file is finished and the command ends at its next point, or an immediate end removes it.
TEST(KorvelParameterFile, AnInterruptWhileItIsWrittenLeavesNoHiddenFile) {
  if (!e2e::program_built("korvel")) GTEST_SKIP() << "korvel is not built";
  const std::string grids = e2e::slurp(e2e::kSource + "/tests/data/zemfix/grids.zfx");
  auto hidden_par = [](const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& n : e2e::entries(dir))
      if (n.rfind(".out.par.", 0) == 0) v.push_back(n);
    return v;
  };
  // Starts a run that stops at its n-th write; the command's process there, or 0 when the run
  // has fewer writes (it has then ended).
  auto stop_at = [&](const TempDir& dir, int n, pid_t& shell) -> pid_t {
    ::mkdir((dir / "ws").c_str(), 0700);
    ::mkdir((dir / "tmp").c_str(), 0700);
    e2e::build(dir / "ws", grids);
    return start_stopped(dir.path, "KORVEL ws/band ws/out out.par ALL NOTHIN", "korvel", n, shell);
  };
  // Whether, stopped at its n-th write, the run has begun its parameter file (the file or its
  // hidden file is there); -1 when the run has fewer writes.
  auto begun_at = [&](int n) {
    TempDir dir;
    pid_t shell = 0;
    const pid_t cmd = stop_at(dir, n, shell);
    const int begun = cmd <= 0 ? -1 : (!hidden_par(dir.path).empty() || e2e::exists(dir / "out.par")) ? 1 : 0;
    if (cmd > 0) ::kill(cmd, SIGKILL);
    e2e::finish(shell, dir.path);
    return begun;
  };
  // The first write of the parameter file: the least n at which it has begun.
  int low = 0, high = 1;
  for (int b; (b = begun_at(high)) == 0; high *= 2) {
    low = high;
    ASSERT_LT(high, 1 << 20);
  }
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    (begun_at(mid) == 0 ? low : high) = mid;
  }
  // From there on, while its hidden file is there.
  int moments = 0;
  for (int n = high;; ++n) {
    SCOPED_TRACE("stop:" + std::to_string(n));
    TempDir dir;
    pid_t shell = 0;
    const pid_t cmd = stop_at(dir, n, shell);
    ASSERT_GT(cmd, 0);
    if (hidden_par(dir.path).empty()) {
      ::kill(cmd, SIGKILL);
      e2e::finish(shell, dir.path);
      break;
    }
    ++moments;
    ::kill(cmd, SIGINT);
    e2e::Result r = e2e::finish(shell, dir.path);
    EXPECT_TRUE(r.last_line() == "FATAL" || r.last_line() == "AOK") << r.out << r.err;
    EXPECT_TRUE(hidden_par(dir.path).empty()) << ::testing::PrintToString(hidden_par(dir.path));
    EXPECT_TRUE(leftovers(dir.path).empty()) << ::testing::PrintToString(leftovers(dir.path));
    if (HasFailure()) break;
  }
  EXPECT_GE(moments, 1);
  RecordProperty("moments", moments);
}

}  // namespace
