// Window surfaces and the layer's own painting: a frame's DC never draws over its children or its
// own frame, painting is clipped to the update region and to a selected region, and the controls,
// frames, captions, menu bars, the screen and an open pop-up menu look as their goldens (looked
// at once when they were made).
#include "layer.h"

using namespace w32test;

namespace {

// Each test creates windows of one registered class, draws through their DCs or lets them paint
// themselves, then reads pixels back as a W32Picture. The pixels are checked against an earlier
// picture, computed colours or a stored golden. Pending paints are settled first, by pumping until
// idle or by UpdateWindow, because a picture shows only what has been drawn so far. A test that
// answers messages itself sets a function through hook(), and the globals carry brushes,
// rectangles and pictures between such callbacks and the test body.
class Painting : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = test_proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one; the added one keeps index 0 from
    // looking like a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = "PaintTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    // Cleared before the base teardown, so that a hook set by one test sees neither the teardown's
    // messages nor the next test.
    hook() = nullptr;
    Layer::TearDown();
  }
  // These windows have no parent, so the menu parameter is a menu bar; child() passes a control id
  // in the same place.
  HWND frame(const char* caption, int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW, HMENU bar = nullptr) {
    return CreateWindowExA(0, "PaintTest", caption, style | WS_VISIBLE, x, y, w, h, nullptr, bar, nullptr, nullptr);
  }
  HWND child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExA(0, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent, id_of(id), nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return c;
  }
};

// Gives the client area in the coordinates of a window picture, whose origin is the window's outer
// corner. For a window at (10, 10) whose client area starts at screen (14, 32), the result starts
// at (4, 22).
RECT client_in_window(HWND w) {
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  return RECT{o.x - wr.left, o.y - wr.top, o.x - wr.left + cr.right, o.y - wr.top + cr.bottom};
}

TEST_F(Painting, AFramesDcDrawsNeitherOnItsChildrenNorOnItsFrame) {
  HWND f = frame("Frame", 10, 10, 160, 120);
  child(f, "Button", "Go", BS_PUSHBUTTON, 20, 20, 60, 24, 1);
  w32_pump_until_idle();
  // Taken after the pump, so that the first painting of the frame and button is not counted as a
  // change below.
  W32Picture before = w32_window_picture(f);
  HDC dc = GetDC(f);
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // In client coordinates the line starts above and left of the client area, enters the button at
  // about (49, 20), leaves it at about (77, 44) and ends beyond the client area, so it tries every
  // forbidden part.
  const POINT across[] = {{-20, -40}, {200, 150}};
  Polyline(dc, across, 2);
  HBRUSH band = CreateSolidBrush(RGB(0, 120, 0));
  // Six rows just below the button, which ends at 44, and reaching past both side borders.
  RECT strip{-50, 70, 400, 76};
  FillRect(dc, &strip, band);
  // The pen must leave the DC before it is deleted; the brush was only passed to FillRect and was
  // never selected.
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteObject(band);
  ReleaseDC(f, dc);
  W32Picture after = w32_window_picture(f);
  RECT client = client_in_window(f);
  // The button's client rectangle (20, 20)-(80, 44) moved by the client origin.
  RECT button{client.left + 20, client.top + 20, client.left + 80, client.top + 44};
  int changed = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      POINT p{x, y};
      bool inClient = PtInRect(&client, p), inButton = PtInRect(&button, p);
      if (!inClient || inButton) {
        ASSERT_EQ(after.at(x, y), before.at(x, y)) << "(" << x << ", " << y << ") is not the frame's to draw on";
      } else if (after.at(x, y) != before.at(x, y)) {
        ++changed;
      }
    }
  // Without this a DC that draws nothing would pass. The strip alone changes six full rows, about
  // 900 pixels in a client area 152 wide.
  EXPECT_GT(changed, 400);
  EXPECT_EQ(golden_mismatch(after, "frame_child_drawn"), "");
}

HBRUSH g_paintBrush = nullptr;
RECT g_rcPaint{};
// Fills far more than the window, so only the clipping of the paint DC decides which pixels
// change. BeginPaint also empties the update region, and the rectangle it reports is kept for the
// test to check.
LRESULT fill_on_paint(HWND h, UINT m, WPARAM, LPARAM, bool* handled) {
  if (m != WM_PAINT) return 0;
  *handled = true;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  g_rcPaint = ps.rcPaint;
  RECT huge{-1000, -1000, 1000, 1000};
  FillRect(dc, &huge, g_paintBrush);
  EndPaint(h, &ps);
  return 0;
}

TEST_F(Painting, PaintingKeepsToTheUpdateRegionAndTheSelectedClip) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  g_paintBrush = red;
  hook() = fill_on_paint;
  // A popup without border or caption: its picture and its client area share the same coordinates.
  HWND f = frame("Clip", 0, 0, 120, 100, WS_POPUP);
  // Paints the whole window red, so that any blue pixel later comes from the second paint.
  UpdateWindow(f);
  g_paintBrush = blue;
  RECT a{10, 10, 30, 20}, b{40, 30, 50, 60};
  InvalidateRect(f, &a, FALSE);
  InvalidateRect(f, &b, FALSE);
  RECT box{};
  // The box encloses both rectangles: left 10 comes from the first and bottom 60 from the second.
  EXPECT_TRUE(GetUpdateRect(f, &box, FALSE));
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 60);
  UpdateWindow(f);
  EXPECT_EQ(g_rcPaint.left, 10);
  EXPECT_EQ(g_rcPaint.top, 10);
  EXPECT_EQ(g_rcPaint.right, 50);
  EXPECT_EQ(g_rcPaint.bottom, 60);
  // The paint has validated the region, so nothing is left to update.
  EXPECT_FALSE(GetUpdateRect(f, &box, FALSE));
  W32Picture p = w32_window_picture(f);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) {
      POINT q{x, y};
      // The region is narrower than rcPaint. The point (35, 25) lies in the bounding box but in
      // neither rectangle, so it must stay red.
      COLORREF want = PtInRect(&a, q) || PtInRect(&b, q) ? RGB(0, 0, 255) : RGB(255, 0, 0);
      ASSERT_EQ(p.at(x, y), want) << x << ", " << y;
    }
  // A region selected into a window DC: only its inside is drawn, and deleting the region
  // afterwards changes nothing.
  HDC dc = GetDC(f);
  HRGN rgn = CreateRectRgn(0, 0, 5, 5);
  // Reaches to 200 on purpose, past the 120 by 100 client area.
  HRGN more = CreateRectRgn(100, 90, 200, 200);
  EXPECT_EQ(CombineRgn(rgn, rgn, more, RGN_OR), COMPLEXREGION);
  // For a region SelectObject returns the region's complexity instead of the previous object,
  // hence the casts.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SelectObject(dc, rgn)), static_cast<uintptr_t>(COMPLEXREGION));
  DeleteObject(rgn);
  DeleteObject(more);
  RECT clipBox{};
  EXPECT_EQ(GetClipBox(dc, &clipBox), COMPLEXREGION);
  EXPECT_EQ(clipBox.right, 120) << "the region is also clipped to the client area";
  RECT huge{-100, -100, 500, 500};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &huge, green);
  ReleaseDC(f, dc);
  p = w32_window_picture(f);
  // Right and bottom edges are exclusive: column 4 is in the 5 by 5 square and column 5 is not.
  EXPECT_EQ(p.at(4, 4), RGB(0, 255, 0));
  EXPECT_EQ(p.at(5, 4), RGB(255, 0, 0));
  EXPECT_EQ(p.at(110, 95), RGB(0, 255, 0));
  EXPECT_EQ(p.at(110, 80), RGB(255, 0, 0));
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(green);
  DestroyWindow(f);
  // Counted after the window is gone, so that objects held for the window or its DC would show up
  // as leaks too.
  EXPECT_EQ(w32_live_objects("gdi"), 0);
}

TEST_F(Painting, ControlsInTheSystemColours) {
  HWND f = frame("Controls", 0, 0, 260, 230);
  child(f, "Button", "&OK", BS_DEFPUSHBUTTON, 8, 8, 70, 24, 1);
  child(f, "Button", "Cancel", BS_PUSHBUTTON, 86, 8, 70, 24, 2);
  HWND check = child(f, "Button", "&Check", BS_AUTOCHECKBOX, 8, 40, 90, 18, 3);
  child(f, "Button", "Grey", BS_AUTOCHECKBOX | WS_DISABLED, 100, 40, 70, 18, 4);
  // WS_GROUP starts the radio group that "Two" then belongs to.
  HWND one = child(f, "Button", "One", BS_AUTORADIOBUTTON | WS_GROUP, 16, 82, 60, 18, 5);
  child(f, "Button", "Two", BS_AUTORADIOBUTTON, 16, 102, 60, 18, 6);
  child(f, "Button", "Group", BS_GROUPBOX, 8, 64, 90, 64, 7);
  child(f, "Static", "A static text that wraps at the edge.", SS_LEFT, 106, 66, 140, 40, 8);
  HWND edit = child(f, "Edit", "Edit me", WS_BORDER | ES_AUTOHSCROLL, 8, 136, 120, 22, 9);
  HWND list = child(f, "ListBox", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 136, 112, 110, 60, 10);
  child(f, "ScrollBar", "", SBS_HORZ, 8, 180, 238, 16, 11);
  for (const char* line : {"First", "Second", "Third", "Fourth"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  SetScrollRange(list, SB_VERT, 0, 3, FALSE);
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(one, BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(edit);
  // Selects the first four characters, "Edit", so the golden includes a highlighted selection in a
  // focused field.
  SendMessageA(edit, EM_SETSEL, 0, 4);
  w32_pump_until_idle();
  EXPECT_EQ(golden_mismatch(w32_window_picture(f), "controls"), "");
}

TEST_F(Painting, TheScreenWithAnActiveFrameAndItsMenuBar) {
  w32_set_metric(SM_CXSCREEN, 320);
  w32_set_metric(SM_CYSCREEN, 240);
  // Spans (150, 90) to (300, 210), so it fits the small screen and is partly covered by the front
  // frame.
  HWND back = frame("Behind", 150, 90, 150, 120, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
  SetScrollRange(back, SB_VERT, 0, 10, FALSE);
  SetScrollPos(back, SB_VERT, 6, FALSE);
  HWND front = frame("Frame 115", 12, 16, 220, 140, WS_OVERLAPPEDWINDOW, LoadMenuA(res, MAKEINTRESOURCEA(115)));
  // By position, so 1 is the second entry of the bar.
  EnableMenuItem(GetMenu(front), 1, MF_BYPOSITION | MF_GRAYED);
  SetActiveWindow(front);
  w32_pump_until_idle();
  EXPECT_EQ(golden_mismatch(w32_screen_picture(), "screen_frames"), "");
}

W32Picture g_popup;
// Runs as a timer callback inside the menu's own message loop. It stops its timer first, so one
// picture is taken, and finds the menu by "#32768", the system's class name for pop-up menus.
void snapshot_popup(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (HWND p = FindWindowA("#32768", nullptr)) g_popup = w32_window_picture(p);
}

TEST_F(Painting, AnOpenPopUpMenu) {
  HWND f = frame("Owner", 0, 0, 200, 150);
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 11, "Inner");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "&Open\tCtrl+O");
  AppendMenuA(m, MF_STRING | MF_CHECKED, 2, "&Checked");
  AppendMenuA(m, MF_STRING | MF_GRAYED, 3, "Greyed");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  AppendMenuA(m, MF_STRING, 4, "Quit");
  // The pointer rests on the second item when the picture is taken, then Esc closes the menu.
  script("@5 move popup 30 30\n@100 key Esc\n");
  // TrackPopupMenu does not return until the menu closes, so the picture must come from a timer
  // set beforehand. Its 50 falls between the script's move at 5 and Esc at 100.
  SetTimer(nullptr, 0, 50, snapshot_popup);
  // With TPM_RETURNCMD the result is the chosen command, and 0 means that Esc chose none.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, 0, f, nullptr), 0);
  ASSERT_GT(g_popup.width, 0) << "the timer fired while the menu was open";
  EXPECT_EQ(golden_mismatch(g_popup, "popup_menu"), "");
  // Destroys the attached submenu as well.
  DestroyMenu(m);
}

}  // namespace
