// The end of a &DATA block: its command run on the collected lines and its file removed, an
// aborted block, a command that cannot run (the block stays open), a file that cannot be
// deleted; and the menu source
// level's refusal of a blank file name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../mnmenu/menu_fixture.h"
#include "afile/afile.h"
#include "mobase/lun.h"
#include "qex/core.h"
#include "qex/menusy.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::has;

class DataBlock : public ::testing::Test {
 protected:
  // A block as &DATA opens it: its file created, its command line kept, the lines written.
  void open(const std::string& command, const std::string& lines) {
    EngineBlock& e = core().eng;
    file = (dir.path / "data.tmp").string();
    int32_t st = 0;
    ACREAT(e.data_unit, Fstr(file), st);
    ASSERT_EQ(st, 0);
    e.data_file.f().set(file);
    e.data_command.f().set(command);
    core().line.data_active = 1;
    core().line.data_depth = 2;
    for (size_t from = 0; from < lines.size();) {
      size_t end = lines.find('\n', from);
      const std::string line = lines.substr(from, end - from);
      MWRITA(e.data_unit, Fstr(line), static_cast<int32_t>(line.size()), st);
      from = end + 1;
    }
  }
  bool open_block() const { return core().line.data_active != 0; }
  menutest::TempDir dir{"qexdtx"};
  menutest::Interpreter interpreter;
  std::string file;
};

TEST_F(DataBlock, TheCommandReadsTheLinesAndTheFileGoes) {
  const std::string out = (dir.path / "out.txt").string();
  open("sort > '" + out + "'", "pear\napple\n\nfig\n");
  std::string shown = captured([] { QEXDTX(1); });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(menutest::slurp(out), "\napple\nfig\npear\n");
  EXPECT_FALSE(menutest::fs::exists(file));
  EXPECT_FALSE(open_block());
  EXPECT_EQ(core().line.data_depth, 0);
  EXPECT_EQ(OPENFILES(), 0);
}

TEST_F(DataBlock, AnAbortedBlockRunsNothing) {
  const std::string out = (dir.path / "out.txt").string();
  open("sort > '" + out + "'", "b\na\n");
  std::string shown = captured([] { QEXDTX(0); });
  EXPECT_TRUE(has(shown, "QEX ERROR - Aborting &DATA block\n")) << shown;
  EXPECT_FALSE(menutest::fs::exists(out));
  EXPECT_FALSE(menutest::fs::exists(file));
  EXPECT_FALSE(open_block());
  EXPECT_EQ(OPENFILES(), 0);
}

// A command that cannot be run (no such program, or its input gone): both messages, and the
// block stays open with its file, which takes the lines that follow; an abort then ends it.
TEST_F(DataBlock, ACommandThatCannotRunKeepsTheBlockOpen) {
  struct Case {
    const char* name;
    const char* command;
    bool file_gone;
  } cases[] = {{"no such program", "no_such_program_of_the_suite", false}, {"input gone", "sort", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.command, "b\n");
    if (c.file_gone) std::remove(file.c_str());
    std::string shown = captured([] { QEXDTX(1); });
    EXPECT_TRUE(has(shown, std::string("QEX ERROR - Unable to start ") + c.command + "\n")) << shown;
    EXPECT_TRUE(has(shown, "QEX ERROR - Unable to execute &DATA block\n")) << shown;
    EXPECT_TRUE(open_block());
    EXPECT_EQ(core().line.data_depth, 2);
    EXPECT_EQ(menutest::fs::exists(file), !c.file_gone);
    if (!c.file_gone) {
      // The file takes the next line after the ones already in it.
      int32_t st = 0;
      MWRITA(core().eng.data_unit, Fstr("c"), 1, st);
      EXPECT_EQ(st, 0);
    }
    shown = captured([] { QEXDTX(0); });
    EXPECT_TRUE(has(shown, "QEX ERROR - Aborting &DATA block\n")) << shown;
    EXPECT_FALSE(open_block());
    EXPECT_FALSE(menutest::fs::exists(file));
    EXPECT_EQ(OPENFILES(), 0);
  }
}

TEST_F(DataBlock, AFileThatCannotBeDeleted) {
  open("true", "b\n");
  // A directory in the place of the block's file cannot be deleted as a file.
  const std::string sub = (dir.path / "sub").string();
  menutest::fs::create_directory(sub);
  core().eng.data_file.f().set(sub);
  std::string shown = captured([] { QEXDTX(0); });
  EXPECT_TRUE(has(shown, "QEX ERROR - Unable to delete &DATA file\n")) << shown;
  EXPECT_TRUE(menutest::fs::exists(sub));
  EXPECT_TRUE(open_block());
  core().line.data_active = 0;
}

TEST(MenuSourceLevel, ABlankFileNameIsNoMenu) {
  menutest::Interpreter interpreter;
  const int32_t depth = core().src.depth;
  int32_t handle = 0, status = 99;
  const int32_t size[3] = {1, 0, 0}, place[7] = {-1, 0, 0, 0, 0, 0, 0};
  const float corners[4] = {0, 0, 0, 0};
  std::string shown = captured([&] {
    SRCMEN(Fstr(""), 24, handle, 0, size, place, Fstr(""), Fstr(""), Fstr(""), 0, corners, status);
  });
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(has(shown, "QEX ERROR - Alpha menu  does not exist")) << shown;
  EXPECT_EQ(core().src.depth, depth);
}

}  // namespace
