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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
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
