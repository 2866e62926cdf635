// A headless program driven by a script: a button, an auto check box, two auto radio buttons
// of one group, an edit and a list box give their notifications in order.
#include "layer.h"

using namespace w32test;

namespace {

struct Note {
  int id;
  int code;
  bool operator==(const Note&) const = default;
};
std::vector<Note> g_notes;

LRESULT notes_hook(HWND, UINT m, WPARAM w, LPARAM, bool*) {
  if (m == WM_COMMAND) g_notes.push_back(Note{LOWORD(w), HIWORD(w)});
  return 0;
}

class Controls : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    g_notes.clear();
    hook() = notes_hook;
    register_test_class("ControlsTest");
    main = CreateWindowExA(0, "ControlsTest", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    auto child = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
      HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, main, id_of(id), nullptr, nullptr);
      EXPECT_TRUE(c) << cls;
      return c;
    };
    button = child("button", "Go", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 101);
    check = child("BUTTON", "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 40, 80, 20, 102);
    one = child("Button", "One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 70, 80, 20, 103);
    two = child("Button", "Two", BS_AUTORADIOBUTTON, 10, 95, 80, 20, 104);
    label = child("static", "Label", SS_LEFT | WS_GROUP, 100, 10, 60, 20, 105);
    edit = child("edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 100, 40, 120, 20, 106);
    list = child("listbox", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 100, 70, 120, 100, 107);
    for (const char* line : {"alpha", "beta", "gamma"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SendMessageA(one, BM_SETCHECK, BST_CHECKED, 0);
  }
  void TearDown() override {
    hook() = nullptr;
    Layer::TearDown();
  }
  HWND main = nullptr, button = nullptr, check = nullptr, one = nullptr, two = nullptr, label = nullptr, edit = nullptr,
       list = nullptr;
};

TEST_F(Controls, ClickKeysAndDoubleClickGiveTheirNotificationsInOrder) {
  script(
      "# one click each, typing with a correction, then the list\n"
      "click left \"Controls\" #101 5 5\n"
      "+100 click left \"Controls\" #102 5 5\n"
      "+100 click left \"Controls\" #104 5 5\n"
      "+100 click left \"Controls\" #106 5 5\n"
      "char a\n"
      "char x\n"
      "key Back\n"
      "char b\n"
      "+1000 click left \"Controls\" #107 5 2\n"
      "+1000 dblclick left \"Controls\" #107 5 2\n");
  w32_pump_until_idle();

  // The codes a dialog maps (0 and 1) and the list's double click (2), in the order of the
  // script; the edit's own codes are none of them.
  std::vector<Note> mapped, edits;
  for (const Note& n : g_notes) {
    if (n.id == 106) edits.push_back(n);
    else if (n.code <= 2) mapped.push_back(n);
  }
  EXPECT_EQ(mapped, (std::vector<Note>{{101, BN_CLICKED}, {102, BN_CLICKED}, {104, BN_CLICKED}, {107, LBN_SELCHANGE},
                                       {107, LBN_DBLCLK}}));
  ASSERT_FALSE(edits.empty());
  for (const Note& n : edits) EXPECT_GT(n.code, 2) << n.code;
  EXPECT_NE(std::find(edits.begin(), edits.end(), Note{106, EN_CHANGE}), edits.end());

  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(one, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the sibling radio button stays checked";
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  char text[16];
  EXPECT_EQ(GetWindowTextA(edit, text, sizeof text), 2);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(GetFocus(), list);
}

// A click on the static text goes to the window under it (statics are transparent); a press
// released outside the button clicks nothing; a disabled button gives nothing.
TEST_F(Controls, TransparentStaticsReleasesOutsideAndDisabledButtons) {
  EnableWindow(check, FALSE);
  script(
      "click left \"Controls\" #105 5 5\n"
      "press left \"Controls\" #101 5 5\n"
      "move \"Controls\" 300 200\n"
      "release left \"Controls\" 300 200\n"
      "click left \"Controls\" #102 5 5\n");
  w32_pump_until_idle();
  EXPECT_TRUE(g_notes.empty()) << g_notes.size();
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The list box on its own: lines in the order added, exact search without regard to case,
// selection and caret, and its errors.
TEST_F(Controls, ListBoxMessages) {
  struct Case {
    const char* what;
    UINT msg;
    WPARAM w;
    const char* text;
    LRESULT want;
  };
  const Case cases[] = {
      {"count", LB_GETCOUNT, 0, nullptr, 3},
      {"exact, other case", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "BETA", 1},
      {"exact, a prefix only", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "gam", LB_ERR},
      {"prefix", LB_FINDSTRING, static_cast<WPARAM>(-1), "gam", 2},
      {"no selection", LB_GETCURSEL, 0, nullptr, LB_ERR},
      {"caret before any selection", LB_GETCARETINDEX, 0, nullptr, 0},
      {"length of a bad index", LB_GETTEXTLEN, 7, nullptr, LB_ERR},
      {"select past the end", LB_SETCURSEL, 3, nullptr, LB_ERR},
      {"select", LB_SETCURSEL, 2, nullptr, 2},
      {"selection", LB_GETCURSEL, 0, nullptr, 2},
      {"caret follows", LB_GETCARETINDEX, 0, nullptr, 2},
      {"clear selection", LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr, LB_ERR},
      {"nothing selected", LB_GETCURSEL, 0, nullptr, LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(list, c.msg, c.w, reinterpret_cast<LPARAM>(c.text)), c.want) << c.what;
  char line[16];
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line)), 4);
  EXPECT_STREQ(line, "beta");
  EXPECT_TRUE(g_notes.empty()) << "LB_SETCURSEL does not notify";
}

// The edit keeps at most its limit, and says so.
TEST_F(Controls, EditLimitAndKeys) {
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  script(
      "click left \"Controls\" #106 2 5\n"
      "text \"abcd\"\n"
      "key Home\n"
      "key Delete\n"
      "char z\n");
  w32_pump_until_idle();
  char text[16];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "zbc");
  EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), Note{106, EN_MAXTEXT}), g_notes.end());
}

}  // namespace
