// menudump on the sample menus against their golden dumps, and the errors of the matrix and
// pulldown readers (both layouts) with the line each names, the limits of 100 items, 20
// headers and 400 choices among them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../qex/mnmenu/menu_fixture.h"
#include "menudump/menudump.h"

namespace {

const std::string kData = std::string(MORVANE_SOURCE_DIR) + "/tests/tools/menudump/data";

struct Dumped {
  int32_t status = 0;
  std::string messages;  // what the readers issued
  std::string dump;
};

class MenuDump : public ::testing::Test {
 protected:
  Dumped read(const std::string& text) {
    const std::string file = dir.write("m.menu", text);
    Dumped d;
    std::ostringstream out;
    d.messages = menutest::captured([&] {
      menudump::start();
      d.status = menudump::dump(file, out);
    });
    d.dump = out.str();
    return d;
  }
  menutest::TempDir dir{"menudump"};
};

std::string items(int n) {
  std::string text = "3\n0 0\nMany\n";
  for (int i = 1; i <= n; ++i) text += "item" + std::to_string(i) + "\n";
  return text;
}

std::string indented_headers(int n) {
  std::string text = "1\n";
  for (int i = 1; i <= n; ++i) text += "H" + std::to_string(i) + "\n";
  return text;
}

std::string indented_choices(int n) {
  std::string text = "1\nHead\n";
  for (int i = 1; i <= n; ++i) text += "  c" + std::to_string(i) + "\n";
  return text;
}

// Blocks of the block layout; the end marker counts as a header too.
std::string blocks(int n) {
  std::string text = "8\n&BEGIN_MENU\n";
  for (int i = 1; i <= n; ++i) text += "&BEGIN_BLOCK \"B" + std::to_string(i) + "\"\n&END_BLOCK\n";
  return text + "&END_MENU\n";
}

// Items of one block; its &END_BLOCK counts as a choice too.
std::string block_items(int n) {
  std::string text = "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"B\"\n";
  for (int i = 1; i <= n; ++i) text += "&MENUITEM \"i" + std::to_string(i) + "\"\n";
  return text + "&END_BLOCK\n&END_MENU\n";
}

// menudump on the files, in the samples' directory; its exit status and what it wrote, in a
// directory of the test's own.
std::pair<int, std::string> run_menudump(const std::string& files) {
  const menutest::TempDir out_dir("menudump");
  const std::string out = (out_dir.path / "menudump.out").string();
  const std::string cmd =
      "cd '" + kData + "' && '" + std::string(MORVANE_BIN_DIR) + "/menudump' " + files + " > '" + out + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, menutest::slurp(out)};
}

TEST(MenuDumpTool, SamplesEqualTheirGoldenDumps) {
  for (const char* name : {"main", "pd1", "pd2", "pd8", "pd8cases", "keys", "dig", "tab", "cell", "fslider", "fcheck",
                           "fsetbtn", "fchoice", "fscroll", "fsymbol", "fmenu", "ftexts"}) {
    const auto [rc, out] = run_menudump(std::string(name) + ".menu");
    EXPECT_EQ(rc, 0) << name;
    EXPECT_EQ(out, menutest::slurp(kData + "/" + name + ".golden")) << name;
  }
}

TEST(MenuDumpTool, ARefusedFileEndsWithItsStatus) {
  const auto [rc, out] = run_menudump("main.menu nosuch.menu");
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out.rfind("== main.menu\nmatrix menu\n", 0), 0u) << out;
  EXPECT_TRUE(menutest::has(out, "== nosuch.menu\nCannot open menu file nosuch.menu\nstatus -1\n")) << out;
}

// The readers' refusals: the message, the status, and the line the message names (the line
// that failed; for an end of the file the line that was not there).
TEST_F(MenuDump, ReaderErrors) {
  const struct {
    std::string text, message;
    int32_t status;
  } cases[] = {
      // Matrix menus.
      {"3\n2 0\nT\n", "Invalid layout value (record 2), must be\n   0 (single column) or\n   1 (multicolumn)", -3},
      {"3\n0 2\nT\n", "Invalid terminal side value, must be\n  -1 (left),\n   0 (centered), or\n   1 (right)", -3},
      {"3\n0 -2\nT\n", "Invalid terminal side value, must be\n  -1 (left),\n   0 (centered), or\n   1 (right)", -3},
      {"3\n0\nT\n", "Error reading menu file at line 2", -2},
      {"3\n0 1 1\nT\n", "Error reading menu file at line 2", -2},
      {"3\na b\nT\n", "Error reading header record (record 1)", -3},
      {"3\n", "Error reading header record (record 1)", -3},
      {"3\n0 1\n", "Unable to read menu title (record 3)", -3},
      {items(101), "Too many menu items, must be <= 100", -3},
      // Pulldown and sidebar menus, indented layout.
      {"1\n  Open open\nFile\n", "Incorrect menu file layout.\nThe first menu line is a submenu line", -3},
      {"1\n", "No valid menu bar headers in menu file", -3},
      {"2\n\n/* nothing but a comment\n", "No valid menu bar headers in menu file", -3},
      {indented_headers(21), "Maximum limit of 20 menu bar headers reached", -3},
      {indented_choices(401), "Maximum limit of 400 sub-menu choices reached", -3},
      // The block layout.
      {"8\n&MENUITEM \"x\"\n", "No &BEGIN_MENU statement.", -2},
      {"8\n", "Error reading menu file at line 2", -2},
      {"8\n&BEGIN_MENU\n&MENUITEM \"x\"\n&END_MENU\n", "At least one &BEGIN_BLOCK statement required", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n&END_MENU\n", "At least one &BEGIN_BLOCK statement required", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n&OPEN \"x\"\n", "At least one &BEGIN_BLOCK statement required", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n  &MENUITEM Open\n&END_BLOCK\n&END_MENU\n",
       "Error: No quoted string at line 4", -2},
      {"8\n/* a comment counts as a line\n&BEGIN_MENU\n\n&BEGIN_BLOCK F\"\n", "Error: No quoted string at line 5", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\" &REF NAME\n&END_BLOCK\n&END_MENU\n",
       "Error: No reference found at line 3", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n  &MENUITEM \"a\" &REF\n&END_BLOCK\n&END_MENU\n",
       "Error: No reference found at line 4", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n  &MENUITEM \"a\" b\n", "Error reading menu file at line 5", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n&END_BLOCK\n", "Error reading menu file at line 5", -2},
      {"8\n&BEGIN_MENU\n&BEGIN_BLOCK \"F\"\n  &BEGIN_BLOCK \"G\"\n  &END_BLOCK\n&END_MENU\n",
       "At least one &BEGIN_BLOCK statement required", -2},
      // The end marker is a header: 20 blocks leave it no room. The scan reads on after a limit.
      {blocks(20), "Maximum limit of 20 menu bar headers reached", -3},
      {blocks(22), "Maximum limit of 20 menu bar headers reached\nMaximum limit of 20 menu bar headers reached\n"
                   "Maximum limit of 20 menu bar headers reached", -3},
      {block_items(400), "Maximum limit of 400 sub-menu choices reached", -3},
  };
  for (const auto& c : cases) {
    const Dumped d = read(c.text);
    EXPECT_EQ(d.status, c.status) << c.text.substr(0, 120);
    EXPECT_EQ(d.messages, c.message + "\n") << c.text.substr(0, 120);
    EXPECT_EQ(d.dump, "status " + std::to_string(c.status) + "\n");
  }
}

// The largest menus the readers accept, and what they read from the edge cases of the file
// layouts.
TEST_F(MenuDump, LimitsAndEdgeCases) {
  const std::string label40(40, 'L'), title100(100, 'T');
  const struct {
    std::string text;
    std::vector<std::string> lines;  // lines the dump holds
  } cases[] = {
      {items(100), {"items 100, widest 7", "item 100 \"item100\" -> \"item100\""}},
      {indented_headers(20), {"headers 20, choices 0", "header 20 \"H20\" width 3"}},
      {indented_choices(400), {"headers 1, choices 400", "  choices 1 to 400, widest 4"}},
      {blocks(19), {"headers 20, choices 19", "header 20 end marker"}},
      {block_items(399), {"headers 2, choices 400", "  choice 400 end width 4"}},
      // A matrix menu without items; a multicolumn menu on the left.
      {"3\n1 -1\nNone\n", {"layout 1 (multicolumn)", "side -1 (left)", "items 0, widest 0"}},
      // A quoted label of one word; a label cut to 32 characters that answers with all of it;
      // a title of 100 characters, of length 80.
      {"3\n0 0\n" + title100 + "\n'Two words'\n" + label40 + "\n",
       {"title \"" + title100 + "\" (length 80)", "items 2, widest 32", "item 1 \"Two words\" -> \"Two words\"",
        "item 2 \"" + std::string(32, 'L') + "\" -> \"" + label40 + "\""}},
      // A response may hold blanks; a response keeps its quotes.
      {"3\n0 0\nT\nitem &TYPE two words\nq 'quoted one'\n",
       {"item 1 \"item\" -> \"&TYPE two words\"", "item 2 \"q\" -> \"'quoted one'\""}},
      // Indented layout: a header of no choices; a choice of one word answers with its label; a
      // tab indents too; a blank quoted label counts no width.
      {"1\nFile\n\tOpen\nHelp\n'  ' blank\n",
       {"header 1 \"File\" width 4", "  choice 1 item \"Open\" width 4 -> \"Open\"", "header 2 \"Help\" width 4",
        "  no choices", "header 3 (none) width 0 -> \"blank\""}},
      // The block layout: nothing but the end marker.
      {"8\n&BEGIN_MENU\n&END_MENU\n", {"headers 1, choices 0", "header 1 end marker"}},
  };
  for (const auto& c : cases) {
    const Dumped d = read(c.text);
    EXPECT_EQ(d.status, 0) << c.text.substr(0, 120) << d.messages;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(menutest::has(d.dump, line + "\n")) << line << "\n" << d.dump;
  }
}

// Blocks of the block layout nested 40,000 deep, closed or cut off by the end of the file, as
// a pulldown and as a form's menu bar (%FORMOPT MENU): the scanner counts the nesting, so the
// depth is no limit (the 400 choices are, and said so).
TEST_F(MenuDump, BlocksNestedAsDeepAsAFileLikes) {
  constexpr int kDepth = 40000;
  std::string open = "8\n&BEGIN_MENU\n&BEGIN_BLOCK \"h\"\n", close;
  for (int i = 0; i < kDepth; ++i) open += "&BEGIN_BLOCK \"b\"\n";
  for (int i = 0; i <= kDepth; ++i) close += "&END_BLOCK\n";
  const std::string closed = dir.write("closed.menu", open + close + "&END_MENU\n");
  const std::string cut = dir.write("cut.menu", open);
  const std::string form = "7\n %A\n%A INPUT A 8 REAL\n%FORMOPT MENU ";
  const struct {
    const char* what;
    std::string text;
    int32_t status;
    std::string message;  // in the messages or the dump
  } cases[] = {
      {"a pulldown, closed", open + close + "&END_MENU\n", -3, "Maximum limit of 400 sub-menu choices reached"},
      {"a pulldown, cut off", open, -2, "Error reading menu file at line 40004"},
      {"a form's menu bar, closed", form + closed + "\n", 0, "menu bar: headers 2, choices 400"},
      {"a form's menu bar, cut off", form + cut + "\n", -1, "Error reading menu file (line 4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Dumped d = read(c.text);
    EXPECT_EQ(d.status, c.status);
    EXPECT_TRUE(menutest::has(d.messages + d.dump, c.message)) << d.messages.substr(0, 400);
  }
}

}  // namespace
