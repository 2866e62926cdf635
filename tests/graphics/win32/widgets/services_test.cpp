// Window services: fonts, dialog units, cursors, centring, menus and the reporting convention.
#include <gtest/gtest.h>

#include <cctype>

#include "layer.h"
#include "widgets/services.h"

namespace {

// Every test starts with a visible overlapped window of 400 x 300 at (100, 100), which serves as
// the owner of popups, the holder of menus and the target of the failing calls.
class Services : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // The class has to be registered before the first window of it is created, the owner included.
    w32test::register_test_class("SvcTest");
    owner = CreateWindowExA(0, "SvcTest", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
  }
  // A popup style without caption or border makes the window rectangle exactly w by h, which the
  // centring sums rely on.
  HWND popup(HWND own, int w, int h, int x = 0, int y = 0) {
    return CreateWindowExA(0, "SvcTest", "p", WS_POPUP | WS_VISIBLE, x, y, w, h, own, nullptr, nullptr, nullptr);
  }
  static RECT rect_of(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
  }
  HWND owner = nullptr;
};

TEST_F(Services, FontOfACatalogueFaceAndOneDifferingInCase) {
  const W32FaceInfo* faces = nullptr;
  int n = w32_font_faces(&faces);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(faces[i].face);
    HFONT f = xl_create_font(owner, faces[i].face, 10);
    ASSERT_NE(f, nullptr);
    LOGFONTA lf{};
    GetObjectA(f, sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // 10 x 96 / 72 is 13.3, rounded to 13; the minus sign asks for the character height rather
    // than the cell height.
    EXPECT_EQ(lf.lfHeight, -13) << "10 points at 96 pixels an inch";
    EXPECT_EQ(xl_delete_font(&f), 1);
    std::string other = faces[i].face;
    // Swaps the case of every letter. A font mapper would accept such a name, but xl_create_font
    // has to refuse a face that is not spelled as in the catalogue.
    for (char& c : other) c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    EXPECT_EQ(xl_create_font(owner, other.c_str(), 10), nullptr);
  }
  EXPECT_EQ(xl_create_font(owner, "No Such Face", 10), nullptr);
  EXPECT_EQ(w32_live_objects("font"), 0) << "refused fonts are deleted";
  EXPECT_EQ(w32_live_objects("dc"), 0);
}

TEST_F(Services, DialogUnitsRoundTripOnTheCataloguesUnits) {
  RECT px{0, 0, 100, 50}, dlu;
  // With a base of 8 x 16, 100 pixels across are 100 x 4 / 8 = 50 units and 50 pixels down are 50
  // x 8 / 16 = 25.
  xl_px_to_dlu(8, 16, &px, &dlu);
  EXPECT_EQ((std::vector<LONG>{dlu.left, dlu.top, dlu.right, dlu.bottom}), (std::vector<LONG>{0, 0, 50, 25}));
  RECT back;
  xl_dlu_to_px(8, 16, &dlu, &back);
  EXPECT_EQ(back.right, 100);
  EXPECT_EQ(back.bottom, 50);

  const W32FaceInfo* faces = nullptr;
  int n = w32_font_faces(&faces);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(faces[i].face);
    HFONT f = xl_create_font(owner, faces[i].face, 8);
    ASSERT_NE(f, nullptr);
    int16_t bw = 0, bh = 0;
    EXPECT_EQ(xl_text_metrics(owner, f, &bw, &bh), 1);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. From 4 and 8 upward a unit is at least one pixel, without which the round trip below
    // could not give back every value.
    EXPECT_GE(bw, 4);
    EXPECT_GE(bh, 8);
    if (!faces[i].fixedPitch) {
      HDC dc = GetDC(owner);
      HGDIOBJ old = SelectObject(dc, f);
      SIZE s;
      GetTextExtentPoint32A(dc, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52, &s);
      // The old font goes back before the context is released, because a font still selected into
      // a context cannot be deleted properly.
      SelectObject(dc, old);
      ReleaseDC(owner, dc);
      // The 52 letters' width divided by 26 is twice the average; adding 1 before halving rounds
      // it. A width of 364 gives 14, then 15 / 2 = 7.
      EXPECT_EQ(bw, (s.cx / 26 + 1) / 2) << "variable pitch: measured over the 52 letters";
    }
    // The rectangle with negative corners checks that rounding also holds below zero.
    for (RECT r : {RECT{0, 0, 4, 8}, RECT{7, 13, 185, 92}, RECT{-3, -5, 1, 1}}) {
      RECT p, d;
      xl_dlu_to_px(bw, bh, &r, &p);
      xl_px_to_dlu(bw, bh, &p, &d);
      EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}), (std::vector<LONG>{r.left, r.top, r.right, r.bottom}));
    }
    xl_delete_font(&f);
  }
}

TEST_F(Services, UnknownCursorGivesOneAndLeavesTheCursor) {
  HCURSOR before = xl_arrow_cursor();
  before = GetCursor();
  // Starts as a handle that is not null, to show that a failed load clears it. xl_load_cursor
  // returns 1 either way, so a caller has to look at the handle.
  HCURSOR c = reinterpret_cast<HCURSOR>(1);
  EXPECT_EQ(xl_load_cursor(999, &c), 1);
  EXPECT_EQ(c, nullptr);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_NE(w32_message_boxes()[0].text.find("graphics/win32/widgets/cursor: Error "), std::string::npos);
  EXPECT_EQ(xl_set_cursor(c), 0);
  EXPECT_EQ(GetCursor(), before);
  EXPECT_EQ(xl_load_cursor(106, &c), 1);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(xl_set_cursor(c), 1);
  EXPECT_EQ(GetCursor(), c);
  EXPECT_EQ(xl_wait_cursor(), c) << "the previous cursor";
}

TEST_F(Services, CentringOverTheOwnerTheDesktopAndTheScreen) {
  HWND over = popup(owner, 100, 60);
  ASSERT_EQ(xl_center_window(over), 1);
  RECT r = rect_of(over);
  RECT o = rect_of(owner);
  // The owner spans 100 to 500 across, so left is (400 - 100) / 2 + 100 = 250; in the same way top
  // is (300 - 60) / 2 + 100 = 220.
  EXPECT_EQ(r.left, (o.right - o.left - 100) / 2 + o.left);
  EXPECT_EQ(r.top, (o.bottom - o.top - 60) / 2 + o.top);

  // Odd sizes show that the half pixel is dropped by integer division.
  HWND alone = popup(nullptr, 101, 61);
  xl_center_window(alone);
  r = rect_of(alone);
  int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(r.left, (W - 101) / 2);
  EXPECT_EQ(r.top, (H - 61) / 2);

  // Centred on this owner the larger window would start at (200 - 400) / 2 = -100, off the screen,
  // so the screen is used instead.
  MoveWindow(owner, 0, 0, 200, 100, TRUE);
  HWND big = popup(owner, 400, 300);
  xl_center_window(big);
  r = rect_of(big);
  EXPECT_EQ(r.left, (W - 400) / 2) << "larger than its owner near the corner: centred on the screen";
  EXPECT_EQ(r.top, (H - 300) / 2);
}

TEST_F(Services, MenuEntries) {
  HMENU bar = CreateMenu();
  HMENU pop = CreatePopupMenu();
  AppendMenuA(pop, MF_STRING, 10, "&One");
  AppendMenuA(pop, MF_STRING, 11, "&Two");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "&File");
  ASSERT_EQ(xl_set_menu(owner, bar), 1);
  xl_check_menu_command(owner, 10, 1);
  EXPECT_EQ(xl_menu_command_checked(owner, 10), 1);
  // A greyed entry counts as not checked, but its mark is kept: enabling it again brings back the
  // 1 without another check call.
  xl_enable_menu_command(owner, 10, 0);
  EXPECT_EQ(xl_menu_command_checked(owner, 10), 0) << "checked and greyed";
  xl_enable_menu_command(owner, 10, 1);
  EXPECT_EQ(xl_menu_command_checked(owner, 10), 1);
  EXPECT_EQ(xl_rename_menu_command(owner, 11, "&Three"), 1);
  char text[16];
  GetMenuStringA(bar, 11, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Three");
  EXPECT_EQ(xl_delete_menu_item(owner, 11), 1);
  EXPECT_EQ(GetMenuItemCount(pop), 1);
  // A window without a menu is an ordinary case here: the calls return 0 and, as the last line of
  // the test checks, show no message box.
  HWND plain = popup(nullptr, 10, 10);
  EXPECT_EQ(xl_delete_menu_item(plain, 10), 0) << "no menu";
  EXPECT_EQ(xl_rename_menu_position(plain, 0, "x"), 0);
  EXPECT_EQ(xl_destroy_menu(nullptr), 0);
  xl_enable_close(owner, 0);
  EXPECT_NE(GetMenuState(GetSystemMenu(owner, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_TRUE(w32_message_boxes().empty());
}

TEST_F(Services, ReportedFailures) {
  struct Row {
    const char* call;
    int16_t (*run)(HWND);
    const char* box;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Row and get the
  // window as an argument. The failures are simulated, which is why the owner is still there after
  // the DestroyWindow row.
  const Row rows[] = {
      {"SetWindowText", [](HWND h) { return xl_set_window_text(h, "x"); }, "settext: Error 6 from SetWindowText"},
      {"DestroyWindow", [](HWND h) { return xl_destroy_window(h); }, "dialog: Error 6 from DestroyWindow"},
      {"SetMenu", [](HWND h) { return xl_set_menu(h, nullptr); }, "menu: Error 6 from SetMenu"},
      {"GetCursorPos", [](HWND) { POINT p; return xl_get_cursor_pos(&p); }, "cursor: Error 6 from GetCursorPos"},
      {"SetCursorPos", [](HWND) { return xl_set_cursor_pos(1, 1); }, "cursor: Error 6 from SetCursorPos"},
      {"MoveWindow", [](HWND h) { return xl_center_window(h); }, "center: Error 6 from MoveWindow"},
      {"GetParent", [](HWND h) { return static_cast<int16_t>(xl_get_parent(h) != nullptr); }, "parent: Error 6 from GetParent"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.call);
    // The boxes pile up from row to row, so each row checks that exactly one was added and reads
    // the last.
    size_t before = w32_message_boxes().size();
    w32_fail_call(r.call, 1, ERROR_INVALID_HANDLE);
    EXPECT_EQ(r.run(owner), 0);
    ASSERT_EQ(w32_message_boxes().size(), before + 1);
    EXPECT_NE(w32_message_boxes().back().text.find(std::string("graphics/win32/widgets/") + r.box), std::string::npos)
        << w32_message_boxes().back().text;
  }
  // No dialog template has this number; -1 is the value DialogBox itself returns when it fails.
  EXPECT_EQ(xl_dialog_box(owner, 4321, nullptr), -1);
  EXPECT_NE(w32_message_boxes().back().text.find("from DialogBox on line"), std::string::npos);
}

}  // namespace
