// A key menu as the input of a macro: the help, "?", the bell, a key's line run by the
// interpreter, a line handed to the program, &RETURN ending the menu's level, the end of
// input ending it too, the store's reuse of an unchanged file and the reading of a changed one, encoded
// menu files, and the &MENU directive's errors. The macros run in menuhost, which starts the
// interpreter as the shell does; its stand-ins of &TYPE and &RETURN serve until those
// directives are built.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "qex/encsys.h"

namespace {

using menutest::has;

struct Ran {
  int code = -1;
  std::string out;
};

class MenuSource : public ::testing::Test {
 protected:
  // menuhost on the macro m.qex of the directory, with the keys as standard input.
  Ran run(const std::string& macro, const std::string& keys, const std::string& options = "--standins") {
    dir.write("m.qex", macro);
    dir.write("keys.txt", keys);
    const std::string cmd = "cd '" + dir.path.string() + "' && ZEMHOME='" + (dir.path / "home").string() + "' '" +
                            std::string(MORVANE_BIN_DIR) + "/menuhost' " + options +
                            " m.qex < keys.txt > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    Ran r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = menutest::slurp(dir.path / "out.txt");
    return r;
  }
  menutest::TempDir dir{"menusrc"};
};

using menutest::kKeyMenu;
using menutest::kKeyHelp;

TEST_F(MenuSource, KeysFeedTheMacro) {
  dir.write("keys.menu", kKeyMenu);
  Ran r = run("&MENU keys.menu &KEY\n&TYPE after\n", "?xatq");
  const std::string help(kKeyHelp);
  // The help before each key is read, again for "?", the bell for "x"; "a" runs its line; "t"
  // hands its line to the program; "q" ends the menu's level and the macro goes on.
  EXPECT_EQ(r.out, help + "\n" + help + "\a\nalpha\n" + help + "\n> TOVRAN ws/roads V # # # ws/g 10 ZERO\n" + help +
                       "\nafter\nend of input\n");
  EXPECT_EQ(r.code, 0);
}

// The end of the keys cancels the wait: the menu's level ends as "&RETURN" ends it, the key
// list shown once for the wait, and the macro goes on after its &MENU line.
TEST_F(MenuSource, TheEndOfInputEndsTheLevel) {
  dir.write("keys.menu", kKeyMenu);
  Ran r = run("&MENU keys.menu &KEY\n&TYPE after\n", "a");
  const std::string help(kKeyHelp);
  EXPECT_EQ(r.out, help + "\nalpha\n" + help + "after\nend of input\n");
  EXPECT_EQ(r.code, 0);
}

TEST_F(MenuSource, AStoredMenuIsTakenAgainByADeeperLevel) {
  dir.write("keys.menu", kKeyMenu);
  dir.write("other.menu", "4\n0\nq &RETURN\nm &MENU keys.menu &KEY\n");
  Ran r = run("&TRACE& thr\n&MENU keys.menu &KEY\n&MENU other.menu &KEY\n&TYPE after\n", "mqqmqq");
  // A second &MENU of the unchanged file at a deeper level ends the first menu and takes its
  // record again.
  EXPECT_TRUE(has(r.out, "mnqloa - found in memsys, record 1")) << r.out;
  EXPECT_TRUE(has(r.out, "after\n")) << r.out;
  EXPECT_FALSE(has(r.out, "QEX ERROR")) << r.out;
}

TEST_F(MenuSource, EncodedMenuFiles) {
  const std::string plain = dir.write("keys.menu", kKeyMenu);
  int32_t st = 0;
  qex::ENCFIL(Fstr(plain), Fstr((dir.path / "keys.emf").string()), Fstr("keys for the test"), st);
  ASSERT_EQ(st, 0);
  std::filesystem::remove(plain);
  Ran r = run("&MENU keys &KEY\n&TYPE after\n", "aq");
  EXPECT_TRUE(has(r.out, "alpha\n")) << r.out;
  EXPECT_TRUE(has(r.out, "after\n")) << r.out;
  EXPECT_TRUE(has(r.out, kKeyHelp)) << r.out;
}

const std::string kUsage = "Usage: &MENU <menu_file> {&PULLDOWN | &SIDEBAR | &MATRIX | &FORM}";

TEST_F(MenuSource, TheKeyOfThePickInAVariable) {
  dir.write("keys.menu", "4\n0\nk &TYPE key=%QEX$MENUKEY%.\nK &TYPE upper=%QEX$MENUKEY%.\nq &RETURN\n");
  Ran r = run("&TYPE none=%QEX$MENUKEY%.\n&MENU keys.menu &KEY\n&TYPE last=%QEX$MENUKEY%.\n", "kKq");
  for (const char* want : {"none=.\n", "key=k.\n", "upper=K.\n", "last=q.\n"}) EXPECT_TRUE(has(r.out, want)) << r.out;
}

// The menu request as the menu trace shows it before the menu source takes it.
TEST_F(MenuSource, PlacementSizeAndTexts) {
  dir.write("main.menu", "3\n");
  dir.write("keys.menu", "4\n0\n");
  const struct {
    const char* line;
    std::vector<std::string> traced;
  } cases[] = {
      {"&MENU main.menu", {"POSNEW -99999 0 0 0 0 0 0", "SIZNEW 1 0 0", "STPNEW Matrix"}},
      {"&MENU main.menu &POSITION 10 20", {"POSNEW 0 10 20 0 0 0 0"}},
      {"&MENU main.menu &POSITION 10 20 &SCREEN", {"POSNEW 6 10 20 0 0 0 0"}},
      {"&MENU main.menu &POSITION &ABOVE &DISPLAY", {"POSNEW 1 0 0 -2 0 0 0"}},
      {"&MENU main.menu &POSITION &STAGGERED &TOP", {"POSNEW -1 0 0 0 0 0 0"}},
      {"&MENU main.menu &POSITION &UL &THREAD other &LR",
       {"QEX WARNING - Thread other does not exist, using &SCREEN", "MNONEW other", "POSNEW 11 0 0 0 19 0 0"}},
      {"&MENU main.menu &POSITION &CC &SCREEN 5 7", {"POSNEW 15 0 0 0 0 5 7"}},
      {"&MENU main.menu &SIZE &CANVAS 300 200 &STRIPE 'My menu' &PINACTION '&TYPE pinned'",
       {"SIZNEW 2 300 200", "STPNEW My menu", "PINNEW &TYPE pinned"}},
      {"&MENU main.menu &SIZE 30 20", {"SIZNEW 1 30 20"}},
      {"&MENU main.menu &POSITION &U", {"QEX ERROR   - Invalid absolute position", kUsage}},
      {"&MENU main.menu &FORCE &FORCE", {kUsage}},
      {"&MENU main.menu &STRIPE", {kUsage}},
      {"&MENU keys.menu &KEY &FORCE", {"STPNEW " /* the thread's name */}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Ran r = run("&TRACE& menu\n" + std::string(c.line) + "\n", "", "--standins --terminal");
    for (const std::string& t : c.traced) EXPECT_TRUE(has(r.out, t)) << r.out;
  }
}

TEST_F(MenuSource, DirectiveErrors) {
  dir.write("keys.menu", kKeyMenu);
  dir.write("main.menu", "3\n");
  dir.write("bad.menu", "hello\n");
  dir.write("dig.menu", "6\n");
  const std::string where = dir.path.string();
  const struct {
    const char* line;
    const char* options;
    std::vector<std::string> messages;
  } cases[] = {
      {"&MENU main.menu &MATRIX", "", {"QEX ERROR   - Terminal type has not been set with the &TERMINAL directive"}},
      {"&MENU keys.menu &PULLDOWN", "",
       {"Menu file " + where + "/keys.menu contains a key menu.\nIt does not contain a pulldown menu.",
        "QEX ERROR   - Internal menu type is inconsistent with &PULLDOWN keyword"}},
      {"&MENU x", "", {"QEX ERROR   - Menu file x does not exist"}},
      {"&MENU bad.menu", "",
       {"Invalid menu header in file " + where + "/bad.menu",
        "QEX ERROR   - File " + where + "/bad.menu does not contain a valid menu"}},
      // With a terminal type set, the options of screen menus are read.
      {"&MENU main.menu &SIZE &CANVAS 0 50", "--terminal", {"QEX ERROR   - Invalid width", kUsage}},
      {"&MENU main.menu &SIZE 10 -5", "--terminal", {"QEX ERROR   - Invalid height", kUsage}},
      {"&MENU main.menu 10", "--terminal", {kUsage}},
      {"&MENU main.menu &POSITION &CC &WINDOW w", "--terminal",
       {"QEX WARNING - Window w does not exist, using &SCREEN"}},
      {"&MENU dig.menu 10", "", {kUsage}},
      {"&MENU keys.menu &KEY &TOP", "", {kUsage}},
      {"&MENU", "", {kUsage}},
      {"&MENU dig.menu &DIGITIZER 0 0 10", "", {kUsage}},
      // The menu level's errors name the &MENU line and its file.
      {"&MENU dig.menu &DIGITIZER 0 0 10 20", "",
       {"QEX ERROR   - Digitizer type must be specified\n              line 1 of file " + where + "/m.qex"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Ran r = run(std::string(c.line) + "\n", "", std::string("--standins ") + c.options);
    for (const std::string& m : c.messages) EXPECT_TRUE(has(r.out, m + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, "end of input\n")) << r.out;
  }
}

}  // namespace
