// Menus in the shell: `zemexec m.qex` with the keys of a key menu on standard input; a key's
// command line runs the command; the store takes an unchanged menu file again; encoded menu
// files; the &MENU errors; &DATA blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "harness.h"
#include "shell_run.h"
#include "qex/encsys.h"

namespace {

using tovtest::TempDir;

using menushell::has;
using menushell::menu_file;
using menushell::Shell;
using menushell::zemexec;

using menutest::kKeyMenu;
using menutest::kKeyHelp;
const std::vector<std::string> kGrid = {"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"};

TEST(ZemexecKeyMenu, AKeysCommandLineRunsTheCommand) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  menu_file(dir, "keys.menu", kKeyMenu);
  Shell s = zemexec(dir, "&MENU keys.menu &KEY\n&TYPE after\n", "?xt");
  const std::string help(kKeyHelp);
  // The help, again for "?", the bell for "x"; "t" runs TOVRAN; the end of the keys ends the
  // menu's level (the key list shown once for that wait) and the macro goes on.
  EXPECT_EQ(s.r.out.rfind(help + "\n" + help + "\a\n", 0), 0u) << s.shown;
  // (The shell's closing "QUIT" shows on a terminal only.)
  EXPECT_TRUE(has(s.r.out, "AOK\n" + help + "after\n")) << s.shown;
  EXPECT_FALSE(has(s.r.out, "QUIT")) << s.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kGrid);
  EXPECT_FALSE(has(s.shown, "QEX ERROR")) << s.shown;
  EXPECT_EQ(s.r.code(), 0) << s.shown;
}

TEST(ZemexecKeyMenu, AnUnchangedMenuFileIsTakenFromTheStore) {
  TempDir dir;
  menu_file(dir, "keys.menu", kKeyMenu);
  Shell s = zemexec(dir, "&TRACE& thr\n&MENU keys.menu &KEY\n", "m");
  EXPECT_TRUE(has(s.r.out, "mnstor - stored file " + (dir / "keys.menu") + ", menuid 1")) << s.shown;
  EXPECT_TRUE(has(s.r.out, "mnqloa - found in memsys, record 1")) << s.shown;
}

TEST(ZemexecKeyMenu, AnEncodedMenuFile) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  menu_file(dir, "keys.menu", kKeyMenu);
  int32_t st = 0;
  qex::ENCFIL(Fstr(dir / "keys.menu"), Fstr(dir / "keys.emf"), Fstr("the keys"), st);
  ASSERT_EQ(st, 0);
  std::remove((dir / "keys.menu").c_str());
  Shell s = zemexec(dir, "&MENU keys &KEY\n", "t");
  EXPECT_EQ(s.r.out.rfind(kKeyHelp, 0), 0u) << s.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kGrid);
}

TEST(ZemexecKeyMenu, DirectiveErrors) {
  TempDir dir;
  menu_file(dir, "keys.menu", kKeyMenu);
  menu_file(dir, "main.menu", "3\n");
  menu_file(dir, "bad.menu", "hello\n");
  const struct {
    const char* line;
    std::string message;
  } cases[] = {
      {"&MENU main.menu &MATRIX", "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive"},
      {"&MENU keys.menu &PULLDOWN", "QEX ERROR   - Internal menu type is inconsistent with &PULLDOWN keyword"},
      {"&MENU x", "QEX ERROR   - Menu file x does not exist"},
      {"&MENU bad.menu", "QEX ERROR   - File " + (dir / "bad.menu") + " does not contain a valid menu"},
      {"&MENU keys.menu &KEY &STRIPE x", "Usage: &MENU <menu_file> {&PULLDOWN | &SIDEBAR | &MATRIX | &FORM}"},
  };
  for (const auto& c : cases) {
    Shell s = zemexec(dir, std::string(c.line) + "\n", "");
    EXPECT_TRUE(has(s.r.out, c.message + "\n")) << c.line << "\n" << s.shown;
  }
}

// With the directives &TYPE, &RETURN, &DATA, &END and &ENCODE: a key menu's level ended by a
// key, a &DATA block run at its end, a menu file encoded by &ENCODE.

TEST(ZemexecKeyMenu, KeysFeedTheMacroUntilTheyReturn) {
  TempDir dir;
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  menu_file(dir, "keys.menu", kKeyMenu);
  Shell s = zemexec(dir, "&MENU keys.menu &KEY\n&TYPE after\n", "?xatq");
  const std::string help(kKeyHelp);
  EXPECT_EQ(s.r.out.rfind(help + "\n" + help + "\a\nalpha\n" + help + "\n", 0), 0u) << s.shown;
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"), kGrid);
  EXPECT_TRUE(has(s.r.out, help + "\nafter\n")) << s.shown;
  EXPECT_FALSE(has(s.shown, "QEX ERROR")) << s.shown;
  EXPECT_EQ(s.r.code(), 0) << s.shown;
}

TEST(ZemexecKeyMenu, AMenuFileEncodedByTheDirective) {
  TempDir dir;
  menu_file(dir, "keys.menu", kKeyMenu);
  Shell s = zemexec(dir, "&ENCODE &ENCRYPT keys.menu\n&MENU keys.emf &KEY\n&TYPE after\n", "aq");
  EXPECT_TRUE(tovtest::exists(dir / "keys.emf")) << s.shown;
  EXPECT_TRUE(has(s.r.out, "alpha\n")) << s.shown;
  EXPECT_TRUE(has(s.r.out, "after\n")) << s.shown;
}

TEST(ZemexecData, ABlockFeedsItsCommand) {
  TempDir dir;
  Shell s = zemexec(dir, "&DATA sort > out.txt\npear\napple\nfig\n&END\n&TYPE after\n", "");
  EXPECT_EQ(tovtest::slurp(dir / "out.txt"), "apple\nfig\npear\n") << s.shown;
  EXPECT_TRUE(dir.list("tmp").empty()) << s.shown;
  EXPECT_TRUE(has(s.r.out, "after\n")) << s.shown;
  EXPECT_FALSE(has(s.shown, "QEX ERROR")) << s.shown;
}

TEST(ZemexecData, ABlockWhoseMacroEndsFirstIsAborted) {
  TempDir dir;
  Shell s = zemexec(dir, "&DATA sort > out.txt\npear\napple\n", "");
  EXPECT_TRUE(has(s.r.out, "QEX ERROR - Aborting &DATA block\n")) << s.shown;
  EXPECT_FALSE(tovtest::exists(dir / "out.txt")) << s.shown;
  EXPECT_TRUE(dir.list("tmp").empty()) << s.shown;
}

}  // namespace
