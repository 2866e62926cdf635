// Form menus in the shell: `zemexec m.qex` with &MENU ... &FORM before a terminal type is set,
// and a file of another menu type named as a form.
#include <gtest/gtest.h>

#include <string>

#include "../menusy/shell_run.h"
#include "cell_menu.h"
#include "harness.h"

namespace {

using tovtest::TempDir;

using menushell::has;
using menushell::menu_file;
using menushell::Shell;
using menushell::zemexec;

TEST(ZemexecForm, HeaderChecksBeforeTheTerminalIsSet) {
  TempDir dir;
  menu_file(dir, "cell.menu", formtest::kCellMenu);
  menu_file(dir, "main.menu", "3\n");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"&MENU cell.menu &FORM", "QEX ERROR   - Terminal type has not been set with the &TERMINAL directive"},
      {"&MENU main.menu &FORM", "QEX ERROR   - Internal menu type is inconsistent with &FORM keyword"},
  };
  for (const auto& c : cases) {
    Shell s = zemexec(dir, std::string(c.line) + "\n", "");
    EXPECT_TRUE(has(s.r.out, std::string(c.message) + "\n")) << c.line << "\n" << s.shown;
  }
}

}  // namespace
