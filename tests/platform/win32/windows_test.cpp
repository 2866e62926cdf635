// Windows: class names, z-order and topmost, subclassing, the cursor messages and their hit
// codes, the default procedures, MDI, scroll bars and double clicks.
#include "layer.h"

using namespace w32test;

namespace {

// A test names the messages it cares about in g_watch, and watch_hook appends each of those that
// reaches a test window to g_got, in order of arrival. Most tests then drive the windows with an
// input script or direct calls, and compare the recorded sequence and the windows' state with what
// is expected. Creating, enabling or resizing windows can itself produce watched messages, so
// g_got is cleared just before the step under test where that matters. SetUp empties both lists
// and installs the hook.
struct Got {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Got> g_got;
std::vector<UINT> g_watch;

// Only observes: the handled flag is left alone, so a recorded message still gets its usual
// treatment.
LRESULT watch_hook(HWND h, UINT m, WPARAM w, LPARAM l, bool*) {
  if (std::find(g_watch.begin(), g_watch.end(), m) != g_watch.end()) g_got.push_back(Got{h, m, w, l});
  return 0;
}

class Windows : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    g_got.clear();
    g_watch.clear();
    hook() = watch_hook;
    // The two classes differ in CS_DBLCLKS, which the double-click test relies on.
    register_test_class("WinTest", CS_DBLCLKS);
    register_test_class("PlainTest");
  }
  void TearDown() override {
    hook() = nullptr;
    Layer::TearDown();
  }
  HWND top(const char* caption, int x = 0, const char* cls = "WinTest", HMENU bar = nullptr) {
    return CreateWindowExA(0, cls, caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 0, 300, 200, nullptr, bar, nullptr, nullptr);
  }
};

TEST_F(Windows, ClassNamesWithoutCase) {
  HWND w = top("Names");
  HWND s = CreateWindowExA(0, "STATIC", "x", WS_CHILD, 0, 0, 10, 10, w, id_of(1), nullptr, nullptr);
  HWND b = CreateWindowExA(0, "bUtToN", "x", WS_CHILD, 0, 0, 10, 10, w, id_of(2), nullptr, nullptr);
  char name[32];
  GetClassNameA(s, name, sizeof name);
  // The name comes back as it was registered, not as it was spelled when the window was created.
  EXPECT_STREQ(name, "Static");
  GetClassNameA(b, name, sizeof name);
  EXPECT_STREQ(name, "Button");
  GetClassNameA(w, name, sizeof name);
  EXPECT_STREQ(name, "WinTest");
  EXPECT_TRUE(CreateWindowExA(0, "wintest", "x", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  WNDCLASSA wc{};
  // Fills in the whole class, so the registration below can fail only over its name.
  EXPECT_TRUE(GetClassInfoA(nullptr, "WINTEST", &wc));
  wc.lpszClassName = "WINTEST";
  EXPECT_EQ(RegisterClassA(&wc), 0) << "registered already, in another case";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, ZOrderTopmostOwnerAndParent) {
  HWND a = top("A"), b = top("B", 50);
  // A popup's parent argument makes an owner, not a parent, yet GetParent reports the owner for
  // such a window.
  HWND owned = CreateWindowExA(0, "WinTest", "Owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetParent(owned), a) << "the owner";
  EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
  EXPECT_EQ(GetParent(a), nullptr);
  // The owned popup stands above its owner and, as the newest window, above B too.
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLongA(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  SetActiveWindow(a);
  EXPECT_EQ(GetTopWindow(nullptr), b) << "a topmost window stays above an active one";
  // Topmost status is dropped first, then B goes below the ordinary windows.
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr) << "at the bottom";
  // Inside both A and B, which starts at x 50, but outside the popup, which ends at 60; with B at
  // the bottom, A is hit.
  POINT p{100, 100};
  EXPECT_EQ(WindowFromPoint(p), a);
  DestroyWindow(a);
  EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
}

LRESULT g_seenBySubclass = 0;
WNDPROC g_previous = nullptr;
// Notes the one message sent by the test and passes everything on, including that one, to the
// procedure it replaced.
LRESULT subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 7) g_seenBySubclass = static_cast<LRESULT>(w);
  return CallWindowProcA(g_previous, h, m, w, l);
}

TEST_F(Windows, SubclassingThroughAPointerSizedProcedure) {
  HWND w = top("Sub");
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, w, id_of(1), nullptr, nullptr);
  // The old procedure must be kept: subclass() calls it for every message the edit receives from
  // here on.
  g_previous = SetWindowProc(edit, subclass);
  ASSERT_TRUE(g_previous);
  EXPECT_EQ(GetWindowProc(edit), &subclass);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWL_WNDPROC)), &subclass);
  SendMessageA(edit, WM_USER + 7, 42, 0);
  EXPECT_EQ(g_seenBySubclass, 42);
  // The previous procedure still does the edit's work.
  SetWindowTextA(edit, "kept");
  char text[8];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "kept");
  // A LONG cannot hold a 64-bit pointer. The call must fail without touching the procedure, which
  // the last check confirms.
  EXPECT_EQ(SetWindowLongA(edit, GWL_WNDPROC, 1), 0) << "a 32-bit procedure value is refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowProc(edit), &subclass);
}

TEST_F(Windows, SetCursorCarriesTheHitCodeEvenWhenDisabled) {
  g_watch = {WM_SETCURSOR, WM_LBUTTONDOWN, WM_CONTEXTMENU};
  HMENU bar = LoadMenuA(res, MAKEINTRESOURCEA(115));
  HWND w = top("Hits", 0, "WinTest", bar);
  HWND child = CreateWindowExA(0, "WinTest", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 10, 50, 50, w, id_of(3),
                               nullptr, nullptr);
  EnableWindow(w, FALSE);
  g_got.clear();  // EnableWindow's own WM_SETCURSOR, for where the pointer stood
  // Script coordinates count from the client area, so a negative y is above it. Half a menu height
  // up is the middle of the bar: a height of 19 gives -9.
  int barY = -GetSystemMetrics(SM_CYMENU) / 2;
  std::string text = "click left \"Hits\" 100 100\n"
                     "click left \"Hits\" 10 " + std::to_string(barY) + "\n"
                     "close \"Hits\"\n";
  script(text.c_str());
  w32_pump_until_idle();
  std::vector<int> hits;
  for (const Got& g : g_got) {
    EXPECT_EQ(g.msg, WM_SETCURSOR) << "a disabled window takes no press";
    // The low word of lParam is the hit code; it is read as signed because some hit codes are
    // negative.
    hits.push_back(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(g.l))));
  }
  EXPECT_EQ(hits, (std::vector<int>{HTCLIENT, HTMENU, HTCLOSE}));
  // The click on the close box had no effect, since the window was disabled.
  EXPECT_TRUE(IsWindow(w));
  // Enabled again: a click on the disabled child goes to the window, after WM_SETCURSOR with
  // HTCLIENT; a right click brings WM_CONTEXTMENU from the default procedure.
  EnableWindow(w, TRUE);
  g_got.clear();
  script("click left \"Hits\" #3 5 5\nclick right \"Hits\" 100 100");
  w32_pump_until_idle();
  // Guards the indexing below: at least the left click's WM_SETCURSOR and press, then the context
  // menu message.
  ASSERT_GE(g_got.size(), 3u);
  EXPECT_EQ(g_got[0].msg, WM_SETCURSOR);
  EXPECT_EQ(g_got[0].hwnd, w);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(g_got[0].l)), HTCLIENT);
  EXPECT_EQ(g_got[1].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(g_got[1].hwnd, w);
  // The script clicked at 5 in the child, which stands at 10, so the window sees 15 in its own
  // client coordinates.
  EXPECT_EQ(GET_X_LPARAM(g_got[1].l), 15);
  EXPECT_EQ(g_got.back().msg, WM_CONTEXTMENU);
  (void)child;
}

TEST_F(Windows, DoubleClicksOnlyForClassesThatAskForThem) {
  g_watch = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
  // "Plain" starts at 400, clear of "Dbl", which ends at 300.
  HWND dbl = top("Dbl", 0, "WinTest"), plain = top("Plain", 400, "PlainTest");
  // The last click comes 600 after the one before, too late to pair with it, so both arrive as
  // plain presses even though the class takes double clicks.
  script("dblclick left \"Dbl\" 5 5\ndblclick left \"Plain\" 5 5\nclick left \"Dbl\" 5 5\n+600 click left \"Dbl\" 5 5");
  w32_pump_until_idle();
  std::vector<std::pair<HWND, UINT>> got;
  for (const Got& g : g_got) got.emplace_back(g.hwnd, g.msg);
  // The second press of a double click becomes WM_LBUTTONDBLCLK for the first class and stays
  // WM_LBUTTONDOWN for the other.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{dbl, WM_LBUTTONDOWN}, {dbl, WM_LBUTTONDBLCLK}, {plain, WM_LBUTTONDOWN},
                                                       {plain, WM_LBUTTONDOWN}, {dbl, WM_LBUTTONDOWN}, {dbl, WM_LBUTTONDOWN}}));
}

TEST_F(Windows, MdiClientAndChildren) {
  g_watch = {WM_MDIACTIVATE};
  HWND frame = top("Frame");
  HMENU bar = LoadMenuA(res, MAKEINTRESOURCEA(115));
  SetMenu(frame, bar);
  // The window menu and the first child id: children are numbered from 1 in order of creation,
  // which the id checks below confirm.
  CLIENTCREATESTRUCT ccs{GetSubMenu(bar, 3), 1};
  HWND client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 280, 150, frame,
                                id_of(0xCAC), nullptr, &ccs);
  ASSERT_TRUE(client);
  HWND one = CreateMDIWindowA("WinTest", "One", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, client,
                              nullptr, 0);
  HWND two = CreateMDIWindowA("WinTest", "Two", 0, 10, 10, 100, 80, client, nullptr, 0);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(GetParent(two), client);
  EXPECT_EQ(GetDlgCtrlID(one), 1);
  EXPECT_EQ(GetDlgCtrlID(two), 2);
  // The child created last is the active one.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), two);
  EXPECT_EQ(GetActiveWindow(), frame) << "MDI children are no top-level windows";
  SendMessageA(client, WM_MDICASCADE, 0, 0);
  RECT r1, r2;
  GetWindowRect(one, &r1);
  GetWindowRect(two, &r2);
  // Each cascade step moves right by a caption height and a frame border, enough to leave the
  // caption below visible.
  EXPECT_EQ(r2.left - r1.left, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
  // Closing a child through its default procedure destroys it and activates the other.
  DefMDIChildProcA(two, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(two));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), one);
  // The frame's default procedure fits the client to it.
  MoveWindow(frame, 0, 0, 500, 400, TRUE);
  // The lParam is 0, so the client's size must come from the frame itself and not from the
  // message.
  DefFrameProcA(frame, client, WM_SIZE, 0, 0);
  RECT fc, cc;
  GetClientRect(frame, &fc);
  GetClientRect(client, &cc);
  EXPECT_EQ(cc.right, fc.right);
  EXPECT_EQ(cc.bottom, fc.bottom);
  EXPECT_FALSE(g_got.empty());
}

TEST_F(Windows, ScrollBarsNotifyTheirParentAndNeverMoveTheirThumb) {
  g_watch = {WM_VSCROLL, WM_HSCROLL};
  HWND w = CreateWindowExA(0, "WinTest", "Bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
  HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 16, w, id_of(9),
                             nullptr, nullptr);
  SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
  // Returns the previous position, 0; the requested 20 is beyond the range and is stored as 10.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, FALSE), 0);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10) << "clamped to the range";
  // Puts the thumb in the middle, so that the click at 30 falls in the trough to its left.
  SetScrollPos(bar, SB_CTL, 5, FALSE);
  RECT client;
  GetClientRect(w, &client);
  std::string text = "click left \"Bars\" #9 3 5\n"       // left arrow
                     "click left \"Bars\" #9 196 5\n"     // right arrow
                     "click left \"Bars\" #9 30 5\n"      // the trough left of the thumb
                     "click left \"Bars\" " + std::to_string(client.right + 8) + " 5\n";  // the window's own bar
  script(text.c_str());
  w32_pump_until_idle();
  std::vector<std::pair<UINT, WORD>> got;
  for (const Got& g : g_got) {
    got.emplace_back(g.msg, LOWORD(g.w));
    // A scroll bar control names itself in lParam, while the window's own bar sends 0.
    EXPECT_EQ(g.l, g.msg == WM_HSCROLL ? reinterpret_cast<LPARAM>(bar) : 0);
  }
  // Every click gives its action and then SB_ENDSCROLL on release.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WORD>>{{WM_HSCROLL, SB_LINELEFT},
                                                     {WM_HSCROLL, SB_ENDSCROLL},
                                                     {WM_HSCROLL, SB_LINERIGHT},
                                                     {WM_HSCROLL, SB_ENDSCROLL},
                                                     {WM_HSCROLL, SB_PAGELEFT},
                                                     {WM_HSCROLL, SB_ENDSCROLL},
                                                     {WM_VSCROLL, SB_LINEUP},
                                                     {WM_VSCROLL, SB_ENDSCROLL}}));
  // The messages only ask for scrolling; the position changes when the program sets it, and nobody
  // did here.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
}

// A user's drag of the caption moves the window, a drag of its corner sizes it, each between
// WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE (the pointer is placed relative to a window that stays).
TEST_F(Windows, DraggingTheCaptionAndTheCorner) {
  g_watch = {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_SIZE, WM_MOVE};
  HWND drag = top("Drag", 0);
  CreateWindowExA(0, "WinTest", "Anchor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 150, nullptr, nullptr, nullptr,
                  nullptr);
  // Drops the size and move messages that came with creating the windows.
  g_got.clear();
  // The anchor's client area starts at (504, 422); the caption of "Drag" holds (54, 13).
  script(
      "press left \"Drag\" 50 -9\n"
      "move \"Anchor\" -400 -300\n"     // (104, 122): 50 right, 109 down
      "release left \"Anchor\" -400 -300\n"
      "press left \"Anchor\" -155 -114\n"  // (349, 308): the lower right corner of "Drag" now
      "move \"Anchor\" -135 -104\n"
      "release left \"Anchor\" -135 -104\n");
  w32_pump_until_idle();
  RECT r;
  GetWindowRect(drag, &r);
  // The drag moves the pointer from (54, 13) to (104, 122), so the window goes from (0, 0) to (50,
  // 109).
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 109);
  // The 300 by 200 window reached 350 and 309 after the move; the corner drag from (349, 308) to
  // (369, 318) adds 20 and 10.
  EXPECT_EQ(r.right, 370);
  EXPECT_EQ(r.bottom, 319);
  std::vector<UINT> msgs;
  for (const Got& g : g_got)
    if (g.hwnd == drag) msgs.push_back(g.msg);
  // Moving sends no WM_SIZE, and dragging the lower right corner sends no WM_MOVE because the
  // upper left corner stays.
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE, WM_ENTERSIZEMOVE, WM_SIZE, WM_EXITSIZEMOVE}));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Shift and Ctrl with the pointer, a wait during which a timer fires, the system menu and a
// modifier key from the script.
TEST_F(Windows, ModifiersWaitsAndTheSystemMenuFromTheScript) {
  g_watch = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_TIMER, WM_KEYDOWN, WM_SYSCOMMAND};
  HWND w = top("Mods");
  // Due at 1500, inside the script's wait of 2000, so WM_TIMER must arrive between the click and
  // the key.
  SetTimer(w, 3, 1500, nullptr);
  script(
      "click left \"Mods\" 5 5 shift ctrl\n"
      "wait 2000\n"
      "key Q shift\n"
      "sysmenu \"Mods\" 61536\n");  // SC_CLOSE
  MSG m;
  // IsWindow is tested first: once the system menu has closed the window, another GetMessage would
  // wait with the script used up.
  while (IsWindow(w) && GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) KillTimer(w, 3);
    DispatchMessageA(&m);
  }
  std::vector<UINT> msgs;
  for (const Got& g : g_got) msgs.push_back(g.msg);
  // "key Q shift" presses Shift and then Q, hence two WM_KEYDOWN; the releases are not watched.
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_TIMER, WM_KEYDOWN, WM_KEYDOWN, WM_SYSCOMMAND}));
  ASSERT_EQ(g_got.size(), 6u);
  EXPECT_EQ(g_got[0].w, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(g_got[1].w, MK_SHIFT | MK_CONTROL) << "the button is up";
  EXPECT_EQ(g_got[3].w, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ(g_got[4].w, static_cast<WPARAM>('Q'));
  EXPECT_EQ(g_got[5].w, SC_CLOSE);
  EXPECT_EQ(GetTickCount(), 2000u) << "the key came after the wait";
  EXPECT_FALSE(IsWindow(w)) << "closed through the system menu";
}

TEST_F(Windows, MinimisingAndTheDump) {
  g_watch = {WM_SIZE};
  HWND w = top("Small");
  g_got.clear();
  ShowWindow(w, SW_MINIMIZE);
  // Exactly one WM_SIZE, since those from creating the window were cleared.
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].w, SIZE_MINIMIZED);
  HWND ok = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 4, 4, 40, 20, w,
                            id_of(77), nullptr, nullptr);
  SendMessageA(ok, BM_SETCHECK, BST_CHECKED, 0);
  std::string dump = w32_dump();
  // The dump gives the minimised window its normal rectangle, still 300 by 200.
  EXPECT_NE(dump.find("\"Small\" WinTest (0,0)-(300,200) WS_MINIMIZE|WS_VISIBLE"), std::string::npos) << dump;
  // The child's rectangle is in screen coordinates: its (4, 4) plus the client origin (4, 22)
  // gives (8, 26). Style bits without a WS_ name follow in hex, here 0x3 for BS_AUTOCHECKBOX.
  EXPECT_NE(dump.find("  \"OK\" Button id 77 (8,26)-(48,46) WS_CHILD|WS_VISIBLE|WS_TABSTOP|0x3 [checked]"), std::string::npos)
      << dump;
}

}  // namespace
