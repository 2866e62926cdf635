// zemexec as a user meets it, with the real commands: a command that takes its answers from
// the rest of a ";"-separated line, typed at a terminal, piped and in a macro, many times in a
// row; answers piped or redirected for TOVRAN, MESKIL and PUNDRA in run modes 1 and 2; macro
// cases (text that looks like a reserved symbol, thousands of quoted directive lines, a cut
// continued line); the exit values; an interrupt; the help of one command and the version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "mobase/temps.h"
#include "zemfix/zemfix.h"

extern char** environ;

namespace {

using tovtest::TempDir;
using Rows = std::vector<std::string>;

enum class Input { file, pipe, terminal };

struct Session {
  int status = -1;
  bool timed_out = false;
  std::string out, err;  // at a terminal both are in `out`
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  std::string shown() const { return out + err; }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs zemexec in dir, in a process group of its own, with the input given as a redirected
// file, through a pipe or typed at a terminal; killed (and marked) when it runs longer than
// the limit. `started` runs once the child is under way (to send it a signal).
Session zemexec(const TempDir& dir, const std::vector<std::string>& args, const std::string& input, Input how,
                const std::vector<std::string>& env = {}, int limit_s = 60,
                const std::function<void(pid_t)>& started = nullptr) {
  // The settings given replace those of the test's own environment and the defaults here.
  std::vector<std::string> settings{"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home"), "TMPDIR=" + dir.path};
  settings.insert(settings.end(), env.begin(), env.end());
  auto name_of = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const auto& kv : settings) replaced = replaced || name_of(kv) == name_of(*e);
    if (!replaced) envs.emplace_back(*e);
  }
  for (size_t i = 0; i < settings.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < settings.size(); ++j) later = later || name_of(settings[j]) == name_of(settings[i]);
    if (!later) envs.push_back(settings[i]);
  }
  std::vector<std::string> argv{tovtest::kBin + "/zemexec"};
  argv.insert(argv.end(), args.begin(), args.end());
  tovtest::spit(dir / ".in", input);
  const std::string outp = dir / ".out", errp = dir / ".err";
  int pipe_fds[2] = {-1, -1}, master = -1;
  if (how == Input::pipe && ::pipe(pipe_fds) != 0) return {};
  auto exec_child = [&] {
    ::setpgid(0, 0);
    if (how == Input::file) {
      int in = ::open((dir / ".in").c_str(), O_RDONLY);
      ::dup2(in, 0);
    } else if (how == Input::pipe) {
      ::dup2(pipe_fds[0], 0);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
    }
    if (how != Input::terminal) {
      int o = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
    }
    if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
    std::vector<char*> a, en;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envs) en.push_back(s.data());
    en.push_back(nullptr);
    ::execve(a[0], a.data(), en.data());
    ::_exit(127);
  };
  pid_t pid = how == Input::terminal ? ::forkpty(&master, nullptr, nullptr, nullptr) : ::fork();
  if (pid < 0) return {};
  if (pid == 0) exec_child();
  if (how == Input::pipe) ::close(pipe_fds[0]);
  if (started) started(pid);
  Session s;
  // Typed: the lines, then the end of input (Ctrl-D at the start of a line).
  std::string pending = how == Input::terminal ? input + "\x04" : input;
  const int writer = how == Input::pipe ? pipe_fds[1] : master;
  if (how == Input::pipe) {
    // A pipe takes this little input at once; it is closed for the end of input.
    while (!pending.empty()) {
      ssize_t n = ::write(writer, pending.data(), pending.size());
      if (n <= 0) break;
      pending.erase(0, static_cast<size_t>(n));
    }
    ::close(writer);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  bool ended = false;
  while (!ended) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      s.timed_out = true;
    }
    if (how == Input::terminal) {
      pollfd p{master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
      if (::poll(&p, 1, 50) > 0) {
        if (p.revents & POLLIN) {
          char buf[4096];
          ssize_t n = ::read(master, buf, sizeof buf);
          if (n > 0) s.out.append(buf, static_cast<size_t>(n));
        }
        if ((p.revents & POLLOUT) && !pending.empty()) {
          // A line at a time, as typed.
          size_t line = pending.find('\n');
          size_t n = line == std::string::npos ? pending.size() : line + 1;
          ssize_t w = ::write(master, pending.data(), n);
          if (w > 0) pending.erase(0, static_cast<size_t>(w));
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_t w = ::waitpid(pid, &s.status, WNOHANG);
    ended = w == pid;
  }
  if (how == Input::terminal) {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      s.out.append(buf, static_cast<size_t>(n));
    }
    ::close(master);
  } else {
    s.out = tovtest::slurp(outp);
    s.err = tovtest::slurp(errp);
  }
  return s;
}

void home(const TempDir& dir) {
  ::mkdir((dir / "home").c_str(), 0700);
}

// A line coverage, a polygon and a point coverage whose grids with cells of 10 are known, and
// a float grid that KORVEL refuses.
const char* const kPolygonsAndPoints = R"(
coverage parts double
  polygon 2
    ring 0 0, 10 0, 10 20, 0 20
  polygon 3
    ring 10 0, 20 0, 20 20, 10 20
  table pat
    item V  4  5  B  0
    rows
      0
      1
      2
  end
end
coverage wells double
  label 1 at 5 15
  label 2 at 15 5
  bnd 0 0 20 20
  table pat
    item V  4  5  B  0
    rows
      7
      9
  end
end
grid fg float
  origin 0 0
  cell 10
  rows
    1.5 2
end
)";

const Rows kRoadRows = {"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"};

TempDir workspace() {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  tovtest::build(dir.path, kPolygonsAndPoints);
  home(dir);
  return dir;
}

// TOVRAN takes its answers from the rest of its ";"-separated line, then another command line
// follows, 50 times in a row: typed at a terminal, piped, and in a macro. Every command ends
// AOK, no piece of a line is run as a command of its own, and nothing spins.
TEST(ZemexecSession, SplitLineAnswersFiftyTimesTypedPipedAndInAMacro) {
  constexpr int kRuns = 50;
  struct Case {
    const char* name;
    Input how;
    bool macro;
  } cases[] = {{"typed", Input::terminal, false}, {"piped", Input::pipe, false}, {"macro", Input::file, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir = workspace();
    std::string lines;
    for (int i = 1; i <= kRuns; ++i)
      lines += "TOVRAN ws/roads V # # # ws/g" + std::to_string(i) + ";10 10;y;ZERO\nSETCELL #\n";
    std::vector<std::string> args;
    if (c.macro) {
      tovtest::spit(dir / "job.qex", lines);
      args.push_back("job.qex");
      lines.clear();
    }
    Session s = zemexec(dir, args, lines, c.how);
    ASSERT_FALSE(s.timed_out) << s.shown().substr(0, 4000);
    EXPECT_EQ(s.code(), 0) << s.shown().substr(0, 4000);
    EXPECT_EQ(count(s.shown(), "AOK"), static_cast<size_t>(kRuns)) << s.shown().substr(0, 4000);
    for (const char* stray : {"Unknown command", "zemexec:", "ERROR", "FATAL", "Real value expected"})
      EXPECT_EQ(s.shown().find(stray), std::string::npos) << stray << "\n" << s.shown().substr(0, 4000);
    for (int i : {1, kRuns}) EXPECT_EQ(tovtest::grid_rows(dir.path, "g" + std::to_string(i)), kRoadRows) << i;
  }
}

// The answers to a command's questions come from a pipe or a redirected file exactly as typed:
// for each gridding command in run mode 1 (width and height) and 2 (SQUARE: one size). The
// command takes only its answers; the next line is the shell's again.
TEST(ZemexecSession, AnswersFromAPipeOrAFileForEachGriddingCommandInBothModes) {
  struct Case {
    const char* line;
    const char* answers;  // after the cell size
    const char* without_questions;  // the same grid from a command line that asks nothing
  } cases[] = {
      {"TOVRAN ws/roads V # # # ws/g", "y\nZERO\n", "TOVRAN ws/roads V # # # ws/ref 10 ZERO"},
      {"MESKIL ws/parts V # # # ws/g", "y\n", "MESKIL ws/parts V # # # ws/ref 10"},
      {"PUNDRA ws/wells V # # # ws/g", "y\nZERO\n", "PUNDRA ws/wells V # # # ws/ref 10 ZERO"},
  };
  {
    TempDir dir = workspace();
    Session s = zemexec(dir, {"-c", cases[0].without_questions}, "", Input::file);
    ASSERT_EQ(s.code(), 0) << s.shown();
    EXPECT_EQ(tovtest::grid_rows(dir.path, "ref"), kRoadRows);
  }
  {
    // The example as a user pipes it: an empty answer takes the background's default.
    TempDir dir = workspace();
    Session s = zemexec(dir, {}, "TOVRAN ws/roads V # # # ws/g\n10 10\ny\n\nNEXT\n", Input::pipe);
    EXPECT_NE(s.out.find("AOK"), std::string::npos) << s.shown();
    EXPECT_EQ(count(s.err, "Unknown command"), 1u) << s.shown();
    EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
              (Rows{"* * 9 * *", "* * 9 * *", "5 5 9 5 5", "* * 9 * *", "* * 9 * *"}));
  }
  for (const Case& c : cases) {
    for (int mode : {1, 2}) {
      for (Input how : {Input::pipe, Input::file}) {
        SCOPED_TRACE(std::string(c.line) + " mode " + std::to_string(mode) + (how == Input::pipe ? " piped" : " redirected"));
        TempDir dir = workspace();
        const std::string input = std::string(c.line) + (mode == 2 ? " SQUARE\n10\n" : "\n10 10\n") + c.answers +
                                  "NEXT\n";
        Session ref = zemexec(dir, {"-c", c.without_questions}, "", Input::file);
        ASSERT_EQ(ref.code(), 0) << ref.shown();
        Session s = zemexec(dir, {}, input, how);
        ASSERT_FALSE(s.timed_out) << s.shown();
        EXPECT_NE(s.out.find("AOK"), std::string::npos) << s.shown();
        EXPECT_EQ(s.shown().find("End of input at the prompt"), std::string::npos) << s.shown();
        EXPECT_NE(s.err.find("Unknown command: NEXT"), std::string::npos) << s.shown();
        EXPECT_EQ(count(s.err, "Unknown command"), 1u) << s.shown();
        EXPECT_EQ(s.code(), 1) << s.shown();  // NEXT
        EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), tovtest::grid_rows(dir.path, "ref"));
      }
    }
  }
}

// Macro cases through zemexec: text that looks like a reserved symbol is text; quoted
// directive lines leave the string pool as 10 lines do, 10,000 of them; a cut continued line
// runs cut and its tail does not run.
TEST(ZemexecSession, MacroCases) {
  TempDir dir = workspace();
  // The handles of the shell's first strings (its source levels' names) and a free one.
  Session s = zemexec(dir, {"look.qex"}, "", Input::file);
  tovtest::spit(dir / "look.qex", "$$$00001 one\n$$$00002 two\n$$$00003\n$$$00900 'q'\n");
  s = zemexec(dir, {"look.qex"}, "", Input::file);
  for (const char* name : {"$$$00001", "$$$00002", "$$$00003", "$$$00900"})
    EXPECT_NE(s.err.find(std::string("Unknown command: ") + name), std::string::npos) << name << "\n" << s.shown();
  EXPECT_EQ(count(s.err, "Unknown command"), 4u) << s.shown();

  // The entries in use after N quoted directive lines, as the pool's own listing shows them.
  auto in_use_after = [&](int n) {
    std::string macro;
    for (int i = 0; i < n; ++i) macro += "&SHOW &THREAD &EXISTS 'no such thread " + std::to_string(i % 7) + "'\n";
    macro += "&TRACE& STR DUMP\n";
    tovtest::spit(dir / "many.qex", macro);
    Session r = zemexec(dir, {"many.qex"}, "", Input::file);
    EXPECT_EQ(count(r.out, ".FALSE."), static_cast<size_t>(n));
    EXPECT_EQ(r.shown().find("Error storing quoted string"), std::string::npos);
    EXPECT_EQ(r.code(), 0) << r.shown().substr(0, 2000);
    return count(r.shown(), " has string ");
  };
  const size_t ten = in_use_after(10);
  EXPECT_GT(ten, 0u);
  EXPECT_EQ(in_use_after(10000), ten);

  const std::string long_part(1000, 'a');
  tovtest::spit(dir / "cut.qex",
                "NOPE " + long_part + " ~\n" + std::string(200, 'b') + " ~\ntail of the cut line\nSETCELL 10\nTAIL2\n");
  s = zemexec(dir, {"cut.qex"}, "", Input::file);
  EXPECT_EQ(count(s.shown(), "Line truncated, too many characters"), 1u) << s.shown();
  EXPECT_EQ(count(s.err, "Unknown command: NOPE"), 1u) << s.shown();
  EXPECT_EQ(s.err.find("Unknown command: tail"), std::string::npos) << s.shown();
  EXPECT_NE(s.err.find("Unknown command: TAIL2"), std::string::npos) << s.shown();
}

// The exit values: every command AOK 0; a command ended ERROR 1; FATAL 2; a macro stopped on
// an error 3, also when the stop happened inside a command that read the shell's macro, when a
// command of the macro ended ERROR or FATAL (the error condition is raised in the macro), and
// when the macro ended with &RETURN &ERROR or its error routine did; a script stops at its
// first failing line (its value), -k keeps going.
TEST(ZemexecSession, ExitValues) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;     // written as the script or macro named in args
    const char* content;
    int value;
    const char* shown;      // part of what is shown
    const char* not_shown;  // what must not be
    bool after = false;     // ws/after is made
  } cases[] = {
      {"AOK", {"-c", "TOVRAN ws/roads V # # # ws/ok 10"}, nullptr, "", 0, "AOK", "ERROR"},
      {"ERROR", {"-c", "TOVRAN ws/none V # # # ws/x 10"}, nullptr, "", 1, "ERROR", "AOK"},
      {"FATAL", {"-c", "KORVEL ws/fg ws/o o.par"}, nullptr, "", 2, "FATAL", "AOK"},
      {"macro stopped", {"m.qex"}, "m.qex", "&FOO\nTOVRAN ws/roads V # # # ws/after 10\n", 3,
       "Stopping execution of QEX file due to ERROR condition", "AOK"},
      {"macro stopped inside a command", {"m.qex"}, "m.qex", "TOVRAN ws/roads V # # # ws/g\n&FOO\n10 10\n", 3,
       "Stopping execution of QEX file due to ERROR condition", "AOK"},
      {"script stopped", {"s.zem"}, "s.zem",
       "/* the first command fails\nTOVRAN ws/none V # # # ws/x 10\nTOVRAN ws/roads V # # # ws/after 10\n", 1,
       "the script stops at the line that failed", "AOK"},
      {"script kept going", {"-k", "s.zem"}, "s.zem",
       "TOVRAN ws/none V # # # ws/x 10\nKORVEL ws/fg ws/o o.par\nTOVRAN ws/roads V # # # ws/after 10\n", 2, "AOK",
       "the script stops", true},
      {"a command of the macro ended ERROR", {"m.qex"}, "m.qex",
       "TOVRAN ws/none V # # # ws/x 10\nTOVRAN ws/roads V # # # ws/after 10\n", 3,
       "ERROR\nQEX MESSAGE - Stopping execution of QEX file due to ERROR condition", "AOK"},
      {"a command of the macro ended FATAL", {"m.qex"}, "m.qex",
       "KORVEL ws/fg ws/o o.par\nTOVRAN ws/roads V # # # ws/after 10\n", 3,
       "FATAL\nQEX MESSAGE - Stopping execution of QEX file due to ERROR condition", "AOK"},
      {"the macro ignores the command's error", {"m.qex"}, "m.qex",
       "&SEVERITY &ERROR &IGNORE\nTOVRAN ws/none V # # # ws/x 10\n&TYPE error %QEX$ERRORSEV% on line %QEX$ERRORLINE%\n"
       "TOVRAN ws/roads V # # # ws/after 10\n",
       1, "error 2 on line 2", "Stopping", true},
      {"the macro's error routine takes the command's error", {"m.qex"}, "m.qex",
       "&SEVERITY &ERROR &ROUTINE h\nTOVRAN ws/none V # # # ws/x 10\nTOVRAN ws/roads V # # # ws/after 10\n&RETURN\n"
       "&ROUTINE h\n&TYPE handled\n&RETURN\n",
       1, "ERROR\nhandled\n", "Stopping", true},
      {"the error routine ends the macro on the error", {"m.qex"}, "m.qex",
       "&SEVERITY &ERROR &ROUTINE h\nTOVRAN ws/none V # # # ws/x 10\nTOVRAN ws/roads V # # # ws/after 10\n"
       "&ROUTINE h\n&RETURN &ERROR gave up\n",
       3, "ERROR\ngave up\n", "AOK"},
      {"&RETURN &ERROR ends the macro", {"m.qex"}, "m.qex", "&RETURN &ERROR nothing to grid\n", 3,
       "nothing to grid", "AOK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir = workspace();
    if (c.file) tovtest::spit(dir / c.file, c.content);
    Session s = zemexec(dir, c.args, "", Input::file);
    EXPECT_EQ(s.code(), c.value) << s.shown();
    EXPECT_NE(s.shown().find(c.shown), std::string::npos) << s.shown();
    EXPECT_EQ(s.shown().find(c.not_shown), std::string::npos) << s.shown();
    EXPECT_EQ(tovtest::exists(dir / "ws/after"), c.after);
  }
}

// Typed at a terminal: after a command that asked its questions, the shell's own prompt comes
// back, not the command's last question.
TEST(ZemexecSession, TheShellsPromptComesBackAfterACommand) {
  TempDir dir = workspace();
  Session s = zemexec(dir, {}, "TOVRAN ws/roads V # # # ws/g\n10 10\ny\nZERO\n&TYPE hi\n", Input::terminal);
  ASSERT_FALSE(s.timed_out) << s.out;
  EXPECT_EQ(s.code(), 0) << s.out;
  const size_t done = s.out.find("AOK");
  ASSERT_NE(done, std::string::npos) << s.out;
  EXPECT_EQ(count(s.out, "Enter background value"), 1u) << s.out;
  EXPECT_NE(s.out.find("ZEM: ", done), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("hi", done), std::string::npos) << s.out;
}

// Ctrl-C while a command runs stops the command and the whole script or macro: the next line
// never runs, and the exit value says so.
TEST(ZemexecSession, AnInterruptStopsTheWholeScriptOrMacro) {
  for (const char* file : {"s.zem", "m.qex"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    home(dir);
    // A stand-in command that says it started and then waits.
    ::mkdir((dir / "bin").c_str(), 0700);
    tovtest::spit(dir / "bin/salvin", "#!/bin/sh\necho started >> \"" + (dir / "started") + "\"\nexec sleep 30\n");
    ::chmod((dir / "bin/salvin").c_str(), 0755);
    tovtest::spit(dir / file, "SALVIN g c\nSALVIN g2 c2\n");
    // The interrupt comes once the first command has said it started (its whole line, not
    // only the file, which appears before the line is in it), however long a loaded machine
    // takes to get there.
    auto interrupt = [&](pid_t pid) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (tovtest::slurp(dir / "started") != "started\n" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::kill(-pid, SIGINT);
    };
    Session s = zemexec(dir, {file}, "", Input::file, {"ZEMBIN=" + (dir / "bin")}, 60, interrupt);
    ASSERT_FALSE(s.timed_out);
    EXPECT_EQ(s.code(), 130) << s.shown();
    EXPECT_NE(s.err.find("interrupted"), std::string::npos) << s.shown();
    EXPECT_EQ(tovtest::slurp(dir / "started"), "started\n") << "the second command never started";
  }
}

// The processes a process started (its children), from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> kids;
  std::istringstream in(tovtest::slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t k; in >> k;) kids.push_back(k);
  return kids;
}

// Waits up to two minutes for the condition; true when it came.
bool eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A signal sent to zemexec alone (kill -TERM <pid>, as timeout(1) or a batch system does)
// while a command writes its grid: the shell hands it on and waits, the command ends with its
// output and temporaries removed, the shell's private directory goes, the shell says so and
// exits 130, and a new run works. SIGKILL leaves the private directory behind, and the next
// run removes it as it removes stale temporaries.
TEST(ZemexecSession, SignalsToTheShellWhileACommandRuns) {
  struct Case {
    int sig;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}};
  TempDir dir = workspace();
  ::mkdir((dir / "tmp").c_str(), 0700);
  const std::vector<std::string> env{"TMPDIR=" + (dir / "tmp")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells of 0.005 over the 44 x 44 box: a grid that takes a while to write.
    tovtest::spit(dir / "s.zem", "TOVRAN ws/roads V # # # ws/big 0.005\nTOVRAN ws/roads V # # # ws/after 10 ZERO\n");
    pid_t command = 0;
    auto signal_it = [&](pid_t shell) {
      // Once the command has begun its output (its temporary grid is in the workspace).
      ASSERT_TRUE(eventually([&] {
        for (const std::string& e : dir.list("ws"))
          if (e.rfind(".big.tmp", 0) == 0) return true;
        return false;
      }));
      const std::vector<pid_t> kids = children_of(shell);
      ASSERT_EQ(kids.size(), 1u);
      command = kids[0];
      ASSERT_EQ(::kill(shell, c.sig), 0);
      if (c.sig == SIGKILL) {
        // The shell's command goes on alone: it is stopped here, by the test.
        ASSERT_TRUE(eventually([&] { return ::kill(shell, 0) != 0 || tovtest::slurp("/proc/" + std::to_string(shell) +
                                                                                        "/stat").find(") Z") != std::string::npos; }));
        ::kill(command, SIGKILL);
      }
    };
    Session s = zemexec(dir, {"s.zem"}, "", Input::file, env, 120, signal_it);
    ASSERT_FALSE(s.timed_out);
    ASSERT_GT(command, 0);
    // The command ended before the shell did: it is no longer there.
    EXPECT_TRUE(eventually([&] { return ::kill(command, 0) != 0; }));
    EXPECT_FALSE(tovtest::exists(dir / "ws/after"));
    EXPECT_FALSE(tovtest::exists(dir / "ws/big"));
    if (c.sig == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(s.status));
      // The shell's private directory is left (and the scratch files of the command killed).
      std::vector<std::string> left;
      for (const std::string& e : dir.list("tmp"))
        if (e.rfind("zemexec-", 0) == 0) left.push_back(e);
      ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(dir.list("tmp"));
      Session next = zemexec(dir, {"-c", "TOVRAN ws/roads V # # # ws/after 10 ZERO"}, "", Input::file, env);
      EXPECT_EQ(next.code(), 0) << next.shown();
      EXPECT_NE(next.out.find("Removed " + (dir / "tmp/" + left[0]) + ", left by process "), std::string::npos)
          << next.shown();
    } else {
      EXPECT_EQ(s.code(), 130) << s.shown();
      EXPECT_NE(s.out.find("Interrupted."), std::string::npos) << s.shown();
      EXPECT_NE(s.err.find(std::string("TOVRAN was interrupted (") + c.name + ")"), std::string::npos) << s.shown();
      EXPECT_NE(s.err.find(std::string("interrupted (") + c.name + "): the script stops"), std::string::npos)
          << s.shown();
      EXPECT_EQ(s.shown().find("Traceback"), std::string::npos) << s.shown();
      // What the command was writing is gone, with its lock and temporaries, and so is the
      // shell's private directory.
      for (const std::string& e : dir.list("ws")) EXPECT_NE(e[0], '.') << e;
      EXPECT_TRUE(dir.list("tmp").empty()) << ::testing::PrintToString(dir.list("tmp"));
      Session next = zemexec(dir, {"-c", "TOVRAN ws/roads V # # # ws/after 10 ZERO"}, "", Input::file, env);
      EXPECT_EQ(next.code(), 0) << next.shown();
    }
    EXPECT_EQ(tovtest::grid_rows(dir.path, "after"), kRoadRows);
    EXPECT_TRUE(dir.list("tmp").empty()) << ::testing::PrintToString(dir.list("tmp"));
    std::system(("rm -rf '" + (dir / "ws/after") + "'").c_str());
  }
}

// Ctrl-C typed while a command waits at its prompt on the terminal (a macro whose lines have
// run out): the command ends "Interrupted." with its completion word, not killed without one,
// and the macro stops with the interrupt's exit value.
TEST(ZemexecSession, CtrlCAtACommandsPrompt) {
  TempDir dir = workspace();
  ::mkdir((dir / "tmp").c_str(), 0700);
  tovtest::spit(dir / "m.qex", "TOVRAN ws/roads V # # # ws/g\n");
  const std::string out = dir / ".pty";
  pid_t pid = 0;
  int master = -1;
  pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
    ::setenv("ZEMBIN", tovtest::kBin.c_str(), 1);
    ::setenv("ZEMHOME", (dir / "home").c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const std::string prog = tovtest::kBin + "/zemexec";
    ::execl(prog.c_str(), prog.c_str(), "m.qex", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  auto read_until = [&](const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return;
        shown.append(buf, static_cast<size_t>(n));
      }
    }
  };
  read_until("Cell Size (width, height):");
  ASSERT_NE(shown.find("Cell Size"), std::string::npos) << shown;
  ASSERT_EQ(::write(master, "\x03", 1), 1);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 12000 && !ended; ++i) {
    read_until("\x01");  // drains what is shown for 50 ms
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) ::kill(pid, SIGKILL);
  ASSERT_TRUE(ended) << shown;
  read_until("\x01");
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << shown;
  EXPECT_NE(shown.find("Interrupted."), std::string::npos) << shown;
  EXPECT_NE(shown.find("interrupted (SIGINT): the macro stops"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("without a status file"), std::string::npos) << shown;
  EXPECT_FALSE(tovtest::exists(dir / "ws/g"));
  EXPECT_TRUE(dir.list("tmp").empty()) << ::testing::PrintToString(dir.list("tmp"));
}

// "quit" and "exit" leave the shell, typed, piped or in a macro (no later line runs); the
// shell's closing "QUIT" at the end of its input shows on a terminal only, never in the
// standard output a batch run collects.
TEST(ZemexecSession, QuitExitAndTheClosingQuit) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* macro;  // written as m.qex when given
    const char* input;
    Input how;
    int value;
    bool quit_shown;  // the closing "QUIT" appears
  } cases[] = {
      {"quit piped", {}, nullptr, "SETCELL 10\nquit\nNOPE\n", Input::pipe, 0, false},
      {"EXIT redirected", {}, nullptr, "SETCELL 10\nEXIT\nNOPE\n", Input::file, 0, false},
      {"exit typed", {}, nullptr, "SETCELL 10\nexit\nNOPE\n", Input::terminal, 0, false},
      {"quit in a macro", {"m.qex"}, "SETCELL 10\nquit\nNOPE\n", "NOPE2\n", Input::pipe, 0, false},
      {"quit -c", {"-c", "quit"}, nullptr, "", Input::file, 0, false},
      {"quit with words", {}, nullptr, "quit now\n", Input::pipe, 1, false},
      {"end of piped input", {}, nullptr, "SETCELL 10\n", Input::pipe, 0, false},
      {"end of a macro's input", {"m.qex"}, "SETCELL 10\n", "", Input::file, 0, false},
      {"end of typed input", {}, nullptr, "SETCELL 10\n", Input::terminal, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir = workspace();
    if (c.macro) tovtest::spit(dir / "m.qex", c.macro);
    Session s = zemexec(dir, c.args, c.input, c.how);
    ASSERT_FALSE(s.timed_out) << s.shown();
    EXPECT_EQ(s.code(), c.value) << s.shown();
    EXPECT_EQ(s.shown().find("Unknown command"), std::string::npos) << s.shown();
    EXPECT_EQ(s.out.find("QUIT") != std::string::npos, c.quit_shown) << s.shown();
    if (c.value != 0) {
      EXPECT_NE(s.err.find("Usage: quit"), std::string::npos) << s.shown();
    }
  }
}

// One rule for the names of datasets, in the shell and in zemfix alike, checked before any
// work: a blank or a letter outside ASCII is refused with the rule, and nothing is made; a
// name that keeps it ("g2.5", capitals) runs.
TEST(ZemexecSession, DatasetNamesKeepOneRule) {
  TempDir dir = workspace();
  const std::string zemfix = tovtest::kBin + "/zemfix";
  tovtest::spit(dir / "one.geojson",
                R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                R"("geometry":{"type":"LineString","coordinates":[[0,0],[10,10]]}}]})");
  struct Case {
    const char* what;
    std::vector<std::string> argv;  // zemexec's arguments, or zemfix's with "zemfix" first
    const char* bad;                // the name refused
  } cases[] = {
      {"TOVRAN out_grid", {"-c", "TOVRAN ws/roads V # # # 'ws/grid two' 10"}, "grid two"},
      {"SALVIN out_cover", {"-c", "SALVIN ws/fg 'ws/pts three'"}, "pts three"},
      {"KORVEL in_grid", {"-c", "KORVEL 'ws/gr\xc3\xa4" "de' ws/l l.par"}, "gr\xc3\xa4" "de"},
      {"MESKIL weight table", {"-c", "MESKIL ws/parts V # # ws/w\xc3\xa9ights ws/g 10"}, "w\xc3\xa9ights"},
      {"BRENIK landmarks", {"-c", "BRENIK e.etk ws/st '.hidden'"}, ".hidden"},
      {"SETMASK", {"-c", "SETMASK 'ws/m a'"}, "m a"},
      {"zemfix dump", {"zemfix", "dump", "ws", "grid two"}, "grid two"},
      {"zemfix geojson", {"zemfix", "geojson", "one.geojson", "ws", "two words", "line"}, "two words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    int code = 0;
    if (c.argv[0] == "zemfix") {
      std::vector<std::string> argv{zemfix};
      argv.insert(argv.end(), c.argv.begin() + 1, c.argv.end());
      tovtest::Result r = tovtest::run(argv, dir.path);
      shown = r.out + r.err;
      code = r.code();
    } else {
      Session s = zemexec(dir, c.argv, "", Input::file);
      shown = s.shown();
      code = s.code();
      EXPECT_EQ(s.out.find("AOK"), std::string::npos) << shown;
      EXPECT_EQ(s.out.find("FATAL"), std::string::npos) << "a command was started: " << shown;
    }
    EXPECT_NE(code, 0) << shown;
    EXPECT_NE(shown.find(std::string("'") + c.bad + "' is not a dataset name: the name of a coverage, grid or table "
                                                   "is made of ASCII letters, digits"),
              std::string::npos)
        << shown;
  }
  EXPECT_FALSE(tovtest::exists(dir / "ws/grid two"));
  EXPECT_FALSE(tovtest::exists(dir / "ws/pts three"));
  for (const char* ok : {"TOVRAN ws/roads V # # # ws/G2.5 10 ZERO", "SALVIN ws/g2.5 ws/p_2-b"}) {
    Session s = zemexec(dir, {"-c", ok}, "", Input::file);
    EXPECT_EQ(s.code(), 0) << ok << "\n" << s.shown();
  }
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g2.5"), kRoadRows);
}

// A deep working directory (here 900 characters) is no limit for the paths the commands build
// themselves (projection, scratch, segment and builder files); a name given as an argument
// keeps the 128 characters of its field, and a longer one is refused before anything runs.
TEST(ZemexecSession, DeepWorkingDirectoriesAndTheArgumentLimit) {
  TempDir top;
  std::string deep = top.path;
  for (int i = 0; i < 7; ++i) {
    deep += "/" + std::string(120, static_cast<char>('a' + i));
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  ::mkdir((deep + "/home").c_str(), 0700);
  tovtest::spit(deep + "/l.geojson",
                R"({"type":"FeatureCollection","features":[)"
                R"({"type":"Feature","properties":{"V":5},"geometry":{"type":"LineString","coordinates":[[500000,4100000],[500400,4100000]]}},)"
                R"({"type":"Feature","properties":{"V":9},"geometry":{"type":"LineString","coordinates":[[500200,4099800],[500200,4100200]]}}]})");
  tovtest::Result f = tovtest::run({tovtest::kBin + "/zemfix", "geojson", "l.geojson", ".", "roads", "line", "-epsg", "26910"}, deep);
  ASSERT_EQ(f.code(), 0) << f.err;
  ASSERT_TRUE(tovtest::exists(deep + "/roads/prj.adf"));
  tovtest::spit(deep + "/s.zem", "TOVRAN roads V # # # g 10\nSALVIN g pts V\nKORVEL g lines lines.par\n"
                                 "PUNDRA pts V # # # pg 10\nBRENIK " + std::string(MORVANE_SOURCE_DIR) +
                                     "/data/sample/streets.etk st mk\n");
  tovtest::Result r = tovtest::run({tovtest::kBin + "/zemexec", "s.zem"}, deep, "",
                                   {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + tovtest::kBin + "/../zemhome", "TMPDIR=" + top.path});
  EXPECT_EQ(r.code(), 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, "AOK"), 5u) << r.out << r.err;
  // The outputs carry their input's projection file.
  for (const char* out : {"g", "pts", "lines", "pg"}) EXPECT_TRUE(tovtest::exists(deep + "/" + out + "/prj.adf")) << out;

  const std::string long_name(129, 'n');
  r = tovtest::run({tovtest::kBin + "/zemexec", "-c", "TOVRAN roads V # # # " + long_name + " 10"}, deep, "",
                   {"ZEMBIN=" + tovtest::kBin, "TMPDIR=" + top.path});
  EXPECT_EQ(r.code(), 1);
  EXPECT_NE(r.err.find("TOVRAN: out_grid is longer than 128 characters"), std::string::npos) << r.err;
  EXPECT_FALSE(tovtest::exists(deep + "/" + long_name));
}

// Runs `body` in a child with a tmpfs of `size` mounted on `mnt` (a private mount namespace;
// as a user namespace's root when the test is not run by root). The child's exit value, or
// -1 with `why` when the file system cannot be made.
int on_small_fs(const std::string& mnt, const char* size, const std::function<int()>& body, std::string& why) {
  const std::string why_file = mnt + ".why";
  ::mkdir(mnt.c_str(), 0700);
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto fail = [&](const std::string& what) {
      tovtest::spit(why_file, what + ": " + std::strerror(errno));
      ::_exit(99);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare of a user and mount namespace");
      tovtest::spit("/proc/self/setgroups", "deny");
      tovtest::spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      tovtest::spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, (std::string("mode=0700,size=") + size).c_str()) != 0)
      fail("mount of a tmpfs");
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const int value = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (value == 99) {
    why = tovtest::slurp(why_file);
    return -1;
  }
  return value;
}

// The free-space check before a grid is written counts the cells at the best compression: a
// 2,001 x 2,001 grid of two roads (15 MB of cells, a few KB in the cells file) is made on a
// file system with 1 MB free; a grid that could not fit even so is refused before anything is
// written, with its size, and nothing is left.
TEST(ZemexecSession, TheFreeSpaceCheckCountsTheBestCompression) {
  TempDir dir;
  const std::string fs = dir / "fs";
  struct Case {
    const char* line;
    const char* word;
    const char* shown;  // part of the output
  } cases[] = {
      {"TOVRAN ws/roads V # # # ws/g 0.022 ZERO", "AOK", "Number of Columns = 2001"},
      {"TOVRAN ws/roads V # # # ws/g 0.00088 ZERO", "FATAL",
       "Grid of 50,001 x 50,001 cells (at least "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string why;
    const int value = on_small_fs(fs, "1200k", [&] {
      tovtest::build(fs, tovtest::kCrossingRoads);
      ::mkdir((fs + "/home").c_str(), 0700);
      ::mkdir((fs + "/tmp").c_str(), 0700);
      tovtest::spit(dir / "free", std::to_string(BASE_FreeBytes(fs)));
      tovtest::Result r = tovtest::run({tovtest::kBin + "/zemexec", "-c", c.line}, fs, "",
                                       {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + fs + "/home", "TMPDIR=" + fs + "/tmp"});
      tovtest::spit(dir / "out", r.out + r.err);
      // What is left in the workspace and in TMPDIR, hidden names included.
      const std::string cmd = "ls -A '" + fs + "/ws' '" + fs + "/tmp' > '" + dir.path + "/ls' 2>&1";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
      return r.code();
    }, why);
    ASSERT_GE(value, 0) << "cannot make a small file system: " << why;
    const std::string out = tovtest::slurp(dir / "out");
    EXPECT_LT(std::stoll(tovtest::slurp(dir / "free")), 1200 << 10);
    EXPECT_EQ(value, std::string(c.word) == "AOK" ? 0 : 2) << out;
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\n") + c.word + "\n"), std::string::npos) << out;
    const std::string ls = tovtest::slurp(dir / "ls");
    if (std::string(c.word) == "AOK") {
      EXPECT_NE(ls.find("\ng\n"), std::string::npos) << ls;
    } else {
      EXPECT_NE(out.find("at the best compression) is larger than the free space of"), std::string::npos) << out;
      EXPECT_EQ(ls.find("\ng\n"), std::string::npos) << ls;
      EXPECT_EQ(ls.find("\n."), std::string::npos) << ls;
    }
  }
}

// What a user meets when an input is missing or an output exists, command by command: the
// command's own message, then the dataset and the cause; the completion word each command's
// definition gives (README lists where they differ); no traceback line when no routine is
// named.
TEST(ZemexecSession, MessagesNameTheDatasetAndTheCause) {
  TempDir dir = workspace();
  tovtest::spit(dir / "e.etk", "DIMEHDR X\nD 00000001MAIN ST" + std::string(51, ' ') +
                                  " 122.300000  37.300000         122.310000  37.300000\n");
  Session made = zemexec(dir, {"-c", "TOVRAN ws/roads V # # # ws/g 10 ZERO"}, "", Input::file);
  ASSERT_EQ(made.code(), 0) << made.shown();
  made = zemexec(dir, {"-c", "SALVIN ws/g ws/pts"}, "", Input::file);
  ASSERT_EQ(made.code(), 0) << made.shown();
  struct Case {
    const char* line;
    const char* word;
    const char* message;  // the command's own
    const char* cause;    // the line after it
  } cases[] = {
      {"TOVRAN ws/nosuch V # # # ws/x 10", "ERROR", "Cannot read input coverage BND file.", "ws/nosuch: no such coverage"},
      {"TOVRAN nodir/roads V # # # ws/x 10", "ERROR", "Cannot read input coverage BND file.", "nodir: no such directory"},
      {"PUNDRA ws/g V # # # ws/x 10", "ERROR", "Cannot read input coverage BND file.", "ws/g is a grid, not a coverage"},
      {"MESKIL ws/nosuch V # # # ws/x 10", "ERROR", "The input coverage has no polygon topology.",
       "ws/nosuch: no such coverage"},
      {"KORVEL ws/nosuch ws/l l.par", "FATAL", "Grid ws/nosuch does not exist.", "ws/nosuch: no such grid"},
      {"SALVIN ws/roads ws/p", "FATAL", "Grid ws/roads does not exist.", "ws/roads is a coverage, not a grid"},
      {"BRENIK nosuch.etk ws/st", "ERROR", "Cannot open ETAK file", "nosuch.etk: No such file or directory"},
      {"TOVRAN ws/roads V # # # ws/g 10", "ERROR", "Cannot create output grid file.", "ws/g: a grid of that name exists"},
      {"MESKIL ws/parts V # # # ws/g 10", "ERROR", "Cannot create output grid file.", "ws/g: a grid of that name exists"},
      {"PUNDRA ws/wells V # # # ws/g 10", "ERROR", "Cannot create output grid file.", "ws/g: a grid of that name exists"},
      {"KORVEL ws/g ws/pts l.par", "FATAL", "Unable to create ws/pts output arc file.",
       "ws/pts: a coverage of that name exists"},
      {"SALVIN ws/g ws/pts", "FATAL", "Unable to create ws/pts output coverage file.",
       "ws/pts: a coverage of that name exists"},
      {"BRENIK e.etk ws/pts", "ERROR", "Cannot create coverage ws/pts", "ws/pts: a coverage of that name exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Session s = zemexec(dir, {"-c", c.line}, "", Input::file);
    EXPECT_EQ(s.code(), std::string(c.word) == "ERROR" ? 1 : 2) << s.shown();
    EXPECT_NE(s.out.find(std::string(c.message) + "\n" + c.cause + "\n"), std::string::npos) << s.shown();
    EXPECT_NE(s.out.find(std::string("\n") + c.word + "\n"), std::string::npos) << s.shown();
    EXPECT_EQ(s.out.find("Traceback"), std::string::npos) << s.shown();
  }
}

// The questions of a gridding command as the help tells them: a single number for a cell of
// width and height is answered with what is wanted; with a SETCELL size an omitted cell size is
// that size, in typed or piped lines as in a script, and nothing is asked.
TEST(ZemexecSession, CellSizeAnswersAndTheSessionCellSize) {
  TempDir dir = workspace();
  Session s = zemexec(dir, {}, "TOVRAN ws/roads V # # # ws/g\n10\n10 10\ny\nZERO\n", Input::pipe);
  EXPECT_NE(s.out.find("Real value expected.\nTwo values are wanted: the cell width and the cell height, as in 10 10."),
            std::string::npos)
      << s.shown();
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kRoadRows);
  for (Input how : {Input::pipe, Input::terminal}) {
    SCOPED_TRACE(how == Input::pipe ? "piped" : "typed");
    std::system(("rm -rf '" + (dir / "ws/g2") + "'").c_str());
    s = zemexec(dir, {}, "SETCELL 10\nTOVRAN ws/roads V # # # ws/g2\nSETCELL #\n", how);
    EXPECT_EQ(s.code(), 0) << s.shown();
    EXPECT_EQ(s.shown().find("Cell Size"), std::string::npos) << s.shown();
    EXPECT_EQ(tovtest::grid_rows(dir.path, "g2"), (Rows{"* * 9 * *", "* * 9 * *", "5 5 9 5 5", "* * 9 * *", "* * 9 * *"}));
  }
  s = zemexec(dir, {"--help", "TOVRAN"}, "", Input::file);
  EXPECT_NE(s.out.find("Without cell_size (or with #) the command takes the session cell size set by SETCELL"),
            std::string::npos)
      << s.out;
}

// Ctrl-C while the shell itself runs a macro line (here the distinct values of a large table,
// written to a file) ends the session "Interrupted." with the interrupt's exit value, not as a
// fatal error, and the file being written is not left behind.
TEST(ZemexecSession, AnInterruptInsideAMacroLineEndsWithTheInterruptsValue) {
  TempDir dir;
  home(dir);
  std::string fix = "table big\n  item C 16 16 C\n  rows\n";
  for (int i = 0; i < 200000; ++i) fix += "    c" + std::to_string((i * 7919) % 1000) + "\n";
  fix += "end\n";
  zemfix::build(zemfix::parse(fix, "big table"), dir / "ws");
  // The line repeats until the interrupt comes, so that it comes inside one.
  tovtest::spit(dir / "m.qex", "&DO &WHILE .TRUE.\n&SETVAR n = [LISTUNIQUE " + (dir / "ws/big") +
                                   " -QIRO C " + (dir / "out.txt") + "]\n&TYPE listed\n&END\n");
  auto interrupt = [&](pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (tovtest::slurp(dir / ".out").find("listed") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(-pid, SIGINT);
  };
  Session s = zemexec(dir, {"m.qex"}, "", Input::file, {}, 60, interrupt);
  ASSERT_FALSE(s.timed_out);
  EXPECT_EQ(s.code(), 130) << s.shown();
  EXPECT_NE(s.shown().find("Interrupted."), std::string::npos) << s.shown();
  EXPECT_NE(s.err.find("the session ends on an interrupt"), std::string::npos) << s.shown();
  // The list file is whole (from an earlier round) or absent, never cut.
  const std::string out = tovtest::slurp(dir / "out.txt");
  if (!out.empty()) EXPECT_EQ(count(out, "\n"), 1000u);
}

// zemexec --help COMMAND and "help COMMAND" typed: the arguments, their defaults and an
// example; --version; --help says what each exit value means.
TEST(ZemexecSession, HelpOfOneCommandAndTheVersion) {
  TempDir dir = workspace();
  Session s = zemexec(dir, {"--help", "tovran"}, "", Input::file);
  EXPECT_EQ(s.code(), 0);
  for (const char* part : {"Usage: TOVRAN <in_cover>", "cell_size", "default: SETCELL", "background",
                           "default: NODATA", "SQUARE", "Example:", "zemexec -c \"TOVRAN roads CLASS"})
    EXPECT_NE(s.out.find(part), std::string::npos) << part << "\n" << s.out;
  s = zemexec(dir, {}, "help MESKIL\nhelp NOSUCH\n", Input::pipe);
  EXPECT_NE(s.out.find("Usage: MESKIL <in_cover>"), std::string::npos) << s.shown();
  EXPECT_NE(s.out.find("zemexec -c \"MESKIL parcels ZONE"), std::string::npos) << s.shown();
  EXPECT_NE(s.err.find("Usage: help [command]"), std::string::npos) << s.shown();
  EXPECT_EQ(s.code(), 1);
  s = zemexec(dir, {"--version"}, "", Input::file);
  EXPECT_EQ(s.code(), 0);
  EXPECT_EQ(s.out, "zemexec (Morvane) 7.1.2\n");
  s = zemexec(dir, {"--help"}, "", Input::file);
  for (const char* part : {"Exit values", "  0 ", "  1 ", "  2 ", "  3 ", "  130 ", "-k", "--version"})
    EXPECT_NE(s.out.find(part), std::string::npos) << part;
}

}  // namespace
