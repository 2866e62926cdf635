// zemexec as a macro shell: a QEX macro starts TOVRAN in run mode 1; the command's own
// start-up macro and then the shell's following macro lines answer its questions, and the
// shell's macro goes on after the lines the command read.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using tovtest::TempDir;

const char* const kRoads = tovtest::kCrossingRoads;

struct Shell {
  tovtest::Result r;
  std::string shown;  // standard output and error together
};

Shell run_macro(const TempDir& dir, const std::string& macro, const std::string& startup) {
  tovtest::spit(dir / "shell.qex", macro);
  ::mkdir((dir / "home").c_str(), 0700);
  ::mkdir((dir / "home/qex").c_str(), 0700);
  ::mkdir((dir / "home/qex/startup").c_str(), 0700);
  if (!startup.empty()) tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX", startup);
  Shell run;
  run.r = tovtest::run({tovtest::kBin + "/zemexec", "shell.qex"}, dir.path, "",
                       {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home")});
  run.shown = run.r.out + run.r.err;
  return run;
}

TEST(ZemexecMacro, CommandAnswersFromStartupMacroThenFromTheShellMacro) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  // The start-up macro answers the cell size; the shell's lines answer the extent and the
  // background; "NEXT" is the shell's next command line after them.
  Shell run = run_macro(dir, "TOVRAN ws/roads V # # # ws/g\ny\nZERO\nNEXT\n", "10 10\n");
  EXPECT_EQ(run.r.code(), 1) << run.shown;  // NEXT is no command
  EXPECT_NE(run.r.out.find("AOK"), std::string::npos) << run.shown;
  EXPECT_NE(run.r.err.find("Unknown command: NEXT"), std::string::npos) << run.shown;
  for (const char* consumed : {"Unknown command: y", "Unknown command: ZERO", "Unknown command: 10"})
    EXPECT_EQ(run.shown.find(consumed), std::string::npos) << consumed << "\n" << run.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));
}

TEST(ZemexecMacro, CellSizeGivenRunsWithoutQuestions) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  // With the cell size on the line nothing is asked: the next line is the shell's again.
  Shell run = run_macro(dir, "TOVRAN ws/roads V # # # ws/g 10 ZERO\nNEXT\n", "");
  EXPECT_NE(run.r.out.find("AOK"), std::string::npos) << run.shown;
  EXPECT_NE(run.r.err.find("Unknown command: NEXT"), std::string::npos) << run.shown;
}

TEST(ZemexecMacro, FailedCommandLeavesTheShellMacroWhereItWas) {
  TempDir dir;
  // No coverage: TOVRAN ends in error, but the state it read comes back; with a missing
  // program the state never leaves and the shell reads on after the command line. (The
  // macros ignore the error condition that the failed command raises.)
  Shell run = run_macro(dir, "&SEVERITY &ERROR &IGNORE\nTOVRAN ws/none V # # # ws/g\n10 10\ny\nZERO\nNEXT\n", "");
  EXPECT_EQ(run.r.code(), 1);
  EXPECT_EQ(run.r.out.find("AOK"), std::string::npos) << run.shown;
  EXPECT_NE(run.r.err.find("Unknown command: NEXT"), std::string::npos) << run.shown;

  tovtest::spit(dir / "shell.qex", "&SEVERITY &ERROR &IGNORE\nTOVRAN ws/none V # # # ws/g\nNEXT\n");
  tovtest::Result r = tovtest::run({tovtest::kBin + "/zemexec", "shell.qex"}, dir.path, "",
                                   {"ZEMBIN=/nonexistent", "ZEMHOME=" + (dir / "home")});
  EXPECT_NE(r.err.find("cannot start /nonexistent/tovran"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Unknown command: NEXT"), std::string::npos) << r.out << r.err;
}

// The stream that carries the session's variables and file names is private to the user.
TEST(ZemexecMacro, StateTravelsInPrivateFiles) {
  TempDir dir;
  tovtest::build(dir.path, kRoads);
  tovtest::spit(dir / "shell.qex", "TOVRAN ws/roads V # # # ws/g\n10 10\ny\nZERO\n");
  tovtest::Result r = tovtest::run({tovtest::kBin + "/zemexec", "shell.qex"}, dir.path, "",
                                   {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home"), "ZEMEXEC_KEEP=1",
                                    "TMPDIR=" + dir.path});
  size_t at = r.out.find("Kept: ");
  ASSERT_NE(at, std::string::npos) << r.out << r.err;
  std::string stream = r.out.substr(at + 6, r.out.find('\n', at) - at - 6);
  struct stat st {};
  ASSERT_EQ(::stat(stream.c_str(), &st), 0) << stream;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string private_dir = stream.substr(0, stream.rfind('/'));
  ASSERT_EQ(::stat(private_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Every file the command left there (the return stream, the status file) is the user's alone.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(private_dir)) {
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
    ++files;
  }
  EXPECT_GE(files, 2);
}

}  // namespace
