// Services of the function library: file copies and renames, programs run on an argument
// file and an answer file, and the one-key and silent reads from a pipe.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mobase/fcopy.h"
#include "mobase/prog.h"
#include "mobase/task.h"
#include "mobase/tty.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class MobaseFnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase_fn.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& n) const { return (dir_ / n).string(); }
  fs::path dir_;
};

TEST_F(MobaseFnFiles, CopyKeepsDataAndModeAndNeverReplaces) {
  std::ofstream(at("a")) << "alpha\n";
  ::chmod(at("a").c_str(), 0640);
  int32_t st = 1;
  ACOPY(Fstr(at("a")), Fstr(at("b")), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(slurp(at("b")), "alpha\n");
  EXPECT_EQ(fs::status(at("b")).permissions() & fs::perms::all,
            (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) & ~fs::perms::none);
  std::ofstream(at("c")) << "gamma\n";
  ACOPY(Fstr(at("a")), Fstr(at("c")), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(slurp(at("c")), "gamma\n");
  ACOPY(Fstr(at("nosuch")), Fstr(at("d")), st);
  EXPECT_EQ(st, -1);
  EXPECT_FALSE(fs::exists(at("d")));
  // Neither a directory nor a symbolic link is copied, nor copied through.
  fs::create_directory(at("sub"));
  ACOPY(Fstr(at("sub")), Fstr(at("d")), st);
  EXPECT_EQ(st, -1);
  fs::create_symlink(at("a"), at("link"));
  ACOPY(Fstr(at("link")), Fstr(at("d")), st);
  EXPECT_EQ(st, -1);
  fs::create_symlink(at("target"), at("dangling"));
  ACOPY(Fstr(at("a")), Fstr(at("dangling")), st);
  EXPECT_EQ(st, -1);
  EXPECT_FALSE(fs::exists(at("target")));
}

// The copy of CopyThatFailsLeavesNothing, in a process of its own (the fault setting is read
// once per process): the test program started with MOBASE_FN_COPY copies that file to
// "<file>.copy" under ZEM_FAULT before any test runs, and ends 0 when the copy failed.
const bool kCopyChild = [] {
  const char* from = std::getenv("MOBASE_FN_COPY");
  if (!from) return false;
  int32_t st = 0;
  ACOPY(Fstr(from), Fstr(std::string(from) + ".copy"), st);
  std::fflush(nullptr);
  ::_exit(st == -1 ? 0 : 1);
}();

TEST_F(MobaseFnFiles, CopyThatFailsLeavesNothing) {
  std::ofstream(at("a")) << std::string(200000, 'x');
  const std::string cmd = "MOBASE_FN_COPY='" + at("a") + "' ZEM_FAULT=write:2 /proc/" + std::to_string(::getpid()) +
                          "/exe > " + at("out") + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(at("out"));
  EXPECT_NE(slurp(at("out")).find("ZEM_FAULT: write 2 failed"), std::string::npos) << slurp(at("out"));
  EXPECT_FALSE(fs::exists(at("a.copy")));
}

TEST_F(MobaseFnFiles, RenameOfFilesOnly) {
  std::ofstream(at("a")) << "alpha\n";
  std::ofstream(at("b")) << "beta\n";
  int32_t st = 1;
  ARENAM(Fstr(at("a")), Fstr(at("b")), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(slurp(at("b")), "beta\n");
  ARENAM(Fstr(at("a")), Fstr(at("c")), st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(fs::exists(at("a")));
  EXPECT_EQ(slurp(at("c")), "alpha\n");
  fs::create_directory(at("sub"));
  ARENAM(Fstr(at("sub")), Fstr(at("sub2")), st);
  EXPECT_EQ(st, -1);
  ARENAM(Fstr(at("nosuch")), Fstr(at("x")), st);
  EXPECT_EQ(st, -1);
}

TEST_F(MobaseFnFiles, ProgramsRunOnTheirFilesWithoutACommandProcessor) {
  // The program writes its argument vector, one word a line, into the answer file.
  const std::string prog = at("my prog;x");
  std::ofstream(prog) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"[$a]\"; done > \"$2\"\nread l\n"
                         "echo \"stdin [$l]\" >> \"$2\"\n";
  ::chmod(prog.c_str(), 0755);
  TSKEXE(Fstr(prog), Fstr(at("arg file")), Fstr(at("answer")));
  EXPECT_EQ(SCSTAT(), 0);
  EXPECT_EQ(slurp(at("answer")),
            "[" + prog + "]\n[" + at("arg file") + "]\n[" + at("answer") + "]\nstdin []\n");
  EXPECT_FALSE(fs::exists(at("x")));
  // A program that fails, one that is not there, one that cannot run.
  std::ofstream(at("fails")) << "#!/bin/sh\nexit 4\n";
  ::chmod(at("fails").c_str(), 0755);
  TSKEXE(Fstr(at("fails")), Fstr(at("f")), Fstr(""));
  EXPECT_EQ(SCSTAT(), 1);
  TSKEXE(Fstr(at("works")), Fstr(at("f")), Fstr(""));
  EXPECT_EQ(SCSTAT(), 1);
  std::ofstream(at("plain")) << "not a program\n";
  TSKEXE(Fstr(at("plain")), Fstr(at("f")), Fstr(""));
  EXPECT_EQ(SCSTAT(), 1);
  OPRSYS(Fstr("true"));
  EXPECT_EQ(SCSTAT(), 0);
  OPRSYS(Fstr("false"));
  EXPECT_EQ(SCSTAT(), 1);
  // The recording mode runs nothing.
  ::setenv("MORVANE_PROGRAM_LOG", at("log").c_str(), 1);
  TSKEXE(Fstr(prog), Fstr("a1"), Fstr("a2"));
  ::unsetenv("MORVANE_PROGRAM_LOG");
  EXPECT_EQ(SCSTAT(), 0);
  const std::string log = slurp(at("log"));
  EXPECT_NE(log.find("TSKEXE cwd="), std::string::npos) << log;
  EXPECT_NE(log.find(" argv=[" + prog + "] [a1] [a2]\n"), std::string::npos) << log;
}

// Standard input replaced by a pipe holding the text, for the duration of one test.
class PipedInput {
 public:
  explicit PipedInput(const std::string& text) {
    int fd[2];
    EXPECT_EQ(::pipe(fd), 0);
    EXPECT_EQ(::write(fd[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd[1]);
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(fd[0], STDIN_FILENO);
    ::close(fd[0]);
  }
  ~PipedInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(MobaseTerminal, KeysAndSilentLinesFromAPipe) {
  PipedInput in("ab\nhidden line\nlast");
  const int32_t ends = TTENDS();
  Ftext<4> key;
  int32_t n = 0, st = 1;
  PRMQEX(Fstr("Key: "));
  TT1IN(key, n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(key.c, static_cast<size_t>(n)), "a");
  TT1IN(key, n, st);
  EXPECT_EQ(std::string(key.c, static_cast<size_t>(n)), "b");
  TT1IN(key, n, st);
  EXPECT_EQ(std::string(key.c, static_cast<size_t>(n)), "\n");
  Ftext<64> line;
  TTRSIL(line, n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(line.c, static_cast<size_t>(n)), "hidden line");
  TTRSIL(line, n, st);
  EXPECT_EQ(std::string(line.c, static_cast<size_t>(n)), "last");
  EXPECT_EQ(TTENDS(), ends);
  TTRSIL(line, n, st);
  EXPECT_EQ(st, -1);
  TT1IN(key, n, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TTENDS(), ends + 2);
}

}  // namespace
