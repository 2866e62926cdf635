// The shell's side of the hand-over, in this process, around the real TOVRAN in run mode 1:
// the shell's variables reach the command's start-up macro, the shell's macro answers the
// rest of its questions, and afterwards the shell's macro and user file go on where the
// command left them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/symtab.h"
#include "qex/userfile.h"
#include "zemexec/runner.h"
#include "zemexec/shell.h"
#include "zemexec/table.h"
#include "zemexec/words.h"

namespace {

using tovtest::TempDir;

const char* const kRoads = tovtest::kCrossingRoads;

std::string next_line() {
  Ftext<1024> line;
  int32_t end = 0;
  RDLINE(line, end);
  return end ? std::string("<end>") : std::string(line.trim());
}

std::string value_of(const char* name) {
  char buf[256];
  int32_t n = 0, found = 0;
  qex::SYMVAL(Fstr(name), Fstr(buf, sizeof buf), n, found);
  return found ? std::string(buf, static_cast<size_t>(std::max(n, 0))) : std::string("<none>");
}

std::string user_read() {
  Ftext<64> r;
  int32_t n = 64, st = 0;
  qex::QEXURD(Fstr("1"), r, n, st);
  return st == 0 ? std::string(r.c, static_cast<size_t>(n)) : "status " + std::to_string(st);
}

TEST(ZemexecHandOver, StateGoesToTovranAndComesBack) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  ::setenv("ZEMHOME", (dir / "home").c_str(), 1);
  ::mkdir((dir / "home").c_str(), 0700);
  ::mkdir((dir / "home/qex").c_str(), 0700);
  ::mkdir((dir / "home/qex/startup").c_str(), 0700);
  // The command's start-up macro answers the cell size with the shell's global variable.
  tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX", "%.g%\n");
  std::string records;
  for (int i = 1; i <= 10; ++i) records += "record " + std::to_string(i) + "\n";
  tovtest::spit(dir / "data.txt", records);
  tovtest::spit(dir / "shell.qex", "first\ny\nZERO\nNEXT\n");

  zemexec::start_session(true);
  int32_t st = 0;
  QEXFIL(Fstr("shell.qex"), Fstr(""), st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(next_line(), "first");
  qex::SYMSET(Fstr(".g"), Fstr("10 10"), 5);
  qex::SYMSET(Fstr("l"), Fstr("local"), 5);
  Ftext<8> unit;
  int32_t n = 8;
  qex::QEXUOP(Fstr("data.txt"), 1, unit, n, st);
  ASSERT_EQ(st, 0);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(user_read(), "record " + std::to_string(i));

  std::vector<zemexec::Word> words;
  std::string error;
  ASSERT_TRUE(zemexec::split_words("TOVRAN ws/roads V # # # ws/g", words, error)) << error;
  zemexec::Invocation inv;
  ASSERT_TRUE(zemexec::check_arguments(*zemexec::find_command("TOVRAN"), words, inv, error)) << error;
  zemexec::RunSettings settings;
  settings.bin_dir = tovtest::kBin;
  settings.tmp_dir = dir.path;
  testing::internal::CaptureStdout();
  bool ok = zemexec::run_command(inv, settings, 1, 1);
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << shown;
  EXPECT_NE(shown.find("AOK"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Number of Rows    = 5"), std::string::npos) << shown;

  // The command read "y" and "ZERO"; the shell reads on after them.
  EXPECT_EQ(next_line(), "NEXT");
  EXPECT_EQ(value_of(".g"), "10 10");
  EXPECT_EQ(value_of("l"), "local");
  EXPECT_EQ(user_read(), "record 6");
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
}

std::string slurp_file(const std::string& path) { return tovtest::slurp(path); }

// While it lives, an end of the process (the shell's libraries end it on a fatal message) is
// a failure of the test, whatever exit value the end asked for.
struct EndIsFailure {
  static inline bool armed = false;
  EndIsFailure() {
    static bool registered = (std::atexit([] {
                                if (armed) {
                                  std::fputs("the process ended inside the test\n", stderr);
                                  std::_Exit(1);
                                }
                              }),
                              true);
    (void)registered;
    armed = true;
  }
  ~EndIsFailure() { armed = false; }
};

// The shell's whole state, as it would send it to the next command, into a file; the shell
// then goes on as after any send whose state did not come back.
std::string shell_state(const std::string& path) {
  SSETFIL(Fstr(path));
  SCREAT();
  int32_t force = 1;
  QEXSND(force);
  SCLOSE();
  qex::resume_after_send();
  return slurp_file(path);
}

// A command that takes its answers from the rest of the shell's ";"-separated line, 50 times
// in a row: after each hand-over the state the command held when it ended and the state the
// shell holds after taking it back are the same, word for word, and the shell reads on at its
// next line (the split line's pieces the command took are gone, no stale piece is left).
TEST(ZemexecHandOver, SplitLineAnswersLeaveBothEndsWithTheSameState) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  ::setenv("ZEMHOME", (dir / "home").c_str(), 1);
  ::mkdir((dir / "home").c_str(), 0700);
  ::mkdir((dir / "dumps").c_str(), 0700);
  ::setenv("ZEM_STATE_DUMP", (dir / "dumps").c_str(), 1);
  constexpr int kRuns = 50;
  std::string macro;
  for (int i = 1; i <= kRuns; ++i)
    macro += "TOVRAN ws/roads V # # # ws/g" + std::to_string(i) + ";10 10;y;ZERO\nNEXT " + std::to_string(i) + "\n";
  tovtest::spit(dir / "shell.qex", macro);

  EndIsFailure guard;
  zemexec::start_session(true);
  // The timer's clocks are taken as they stand on both sides.
  qex::core().env.timer_off = 1;
  int32_t st = 0;
  QEXFIL(Fstr("shell.qex"), Fstr(""), st);
  ASSERT_EQ(st, 0);
  zemexec::RunSettings settings;
  settings.bin_dir = tovtest::kBin;
  settings.tmp_dir = dir.path;
  for (int i = 1; i <= kRuns; ++i) {
    SCOPED_TRACE(i);
    const std::string grid = "ws/g" + std::to_string(i);
    ASSERT_EQ(next_line(), "TOVRAN ws/roads V # # # " + grid);
    std::vector<zemexec::Word> words;
    std::string error;
    ASSERT_TRUE(zemexec::split_words("TOVRAN ws/roads V # # # " + grid, words, error)) << error;
    zemexec::Invocation inv;
    ASSERT_TRUE(zemexec::check_arguments(*zemexec::find_command("TOVRAN"), words, inv, error)) << error;
    testing::internal::CaptureStdout();
    bool ok = zemexec::run_command(inv, settings, i, 1);
    std::string shown = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << shown;
    const std::string sent = slurp_file(dir / ("dumps/zem" + std::to_string(i) + ".state"));
    ASSERT_GT(sent.size(), 65536u * 4) << "the command wrote its state";
    const std::string held = shell_state(dir / "shell.state");
    ASSERT_EQ(held.size(), sent.size());
    // The first word that differs, for the report.
    size_t at = 0;
    while (at < sent.size() && sent[at] == held[at]) ++at;
    ASSERT_EQ(at, sent.size()) << "the states differ from word " << at / 4;
    ASSERT_EQ(next_line(), "NEXT " + std::to_string(i));
  }
  ::unsetenv("ZEM_STATE_DUMP");
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g50"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
}

}  // namespace
