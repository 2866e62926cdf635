// Starting programs and command lines, their recording mode, and the directory stack.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/path.h"
#include "mobase/prog.h"

namespace {

// Runs real programs and shell lines through PRGEXE and OPRSYS and checks what they leave in a
// temporary directory made for each test. SetUp unsets MORVANE_PROGRAM_LOG so that programs really
// run; one test sets it and then expects a log line and no side effect. The directory stack test
// works on state that outlives it, so its pushes and pops must balance. slurp returns an empty
// string for a file that cannot be opened, which the polling for the detached program relies on.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

using base::exists;

class MobaseProg : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/morvane-prog-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ::unsetenv("MORVANE_PROGRAM_LOG");
  }
  void TearDown() override {
    ::unsetenv("MORVANE_PROGRAM_LOG");
    std::string cmd = "rm -rf '" + dir + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
  }
};

TEST_F(MobaseProg, ProgramGetsItsWordsWithoutAnyShell) {
  const std::string in = dir + "/in.txt", out = dir + "/out.txt";
  std::ofstream(in) << "from the input file\n";
  // A shell would expand $HOME and start ls as a second command; here both reach echo as plain
  // characters. The double quotes only group words and are not passed on.
  PRGEXE(Fstr("/bin/echo \"two words\" $HOME;ls *"), 1, Fstr(""), Fstr(out));
  EXPECT_EQ(slurp(out), "two words $HOME;ls *\n");
  PRGEXE(Fstr("/bin/cat"), 1, Fstr(in), Fstr(out));
  EXPECT_EQ(slurp(out), "from the input file\n");
}

TEST_F(MobaseProg, OutputFileThatIsALinkIsNotFollowed) {
  const std::string target = dir + "/target", link = dir + "/link";
  std::ofstream(target) << "kept\n";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  PRGEXE(Fstr("/bin/echo overwritten"), 1, Fstr(""), Fstr(link));
  EXPECT_EQ(slurp(target), "kept\n");
}

TEST_F(MobaseProg, DetachedProgramRunsWithoutBeingWaitedFor) {
  const std::string out = dir + "/late.txt";
  // Mode 3 may return before echo has written, unlike mode 1, whose output the other tests read at
  // once.
  PRGEXE(Fstr("/bin/echo detached"), 3, Fstr(""), Fstr(out));
  // The program ends on its own; wait for its output without measuring anything.
  for (int k = 0; k < 400 && slurp(out).empty(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(out), "detached\n");
}

TEST_F(MobaseProg, CommandProcessorRunsTheLine) {
  OPRSYS(Fstr("cd '" + dir + "' && echo shell > made.txt"));
  EXPECT_EQ(slurp(dir + "/made.txt"), "shell\n");
}

TEST_F(MobaseProg, RecordingModeWritesALineInsteadOfRunning) {
  const std::string log = dir + "/programs.log";
  ::setenv("MORVANE_PROGRAM_LOG", log.c_str(), 1);
  PRGEXE(Fstr("/bin/touch \"" + dir + "/x y\""), 3, Fstr("in file"), Fstr(""));
  OPRSYS(Fstr("touch '" + dir + "/z'   "));
  EXPECT_FALSE(exists(dir + "/x y"));
  EXPECT_FALSE(exists(dir + "/z"));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // An empty file name is logged as -, brackets keep the blank in x y visible, and the trailing
  // blanks of the OPRSYS line are gone.
  EXPECT_EQ(slurp(log), "PRGEXE mode=3 cwd=" + std::string(cwd) + " stdin=in file stdout=- argv=[/bin/touch] [" + dir +
                            "/x y]\nOPRSYS cwd=" + cwd + " command=[touch '" + dir + "/z']\n");
}

TEST_F(MobaseProg, DirectoryStack) {
  char start[1024];
  ASSERT_EQ(DGET(Fstr(start, 1024)), 0);
  // Depths are compared with this starting value, so the stack need not be empty on entry.
  const int32_t depth = DDEPTH();
  int32_t st = 0;
  DPUSH(Fstr(dir), st);
  ASSERT_EQ(st, 0);
  char now[1024];
  DGET(Fstr(now, 1024));
  char real[4096];
  // The temporary path may contain links, so it is resolved before it is compared with what DGET
  // reports.
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(Fstr(now, 1024).str(), real);
  // A refused push must leave the stack alone: the depth stays at the one successful push.
  DPUSH(Fstr(dir + "/missing"), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(DDEPTH(), depth + 1);
  DPUSH(Fstr(""), st);
  EXPECT_EQ(st, -1);
  DPOP();
  DGET(Fstr(now, 1024));
  EXPECT_EQ(Fstr(now, 1024).str(), Fstr(start, 1024).str());
  DPOP();  // an empty stack: nothing
  EXPECT_EQ(DDEPTH(), depth);
  char tiny[2];
  // A path that does not fit gives -1 and a blank field, not a cut path.
  EXPECT_EQ(DGET(Fstr(tiny, 2)), -1);
  EXPECT_EQ(std::string(tiny, 2), "  ");
}

}  // namespace
