// Menus and accelerators from the resource library: table 103 on the keys, menu 115 with
// greyed items, the state bits, the bar as non-client area and pop-ups answered or tracked.
#include "layer.h"

using namespace w32test;

namespace {

// A message copied with its raw parameters, so a test can compare it after the loop that delivered
// it has ended.
struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
// Shared between the window procedure's hook and the test bodies. Tests compare its whole content,
// so it must be empty before the part under test runs.
std::vector<Seen> g_seen;

// It leaves the handled flag false, so test_proc drops the returned 0 and goes on to
// DefWindowProcA. Recording therefore does not change how the window behaves.
LRESULT seen_hook(HWND, UINT m, WPARAM w, LPARAM l, bool*) {
  if (m == WM_COMMAND || m == WM_CHAR || m == WM_SYSCOMMAND) g_seen.push_back(Seen{m, w, l});
  return 0;
}

class Menus : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    g_seen.clear();
    // Set before the window exists, so nothing that reaches the frame escapes the record.
    hook() = seen_hook;
    register_test_class("FrameTest");
    bar = LoadMenuA(res, MAKEINTRESOURCEA(115));
    ASSERT_TRUE(bar);
    frame = CreateWindowExA(0, "FrameTest", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400, nullptr, bar,
                            nullptr, nullptr);
    ASSERT_TRUE(frame);
  }
  void TearDown() override {
    // The hook is a static that outlives the fixture. Left set, it would keep recording for
    // windows of later tests in the same process.
    hook() = nullptr;
    Layer::TearDown();
  }
  // The wait of the pick loops: accelerators first, then translate and dispatch.
  void run_with(HACCEL table) {
    MSG m;
    // GetMessageA is called only when a script line or a queued message remains, because an empty
    // wait counts as a failure. The peek leaves the message in place for GetMessageA to take.
    while (w32_script_pending() || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      // Covers both 0 for WM_QUIT and -1 for a failed wait.
      if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
      // A key turned into a command must skip TranslateMessage, or Ctrl+D would leave a WM_CHAR
      // beside its WM_COMMAND.
      if (!TranslateAcceleratorA(frame, table, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
  }
  // Keeps the full wParam, since its high word tells the source: 1 for an accelerator, 0 for a
  // menu. Ctrl+D thus gives 65536 + 1012 = 66548, not 1012.
  std::vector<WPARAM> commands() const {
    std::vector<WPARAM> out;
    for (const Seen& s : g_seen)
      if (s.msg == WM_COMMAND) out.push_back(s.w);
    return out;
  }
  HMENU bar = nullptr;
  HWND frame = nullptr;
};

TEST_F(Menus, AcceleratorTable103) {
  HACCEL table = LoadAcceleratorsA(res, MAKEINTRESOURCEA(103));
  ASSERT_TRUE(table);
  EXPECT_EQ(LoadAcceleratorsA(GetModuleHandleA("MOZEMRES"), MAKEINTRESOURCEA(103)), table) << "one handle per table";
  struct Case {
    const char* line;
    std::vector<WPARAM> commands;
    std::vector<WPARAM> chars;
  };
  // A key the table does not hold goes on to TranslateMessage, where Ctrl makes a letter its place
  // in the alphabet: D types 4 and B types 2.
  const Case cases[] = {
      {"key D ctrl", {MAKEWPARAM(1012, 1)}, {}},
      {"key W ctrl", {MAKEWPARAM(1001, 1)}, {}},
      {"key x ctrl", {MAKEWPARAM(1004, 1)}, {}},
      {"char d", {}, {'d'}},
      {"key D ctrl shift", {}, {4}},  // not in the table: Ctrl+Shift+D types control-D
      {"key B ctrl", {}, {2}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    script(c.line);
    run_with(table);
    std::vector<WPARAM> chars;
    for (const Seen& s : g_seen)
      if (s.msg == WM_CHAR) chars.push_back(s.w);
    EXPECT_EQ(commands(), c.commands) << c.line;
    EXPECT_EQ(chars, c.chars) << c.line;
    for (const Seen& s : g_seen) {
      if (s.msg == WM_COMMAND) {
        // A zero lParam marks a command that comes from no control window.
        EXPECT_EQ(s.l, 0) << c.line;
      }
    }
  }
  // A greyed menu item does not block its accelerator.
  HMENU panzoom = LoadMenuA(res, MAKEINTRESOURCEA(102));
  SetMenu(frame, panzoom);
  EnableMenuItem(panzoom, 1012, MF_GRAYED);
  g_seen.clear();
  script("key D ctrl");
  run_with(table);
  EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(1012, 1)}));
  // With no window and no message the answer is 0, the same as for a key that is not in the table.
  EXPECT_EQ(TranslateAcceleratorA(nullptr, table, nullptr), 0);
  DestroyMenu(panzoom);
}

TEST_F(Menus, GreyedItemsCannotBeChosen) {
  EnableMenuItem(bar, 40015, MF_GRAYED);                // Save Transformation
  // Greys the parent only. Item 40016 keeps its own state and is refused below because of the
  // pop-up above it.
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);    // the whole Edit pop-up
  EXPECT_FALSE(w32_choose_menu(frame, 40015));
  EXPECT_FALSE(w32_choose_menu(frame, 40016)) << "an item under a greyed pop-up";
  EXPECT_FALSE(w32_choose_menu(frame, 4711)) << "no such item";
  EXPECT_TRUE(w32_choose_menu(frame, 4002));
  // The script's choice by id and the road of a pointer on the bar and keys in the pop-up.
  int barY = -GetSystemMetrics(SM_CYMENU) / 2;
  // barY is negative, so the click lands above the client area, in the middle of the bar, and
  // opens the first pop-up. Down selects Save, where Enter does nothing; the second Down passes
  // the separator and reaches Quit.
  std::string text = "menu \"Frame\" 40015\n"
                     "menu \"Frame\" 40013\n"
                     "click left \"Frame\" 10 " + std::to_string(barY) + "\n"
                     "key Down\n"
                     "key Enter\n"  // Save is greyed: the pop-up stays
                     "key Down\n"
                     "key Enter\n";  // Quit
  script(text.c_str());
  w32_pump_until_idle();
  // Nothing is cleared on the way: 4002 comes from the direct call, the first 40013 from the
  // choice by id and the second from the keys. The greyed 40015 leaves no trace.
  EXPECT_EQ(commands(), (std::vector<WPARAM>{4002, 40013, 40013}));
  EXPECT_EQ(w32_live_objects("window"), 1) << "the pop-up window is gone";
}

TEST_F(Menus, StateBits) {
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(file);
  struct Case {
    const char* what;
    void (*change)(HMENU);
    UINT item, flags;
    UINT want;
  };
  // The rows share one bar and their changes stay: the checks after the loop need 40016 still
  // greyed and 40017 still checked. For a pop-up the high byte holds its item count, so two items
  // give MF_POPUP plus 0x200.
  const Case cases[] = {
      {"enabled", nullptr, 40017, MF_BYCOMMAND, MF_ENABLED},
      {"checked and enabled", [](HMENU m) { CheckMenuItem(m, 40017, MF_CHECKED); }, 40017, MF_BYCOMMAND, MF_CHECKED},
      {"greyed", [](HMENU m) { EnableMenuItem(m, 40016, MF_GRAYED); }, 40016, MF_BYCOMMAND, MF_GRAYED | MF_DISABLED},
      {"disabled only", [](HMENU m) { EnableMenuItem(m, 40019, MF_DISABLED); }, 40019, MF_BYCOMMAND, MF_DISABLED},
      {"greyed and checked",
       [](HMENU m) {
         EnableMenuItem(m, 40020, MF_GRAYED);
         CheckMenuItem(m, 40020, MF_CHECKED);
       },
       40020, MF_BYCOMMAND, MF_GRAYED | MF_DISABLED | MF_CHECKED},
      {"greyed, enabled again",
       [](HMENU m) {
         EnableMenuItem(m, 40021, MF_GRAYED);
         EnableMenuItem(m, 40021, MF_ENABLED);
       },
       40021, MF_BYCOMMAND, MF_ENABLED},
      {"the Window pop-up by position", nullptr, 3, MF_BYPOSITION, MF_POPUP | (2u << 8)},
      {"missing item", nullptr, 9999, MF_BYCOMMAND, static_cast<UINT>(-1)},
      {"missing position", nullptr, 5, MF_BYPOSITION, static_cast<UINT>(-1)},
  };
  // A row without a change reads the state as the resource loaded it.
  for (const Case& c : cases) {
    if (c.change) c.change(bar);
    EXPECT_EQ(GetMenuState(bar, c.item, c.flags), c.want) << c.what;
  }
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(EnableMenuItem(bar, 40016, MF_ENABLED), static_cast<BOOL>(MF_GRAYED | MF_DISABLED)) << "the previous state";
  EXPECT_EQ(EnableMenuItem(bar, 9999, MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(bar, 40017, MF_UNCHECKED), MF_CHECKED);
  // The Pan/Zoom menu: one pop-up of twelve commands, texts with their accelerator texts.
  HMENU panzoom = LoadMenuA(res, MAKEINTRESOURCEA(102));
  EXPECT_EQ(GetMenuItemCount(panzoom), 1);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(panzoom, 0)), 12);
  char text[64];
  // By command the search goes down into pop-ups; the menu's top level holds just one item. The
  // tab parts the label from the accelerator text.
  GetMenuStringA(panzoom, 1012, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Quit\tCtrl+d");
  EXPECT_NE(LoadMenuA(res, MAKEINTRESOURCEA(102)), panzoom) << "each load is a new menu";
}

TEST_F(Menus, BarRectanglesAndSystemMenu) {
  RECT prev{}, r{};
  // The call fails at the first index past the end and zeroes r, which ends the loop. The checks
  // on r.right and the last error below rely on that final call.
  for (UINT i = 0; GetMenuItemRect(frame, bar, i, &r); ++i) {
    if (i > 0) {
      EXPECT_EQ(r.left, prev.right) << i;
      EXPECT_EQ(r.top, prev.top) << "the bar keeps one line";
    }
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
    prev = r;
  }
  EXPECT_EQ(r.right, 0) << "past the last item";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Removing the bar gives its height to the client area.
  RECT before, after;
  GetClientRect(frame, &before);
  SetMenu(frame, nullptr);
  GetClientRect(frame, &after);
  EXPECT_EQ(after.bottom - before.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(IsMenu(bar)) << "SetMenu does not destroy the old bar";
  SetMenu(frame, bar);

  HMENU sys = GetSystemMenu(frame, FALSE);
  ASSERT_TRUE(sys);
  // The window keeps one system menu of its own, so the items added through sys are the ones a
  // later choice finds.
  EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
  AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(sys, MF_STRING | MF_CHECKED, 9999, "Always On &Top");
  EXPECT_EQ(GetMenuState(sys, 9999, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_TRUE(w32_choose_system_menu(frame, 9999));
  w32_pump_until_idle();
  // Exactly one message: a system menu choice arrives as WM_SYSCOMMAND and adds no WM_COMMAND.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].msg, WM_SYSCOMMAND);
  EXPECT_EQ(g_seen[0].w, 9999u);
  // Close greyed in the system menu: the close box closes nothing.
  EnableMenuItem(sys, SC_CLOSE, MF_GRAYED);
  script("close \"Frame\"");
  w32_pump_until_idle();
  EXPECT_TRUE(IsWindow(frame));
  EnableMenuItem(sys, SC_CLOSE, MF_ENABLED);
  script("close \"Frame\"");
  w32_pump_until_idle();
  EXPECT_FALSE(IsWindow(frame)) << "the close box closes";
  EXPECT_FALSE(IsMenu(bar)) << "the bar went with its window";
}

TEST_F(Menus, TrackPopupMenuTakesTheScriptedAnswer) {
  HMENU popup = GetSubMenu(LoadMenuA(res, MAKEINTRESOURCEA(102)), 0);
  EnableMenuItem(popup, 1007, MF_GRAYED);
  struct Case {
    const char* line;
    UINT flags;
    BOOL result;
    std::vector<WPARAM> posted;
  };
  // With 19-pixel items, y 45 falls in the third (45 / 19 = 2) and y 121 in the seventh (121 / 19
  // = 6), the greyed 1007. TPM_RETURNCMD hands the id back as the result and posts nothing.
  const Case cases[] = {
      {"answer 1003", TPM_LEFTBUTTON, TRUE, {1003}},
      {"answer 1003", TPM_RETURNCMD, 1003, {}},
      {"answer cancel", TPM_LEFTBUTTON, FALSE, {}},
      {"answer 1007", TPM_LEFTBUTTON, FALSE, {}},  // greyed
      {"key Down\nkey Down\nkey Enter", TPM_LEFTBUTTON, TRUE, {1002}},  // tracked by keys
      {"key Esc", TPM_LEFTBUTTON, FALSE, {}},
      {"click left popup 10 45", TPM_LEFTBUTTON, TRUE, {1003}},  // items of 19 pixels: the third
      {"click left popup 10 121", TPM_LEFTBUTTON, FALSE, {}},   // greyed Extent: still open, then
                                                                 // the input runs out
      {"click left \"Frame\" 300 300", TPM_LEFTBUTTON, FALSE, {}},  // a press outside cancels
  };
  // One row runs out of input on purpose; failures are counted per row instead of in TearDown.
  expect_failures();
  for (const Case& c : cases) {
    g_seen.clear();
    failures().clear();
    script(c.line);
    // The pop-up opens at screen (100,100) and its twelve items take 228 pixels. Client point
    // (300,300) of the frame lies below y 350 on the screen, hence outside it.
    EXPECT_EQ(TrackPopupMenu(popup, c.flags, 100, 100, 0, frame, nullptr), c.result) << c.line;
    bool runsOut = std::string(c.line).find(" 121") != std::string::npos;
    EXPECT_EQ(failures().size(), runsOut ? 1u : 0u) << c.line;
    // The chosen command is posted, so it reaches the hook only once the queue is pumped.
    w32_pump_until_idle();
    EXPECT_EQ(commands(), c.posted) << c.line;
    EXPECT_EQ(w32_live_objects("window"), 1) << c.line;
  }
}

}  // namespace
