// The queue on the virtual clock: timers, the order of retrieval, peeking, the calls that send
// their messages at once, and the wait that fails at once when nothing is scripted.
#include <chrono>
#include <functional>
#include <map>

#include "layer.h"

using namespace w32test;

namespace {

class Messages : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // Windows sends double-click messages only to classes with CS_DBLCLKS.
    register_test_class("MsgTest", CS_DBLCLKS);
  }
  HWND top(const char* caption, int x = 0, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    return CreateWindowExA(0, "MsgTest", caption, style, x, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
  }
  // For a child window the menu parameter of CreateWindowExA carries the control id, hence the
  // cast in id_of.
  HWND child(HWND parent, int id, int y = 10) {
    return CreateWindowExA(0, "MsgTest", "", WS_CHILD | WS_VISIBLE, 10, y, 50, 20, parent, id_of(id), nullptr, nullptr);
  }
};

TEST_F(Messages, TimerFiresOnTheVirtualClock) {
  HWND w = top("Timer");
  ASSERT_EQ(SetTimer(w, 1, 3000, nullptr), 1u);
  auto start = std::chrono::steady_clock::now();
  MSG m;
  std::vector<DWORD> fired;
  // With nothing else to deliver, GetMessageA moves the clock to the next due time instead of
  // waiting. From 0 that is 3000 and then 6000.
  while (fired.size() < 2 && GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.hwnd, w);
      EXPECT_EQ(m.wParam, 1u);
      fired.push_back(GetTickCount());
    }
    DispatchMessageA(&m);
  }
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Real time is only recorded, not checked, since it depends on the machine.
  RecordProperty("real_seconds_for_6_virtual", std::to_string(real));
  EXPECT_EQ(fired, (std::vector<DWORD>{3000, 6000}));
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  EXPECT_EQ(GetLastError(), ERROR_TIMER_NOT_FOUND);
  // A scripted event due before the timer comes first; Sleep moves the clock too.
  SetTimer(w, 1, 3000, nullptr);
  // The time after @ is absolute. The clock stands at 6000 and the new timer is due at 9000, so
  // the key at 7000 wins.
  script("@7000 key A");
  ASSERT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(GetTickCount(), 7000u);
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 7250u);
}

TEST_F(Messages, RetrievalOrderPostedInputPaintTimer) {
  HWND w = top("Order");
  SetTimer(w, 5, 10, nullptr);
  // Makes the timer due before anything is posted or scripted, so its last place comes from
  // priority and not from time.
  Sleep(10);
  PostMessageA(w, WM_USER + 1, 0, 0);
  script("key Space");
  std::vector<UINT> order;
  MSG m;
  // Stops after the five expected messages, because a running timer would keep GetMessageA
  // supplied without end.
  for (int i = 0; i < 5 && GetMessageA(&m, nullptr, 0, 0) > 0; ++i) {
    order.push_back(m.message);
    // Dispatching WM_PAINT lets DefWindowProcA validate the window; otherwise the paint would come
    // back and the timer would never get its turn.
    DispatchMessageA(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER}));
  // WM_QUIT ends GetMessage with 0; a modal loop that meets it ends and leaves it for the
  // loop outside.
  KillTimer(w, 5);
  PostQuitMessage(3);
  // The quit is already pending, so the dialog's loop ends at once with -1. It must put WM_QUIT
  // back for the outer GetMessageA and enable its owner again, as the checks below show.
  EXPECT_EQ(DialogBoxParamA(res, MAKEINTRESOURCEA(118), w, nullptr, 0), -1);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(Messages, PeekWithoutRemovingAndTheMouseButtonRange) {
  ASSERT_EQ(WM_MBUTTONDBLCLK - WM_LBUTTONDOWN + 1, 9u) << "the range holds the nine button messages";
  HWND w = top("Peek");
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);  // the first paint
  script(
      "click left \"Peek\" 20 20\n"
      "key B\n"
      "click right \"Peek\" 30 30\n");
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN) << "still there";
  // The first paint was drained above, so this supplies the WM_PAINT that must come after all the
  // input.
  InvalidateRect(w, nullptr, TRUE);
  // A filtered peek does not reach past the scripted key: the left press and release go, while the
  // right click behind B stays and turns up in the next loop.
  int dropped = 0;
  while (PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_REMOVE)) ++dropped;
  EXPECT_EQ(dropped, 2) << "the press and release before the key";
  std::vector<UINT> left;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    left.push_back(m.message);
    DispatchMessageA(&m);
  }
  EXPECT_EQ(left, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_PAINT}));
}

// What each sending call sends, as the window procedures see it, in order.
TEST_F(Messages, SendingCallsAgainstTheMessageLog) {
  HWND a = top("A", 0), b = top("B", 300);
  HWND a1 = child(a, 11), b1 = child(b, 21);
  // Handles differ from run to run, so log lines are built from these names. Cases that create a
  // window add its name themselves.
  std::map<HWND, std::string> names{{a, "A"}, {b, "B"}, {a1, "a1"}, {b1, "b1"}};
  HWND created = nullptr;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> want;
  };
  // The rows depend on their order, each starting from the focus and activation the last one left.
  // Disabling b1 takes the focus away, for example, which is why activating A later shows no
  // WM_KILLFOCUS. In the last row WM_DESTROY runs from parent to children, and WM_NCDESTROY
  // reaches the children before the parent.
  const std::vector<Case> cases = {
      {"focus inside the active window", [&] { SetFocus(b1); }, {"B WM_KILLFOCUS", "b1 WM_SETFOCUS"}},
      {"focus into the other top-level window",
       [&] { SetFocus(a1); },
       {"B WM_ACTIVATE 0", "A WM_ACTIVATE 1", "b1 WM_KILLFOCUS", "a1 WM_SETFOCUS"}},
      {"and back", [&] { SetFocus(b1); }, {"A WM_ACTIVATE 0", "B WM_ACTIVATE 1", "a1 WM_KILLFOCUS", "b1 WM_SETFOCUS"}},
      {"disabling the focus window", [&] { EnableWindow(b1, FALSE); }, {"b1 WM_KILLFOCUS", "b1 WM_ENABLE 0"}},
      {"enabling it again", [&] { EnableWindow(b1, TRUE); }, {"b1 WM_ENABLE 1"}},
      {"moving and sizing", [&] { MoveWindow(b1, 5, 5, 60, 30, TRUE); }, {"b1 WM_SIZE", "b1 WM_MOVE"}},
      {"moving only", [&] { MoveWindow(b1, 7, 5, 60, 30, TRUE); }, {"b1 WM_MOVE"}},
      {"the same place", [&] { SetWindowPos(b1, nullptr, 7, 5, 60, 30, SWP_NOZORDER); }, {}},
      {"a text", [&] { SetWindowTextA(a, "A"); }, {"A WM_SETTEXT"}},
      {"activating (nothing had the focus)", [&] { SetActiveWindow(a); }, {"B WM_ACTIVATE 0", "A WM_ACTIVATE 1", "A WM_SETFOCUS"}},
      {"creating a child",
       [&] {
         // The name is entered after the creation messages were sent. That is early enough, as the
         // log is turned into text only after the call.
         created = child(a, 12, 40);
         names[created] = "a2";
       },
       {"a2 WM_CREATE", "a2 WM_SIZE", "a2 WM_MOVE"}},
      {"showing a hidden window",
       [&] {
         // Replaces a2 in the shared variable; the update rows and the final focus check mean this
         // window.
         created = CreateWindowExA(0, "MsgTest", "C", WS_OVERLAPPEDWINDOW, 0, 300, 100, 100, nullptr, nullptr, nullptr, nullptr);
         names[created] = "C";
         ShowWindow(created, SW_SHOW);
       },
       {"C WM_CREATE", "C WM_SIZE", "C WM_MOVE", "C WM_SHOWWINDOW", "A WM_ACTIVATE 0", "C WM_ACTIVATE 1",
        "A WM_KILLFOCUS", "C WM_SETFOCUS"}},
      {"updating it", [&] { UpdateWindow(created); }, {"C WM_PAINT"}},
      {"updating it again: nothing to paint", [&] { UpdateWindow(created); }, {}},
      {"activating back", [&] { SetActiveWindow(a); }, {"C WM_ACTIVATE 0", "A WM_ACTIVATE 1", "C WM_KILLFOCUS", "A WM_SETFOCUS"}},
      {"destroying the active window",
       [&] { DestroyWindow(a); },
       {"A WM_KILLFOCUS", "A WM_ACTIVATE 0", "C WM_ACTIVATE 1", "C WM_SETFOCUS", "A WM_DESTROY", "a1 WM_DESTROY",
        "a2 WM_DESTROY", "a1 WM_NCDESTROY", "a2 WM_NCDESTROY", "A WM_NCDESTROY"}},
  };
  const std::vector<UINT> watched = {WM_CREATE,   WM_SIZE,    WM_MOVE,    WM_ACTIVATE, WM_SETFOCUS,  WM_KILLFOCUS,
                                     WM_ENABLE,   WM_SETTEXT, WM_DESTROY, WM_NCDESTROY, WM_SHOWWINDOW, WM_PAINT};
  // Gives B activation and focus before logging starts, which the first row takes for granted.
  SetActiveWindow(b);
  for (const Case& c : cases) {
    w32_clear_message_log();
    w32_log_messages(true);
    c.call();
    w32_log_messages(false);
    std::vector<std::string> got;
    for (const W32LoggedMessage& m : w32_message_log()) {
      // Messages outside the watched list are skipped, so the rows need not spell out all the
      // traffic.
      if (std::find(watched.begin(), watched.end(), m.msg) == watched.end()) continue;
      EXPECT_FALSE(m.posted) << c.what << ": " << w32_message_name(m.msg) << " must be sent at once";
      // A handle without a name gives an empty one, so a message to an unexpected window shows up
      // as a mismatch.
      std::string line = names[m.hwnd] + " " + w32_message_name(m.msg);
      // The low word tells activation or enabling. It is reduced to 0 or 1, so activation by click
      // (2) reads the same as by call (1).
      if (m.msg == WM_ACTIVATE || m.msg == WM_ENABLE) line += " " + std::to_string(LOWORD(m.wParam) ? 1 : 0);
      got.push_back(line);
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
  EXPECT_EQ(GetFocus(), created) << "the highest window took the activation";
}

TEST_F(Messages, NothingScriptedFailsAtOnceWithTheDump) {
  expect_failures();
  HWND w = top("Lonely");
  HMENU bar = LoadMenuA(res, MAKEINTRESOURCEA(115));
  SetMenu(w, bar);
  EnableMenuItem(bar, 40013, MF_GRAYED);
  // The queue must be drained first, or the pending paint would be returned instead of the failed
  // wait.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_NO_INPUT_SCRIPT);
  ASSERT_EQ(failures().size(), 1u);
  EXPECT_EQ(failures()[0].message, "No input script and no display");
  // Refers into the failures vector, so it must not be used once another failure is recorded:
  // push_back may move the elements.
  const std::string& dump = failures()[0].dump;
  EXPECT_NE(dump.find("\"Lonely\" MsgTest (0,0)-(200,150) WS_VISIBLE|WS_CLIPSIBLINGS|WS_CAPTION|WS_SYSMENU|WS_THICKFRAME|"
                      "WS_MINIMIZEBOX|WS_MAXIMIZEBOX [active,focus]"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"&Quit\" 40013 (greyed)"), std::string::npos) << dump;
  // A script that ran out says so.
  script("key A");
  // One scripted key yields a press and a release, so the third call is the first to find nothing.
  // TranslateMessage is not called, so no WM_CHAR comes between.
  EXPECT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INPUT_SCRIPT_EXHAUSTED);
  ASSERT_EQ(failures().size(), 2u);
  EXPECT_EQ(failures()[1].message, "Input script exhausted");
}

TEST_F(Messages, BadScriptLinesAreReportedWithTheirNumbers) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"clik left \"A\" 1 2", 1, "unknown action \"clik\""},
      {"key A\n\n# fine\nkey Shoot", 4, "unknown key \"Shoot\""},
      {"move A 1 2", 1, "must be quoted"},
      {"click left \"A\" 1", 1, "client point"},
      {"click top \"A\" 1 2", 1, "unknown button"},
      {"@x key A", 1, "bad time"},
      {"text \"open", 1, "not closed"},
      {"menu \"A\"", 1, "menu item id"},
      {"key A\nchar ab", 2, "one character"},
      {"wait soon", 1, "milliseconds"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w32_script_load_text(c.text), c.line) << c.text;
    std::string error = w32_script_error();
    // rfind with position 0 tries only the start of the text, so this checks a prefix.
    EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A line that names no window fails when its time comes, with its number.
  expect_failures();
  top("Here");
  // Both lines are well formed and load without error. The window is looked up only when the click
  // is due, so the failure comes from the pump.
  script("key A\nclick left \"Elsewhere\" 1 1");
  w32_pump_until_idle();
  ASSERT_EQ(failures().size(), 1u) << "one report for the line";
  EXPECT_EQ(failures()[0].message, "Input script (text) line 2: no window \"Elsewhere\"");
}

TEST_F(Messages, CursorsAndThePointer) {
  HWND w = top("Pointer", 100);
  HCURSOR pick = LoadCursorA(res, MAKEINTRESOURCEA(114));
  ASSERT_TRUE(pick);
  EXPECT_EQ(LoadCursorA(res, MAKEINTRESOURCEA(114)), pick) << "shared";
  // Id 115 belongs to a menu here; ids count per resource type, so no cursor is found.
  EXPECT_EQ(LoadCursorA(res, MAKEINTRESOURCEA(115)), nullptr);
  W32IconInfo info{};
  ASSERT_TRUE(w32_icon_info(pick, &info));
  EXPECT_EQ(info.hotX, 15);
  EXPECT_EQ(info.hotY, 15);
  SetCursor(pick);
  EXPECT_EQ(SetCursor(nullptr), pick) << "null leaves it";
  EXPECT_EQ(GetCursor(), pick);
  // Over the client area the class cursor is set; under capture no WM_SETCURSOR comes.
  script("move \"Pointer\" 10 10");
  w32_pump_until_idle();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  POINT p;
  GetCursorPos(&p);
  // Script points are in client coordinates while GetCursorPos answers in screen coordinates, so
  // the expected point is converted through the window.
  POINT o{10, 10};
  ClientToScreen(w, &o);
  EXPECT_EQ(p.x, o.x);
  EXPECT_EQ(p.y, o.y);
  for (WORD id : {106, 107, 108, 109, 110, 111, 112, 113, 200}) EXPECT_TRUE(LoadCursorA(res, MAKEINTRESOURCEA(id))) << id;
  for (WORD id : {101, 102, 103}) EXPECT_TRUE(LoadIconA(res, MAKEINTRESOURCEA(id))) << id;
}

TEST_F(Messages, KernelServices) {
  OSVERSIONINFOA v{};
  // The caller states the structure size first; a size that does not fit, like the 100 below,
  // makes the call fail.
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.dwMajorVersion, 4u);
  w32_set_version(VER_PLATFORM_WIN32_WINDOWS, 3, 51);
  GetVersionExA(&v);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&v));
  struct Case {
    int a, b, c, want;
  };
  // MulDiv rounds to nearest with halves away from zero: 21 / 2 = 10.5 gives 11, and -10.5 gives
  // -11. 768 / 72 = 10.67 also gives 11, and a zero divisor gives -1.
  for (const Case& c : {Case{7, 3, 2, 11}, Case{-7, 3, 2, -11}, Case{5, 1, 2, 3}, Case{-5, 1, 2, -3}, Case{1, 1, 0, -1},
                        Case{96, 8, 72, 11}})
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 18);
  w32_set_metric(SM_CYCAPTION, 25);
  RECT r{0, 0, 100, 100};
  AdjustWindowRect(&r, WS_POPUP | WS_CAPTION, FALSE);
  // The changed caption metric counts at once: 25 for the caption and 3 for the frame put the top
  // at -28.
  EXPECT_EQ(r.top, -25 - 3);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetModuleHandleA("nothing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Module names are matched without regard to case.
  EXPECT_EQ(GetModuleHandleA("MozemRes"), res);
}

}  // namespace
