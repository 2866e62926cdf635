// The MDI frame: created once with its client and menu 115, the Window and Help commands, the
// about box, commands turned into picks while a dialog's menu is on the frame, closing; the
// version test and the text utilities.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/sysmode.h"
#include "layer.h"
#include "widgets/mdi.h"
#include "widgets/pick.h"

namespace {

// The tests drive the frame as a user would: a script queues menu choices, clicks or a close,
// w32_pump_until_idle() carries them out, and the outcome is read from the message log, the window
// list and the pick left for dlg_take_pick().
class Mdi : public w32test::Layer {
 protected:
  // The frame, the client, the menu owner and a waiting pick are kept outside the fixture and
  // would leak from one test into the next. The pick is taken and thrown away, so that a test
  // which expects none does not find an old one.
  void SetUp() override {
    Layer::SetUp();
    sysmode_reset_for_tests();
    mdi_set_frame_window(nullptr);
    mdi_set_client_window(nullptr);
    mdi_set_menu_owner(0);
    DialogPick stale;
    dlg_take_pick(&stale);
  }
  // Walks the top-level windows and counts those of the frame's class. This finds a second frame
  // that mdi_frame_window(), which gives one handle, could not reveal.
  int frames() {
    int n = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char cls[32];
      GetClassNameA(w, cls, sizeof cls);
      if (std::strcmp(cls, "MOMDIClass") == 0) ++n;
    }
    return n;
  }
  // Counts the logged messages of one kind sent to one window. *w gets the wParam of the last
  // match and stays as it was when there is none, so it means something only if the count is not
  // 0.
  int sent(UINT msg, HWND to, WPARAM* w) {
    int n = 0;
    for (const W32LoggedMessage& m : w32_message_log())
      if (m.msg == msg && m.hwnd == to) {
        ++n;
        *w = m.wParam;
      }
    return n;
  }
};

// With the switch off the call still returns 1, so the result alone does not prove that a frame
// exists.
TEST_F(Mdi, SwitchOffCreatesNothing) {
  EXPECT_EQ(mdi_create_frame(), 1);
  EXPECT_EQ(mdi_client_window(), nullptr);
  EXPECT_EQ(frames(), 0);
}

TEST_F(Mdi, OneFrameAndClientAfterTwoCallsWithMenu115) {
  set_mdi_app(1);
  ASSERT_EQ(mdi_create_frame(), 1);
  ASSERT_EQ(mdi_create_frame(), 1);
  EXPECT_EQ(frames(), 1);
  HWND frame = mdi_frame_window();
  HWND client = mdi_client_window();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(GetParent(client), frame);
  char cls[32];
  GetClassNameA(client, cls, sizeof cls);
  EXPECT_STREQ(cls, "MDIClient");
  char title[32];
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ(title, "Morvane");
  HMENU bar = GetMenu(frame);
  ASSERT_EQ(bar, mdi_frame_menu());
  ASSERT_EQ(GetMenuItemCount(bar), 5);
  char text[32];
  // Positions count from 0, so 3 is the fourth of the five entries. The lookups by command below
  // also search the submenus, which is why they can start from the bar.
  GetMenuStringA(bar, 3, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Window");
  GetMenuStringA(bar, 1001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Cascade");
  GetMenuStringA(bar, 40013, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Quit");
  RECT fc, cc;
  GetClientRect(frame, &fc);
  GetClientRect(client, &cc);
  EXPECT_EQ(cc.right, fc.right) << "the client covers the frame's client area";
  EXPECT_EQ(cc.bottom, fc.bottom);
  EXPECT_EQ(w32test::golden_mismatch(w32_window_picture(frame), "mdi_frame"), "");
}

TEST_F(Mdi, WindowCommandsReachTheClient) {
  set_mdi_app(1);
  ASSERT_EQ(mdi_create_frame(), 1);
  // The log has to be on before the pump runs, since the test counts the cascade and tile messages
  // afterwards.
  w32_log_messages(true);
  script("menu \"Morvane\" 1001\n+100 menu \"Morvane\" 1002\n+100 menu \"Morvane\" 4001\n");
  testing::internal::CaptureStderr();
  w32_pump_until_idle();
  std::string said = testing::internal::GetCapturedStderr();
  // The 99 is a value neither message carries: cascade is logged with 0 and tile with 1, which is
  // MDITILE_HORIZONTAL.
  WPARAM w = 99;
  EXPECT_EQ(sent(WM_MDICASCADE, mdi_client_window(), &w), 1);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(sent(WM_MDITILE, mdi_client_window(), &w), 1);
  EXPECT_EQ(w, 1u);
  // Command 3 is HELP_CONTENTS.
  EXPECT_NE(said.find("help \"\" command 3"), std::string::npos) << "Help Contents: the empty help file\n" << said;
  DialogPick p;
  EXPECT_FALSE(dlg_take_pick(&p)) << "the frame's own commands are no picks";
}

TEST_F(Mdi, AboutBoxOpensTemplate118AndOkClosesIt) {
  set_mdi_app(1);
  ASSERT_EQ(mdi_create_frame(), 1);
  // Control #1 is IDOK. The box is already gone when the pump returns, so its opening is proved by
  // the WM_INITDIALOG in the log and its closing by FindWindowA.
  script("menu \"Morvane\" 4002\n+200 click left \"About\" #1 5 5\n");
  w32_log_messages(true);
  w32_pump_until_idle();
  int opened = 0;
  for (const W32LoggedMessage& m : w32_message_log())
    if (m.msg == WM_INITDIALOG) ++opened;
  EXPECT_EQ(opened, 1) << "the about box was opened once";
  EXPECT_EQ(FindWindowA(nullptr, "About"), nullptr) << "closed by OK";
  EXPECT_TRUE(w32_message_boxes().empty());
  EXPECT_NE(mdi_frame_window(), nullptr);
}

TEST_F(Mdi, DialogMenuOnTheFrameTurnsCommandsIntoPicks) {
  set_mdi_app(1);
  ASSERT_EQ(mdi_create_frame(), 1);
  HMENU dialogMenu = CreateMenu();
  AppendMenuA(dialogMenu, MF_STRING, 25003, "&Third");
  // The number 1001 is also Cascade in the frame's own menu. Using it again shows that the menu's
  // owner decides what a command means, not its number.
  AppendMenuA(dialogMenu, MF_STRING, 1001, "&Other");
  ASSERT_EQ(mdi_set_frame_menu(42, dialogMenu), 1);
  EXPECT_EQ(mdi_menu_owner(), 42);
  w32_log_messages(true);
  script("menu \"Morvane\" 25003\n");
  w32_pump_until_idle();
  DialogPick p{};
  ASSERT_TRUE(dlg_take_pick(&p));
  EXPECT_EQ(p.dialog, 42);
  // A command from the 25000 range becomes a negative pick, 25003 giving -3, while 1001 further
  // down is passed on as it is.
  EXPECT_EQ(p.pick, -3);
  EXPECT_EQ(p.code, 1001);
  script("menu \"Morvane\" 1001\n");
  w32_pump_until_idle();
  ASSERT_TRUE(dlg_take_pick(&p));
  EXPECT_EQ(p.pick, 1001) << "a pick, not a cascade";
  WPARAM w;
  EXPECT_EQ(sent(WM_MDICASCADE, mdi_client_window(), &w), 0);
  // Restoring takes the dialog's menu off the frame. Windows destroys a menu together with the
  // window it is attached to, so once detached it is the test's to destroy.
  ASSERT_EQ(mdi_restore_frame_menu(), 1);
  EXPECT_EQ(mdi_menu_owner(), 0);
  EXPECT_EQ(GetMenu(mdi_frame_window()), mdi_frame_menu());
  DestroyMenu(dialogMenu);
}

TEST_F(Mdi, ClosingOrQuittingPostsTheEmptyPick) {
  // The second pass creates a new frame, which works because closing the first one cleared both
  // stored handles.
  for (const char* line : {"close \"Morvane\"\n", "menu \"Morvane\" 40013\n"}) {
    SCOPED_TRACE(line);
    set_mdi_app(1);
    ASSERT_EQ(mdi_create_frame(), 1);
    // A pick is left waiting on purpose: the one taken after closing must be the empty pick, not
    // 5, 6, 7. As p starts as zeros, the true result of dlg_take_pick is what proves that a pick
    // was posted.
    dlg_post_pick(5, 6, 7);
    script(line);
    w32_pump_until_idle();
    DialogPick p{};
    ASSERT_TRUE(dlg_take_pick(&p));
    EXPECT_EQ(p.dialog, 0);
    EXPECT_EQ(p.pick, 0);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(mdi_frame_window(), nullptr);
    EXPECT_EQ(mdi_client_window(), nullptr);
    EXPECT_EQ(frames(), 0);
    EXPECT_TRUE(w32_message_boxes().empty());
  }
}

TEST(MdiSystem, NewShellByVersion) {
  struct Case {
    DWORD platform, major;
    int16_t want;
  };
  // Major version 4 gives 1 on both platforms tested with it; NT 3 and NT 5 give 0, so this is no
  // test for "4 or later".
  for (Case c : {Case{VER_PLATFORM_WIN32_NT, 4, 1}, Case{VER_PLATFORM_WIN32_NT, 5, 0}, Case{VER_PLATFORM_WIN32_NT, 3, 0},
                 Case{VER_PLATFORM_WIN32_WINDOWS, 4, 1}, Case{VER_PLATFORM_WIN32s, 3, 0}}) {
    w32_reset();
    w32_set_version(c.platform, c.major, 0);
    EXPECT_EQ(sys_new_shell(), c.want) << c.platform << " " << c.major;
  }
  // This test has no Layer fixture, so it puts the simulated version back itself.
  w32_reset();
}

TEST(TextUtilities, Cases) {
  char buf[8];
  // The # filling shows which bytes the call wrote: the one after the width must still be there.
  std::memset(buf, '#', sizeof buf);
  xl_copy_padded("AB", buf, 5);
  EXPECT_EQ(std::string(buf, 6), "AB   #") << "blanks to the width and no terminator";
  std::memset(buf, '#', sizeof buf);
  xl_copy_padded("ABCDEFG", buf, 3);
  EXPECT_EQ(std::string(buf, 4), "ABC#") << "never past the width";

  EXPECT_EQ(xl_trimmed_length("AB  "), 2);
  EXPECT_EQ(xl_trimmed_length("   "), 0);
  EXPECT_EQ(xl_trimmed_length("AB\t"), 3) << "a tab is not a blank";
  char t[16] = "AB  ";
  EXPECT_EQ(xl_trim(t), 2);
  EXPECT_STREQ(t, "AB");

  // The holder owns at most one string. Width 0 makes none and leaves the holder null, a new field
  // replaces the old string, xl_string_alloc refuses a holder in use, and a second free finds
  // nothing and returns 0.
  char* holder = nullptr;
  EXPECT_EQ(xl_string_from_field("ABC  ", &holder, 0), 0);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(xl_string_from_field("AB   XYZ", &holder, 5), 1);
  EXPECT_STREQ(holder, "AB");
  EXPECT_EQ(xl_string_from_field("Q", &holder, 1), 1) << "a holder with a buffer gets a new one";
  EXPECT_STREQ(holder, "Q");
  EXPECT_EQ(xl_string_alloc(&holder, 4), 0) << "already holds one";
  EXPECT_EQ(xl_string_free(&holder), 1);
  EXPECT_EQ(xl_string_free(&holder), 0);

  struct J {
    const char* text;
    int mode, width;
    const char* want;
  };
  // Mode 1 sets the text right, 0 in the middle, -1 left. Trailing blanks go first and text too
  // long is cut. Centring adds blanks in front only: "AB" in 6 leaves 4 spare, half of them go
  // before it and none after.
  for (J j : {J{"AB", 1, 6, "    AB"}, J{"AB", 0, 6, "  AB"}, J{"AB", -1, 5, "AB   "}, J{"ABCDEFGH", 1, 4, "ABCD"},
              J{"AB  ", 1, 6, "    AB"}, J{"ABC", 7, 2, "AB"}, J{"ABC", 0, 7, "  ABC"}}) {
    char s[300];
    std::strcpy(s, j.text);
    xl_justify(s, j.mode, j.width);
    EXPECT_STREQ(s, j.want) << j.text << " mode " << j.mode << " width " << j.width;
  }

  char b[8];
  xl_blanks(b, 3);
  EXPECT_STREQ(b, "   ");
  testing::internal::CaptureStderr();
  // A null destination is reported on stderr and the call returns, so the test can go on.
  xl_string_copy(nullptr, "x");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assertion failed:  graphics/win32/widgets/string"),
            std::string::npos);
  char c[8] = "zz";
  xl_copy_trimmed("HI  ", c);
  EXPECT_STREQ(c, "HI");
}

}  // namespace
