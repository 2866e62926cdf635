// Every failure fails cleanly: injected failures with a code FormatMessage describes, unknown
// codes, destroyed windows and menus used again, a missing dialog item, a full list box.
// Run under the sanitizer preset as well: none of these may touch freed memory.
#include <cstring>
#include <functional>

#include "layer.h"

using namespace w32test;

namespace {

class Failures : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    register_test_class("FailTest");
  }
  // Makes a visible top-level window of the class registered in SetUp. The result is not checked
  // here, so a case can inject a failure and test for null.
  HWND window(const char* caption = "Fail") {
    return CreateWindowExA(0, "FailTest", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  }
};

// The text of a code as the error box shows it, or "" when there is none.
std::string text_of(DWORD code) {
  char* text = nullptr;
  // The 40 in the low byte of the flags is the line width at which the text is wrapped. With
  // FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives a pointer, hence the cast of
  // &text, and 512 is the least size to allocate. The block must be given back with LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | 40, nullptr, code,
                           LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 512, nullptr);
  std::string s = n ? std::string(text, n) : "";
  // The pointer starts as null, so nothing is freed when no text was allocated. LocalFree returns
  // null when it succeeds.
  if (text) {
    EXPECT_EQ(LocalFree(text), nullptr);
  }
  return s;
}

// The cases run in table order and share the handles made before the table, so moving one can
// break those after it.
TEST_F(Failures, TableOfFailures) {
  struct Case {
    const char* what;
    std::function<bool()> fails;  // the call fails as it should
    DWORD error;                  // and leaves this last error (0: not looked at)
  };
  // The child is made before its parent is destroyed, so a later case can check that it went
  // along.
  HWND stale = window("Stale");
  HWND staleChild = CreateWindowExA(0, "Button", "x", WS_CHILD, 0, 0, 10, 10, stale, id_of(5), nullptr, nullptr);
  DestroyWindow(stale);
  HMENU staleMenu = CreateMenu();
  DestroyMenu(staleMenu);
  // Needs no procedure: the dialog is there for its list box and for the lookup of an id it does
  // not have.
  HWND dialog = CreateDialogParamA(res, MAKEINTRESOURCEA(1100), nullptr, nullptr, 0);
  HWND list = GetDlgItem(dialog, 1101);
  // Filled by the second case and captured by reference. The SetWindowText and SetMenu cases use
  // it, so they must come after that one.
  HWND again = nullptr;
  const std::vector<Case> cases = {
      {"injected CreateWindowEx failure",
       [&] {
         // The arguments are the call's name, which call from now is to fail, and the error it
         // leaves. 1 means the very next call.
         w32_fail_call("CreateWindowEx", 1, ERROR_NOT_ENOUGH_MEMORY);
         return window() == nullptr;
       },
       ERROR_NOT_ENOUGH_MEMORY},
      {"the next CreateWindowEx succeeds", [&] { return (again = window("Again")) != nullptr; }, 0},
      {"the third SetWindowText from now",
       [&] {
         // With a count of 3, the texts "1" and "2" go through, "3" fails and "4" goes through
         // again: an injected failure strikes once.
         w32_fail_call("SetWindowText", 3, ERROR_INVALID_PARAMETER);
         return SetWindowTextA(again, "1") && SetWindowTextA(again, "2") && !SetWindowTextA(again, "3") &&
                SetWindowTextA(again, "4");
       },
       0},
      {"unknown code has no text",
       [&] { return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7654321, 0, nullptr, 0, nullptr) == 0; },
       ERROR_MR_MID_NOT_FOUND},
      {"destroyed window: text", [&] { return !SetWindowTextA(stale, "x"); }, ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: its child went too", [&] { return !IsWindow(staleChild); }, 0},
      {"destroyed window: send", [&] { return SendMessageA(stale, WM_USER, 1, 2) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: post", [&] { return !PostMessageA(stale, WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: destroy again", [&] { return !DestroyWindow(stale); }, ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: rectangle", [&] {
         // The rectangle is filled with known values first, so an unchanged left of 1 shows that
         // the failed call did not write that field.
         RECT r{1, 2, 3, 4};
         return !GetWindowRect(stale, &r) && r.left == 1;
       },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: text read back empty",
       [&] {
         // Unlike the rectangle, a text buffer is changed on failure: it becomes the empty string,
         // so a caller who ignores the result does not read old contents.
         char b[8] = "junk";
         return GetWindowTextA(stale, b, sizeof b) == 0 && b[0] == '\0';
       },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed window: conversion leaves the point",
       [&] {
         POINT p{5, 6};
         return !ScreenToClient(stale, &p) && p.x == 5 && p.y == 6;
       },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed menu: append", [&] { return !AppendMenuA(staleMenu, MF_STRING, 1, "x"); }, ERROR_INVALID_MENU_HANDLE},
      {"destroyed menu: state", [&] { return GetMenuState(staleMenu, 1, MF_BYCOMMAND) == static_cast<UINT>(-1); },
       ERROR_INVALID_MENU_HANDLE},
      {"destroyed menu: as a bar", [&] { return !SetMenu(again, staleMenu); },
       ERROR_INVALID_MENU_HANDLE},
      {"DestroyMenu twice",
       [&] {
         HMENU m = CreatePopupMenu();
         return DestroyMenu(m) && !DestroyMenu(m);
       },
       ERROR_INVALID_MENU_HANDLE},
      {"a window destroyed after its bar menu",
       [&] {
         // Destroying a window also destroys its menu bar. Here the bar is already gone, and
         // DestroyWindow must still succeed.
         HMENU bar = LoadMenuA(res, MAKEINTRESOURCEA(115));
         HWND w = CreateWindowExA(0, "FailTest", "Barred", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, bar, nullptr, nullptr);
         return DestroyMenu(bar) && DestroyWindow(w) && !IsMenu(bar);
       },
       0},
      {"IsDlgButtonChecked of a missing id", [&] { return IsDlgButtonChecked(dialog, 4242) == BST_UNCHECKED; },
       ERROR_CONTROL_ID_NOT_FOUND},
      {"forced LB_ERRSPACE",
       [&] {
         // The failure is counted by message name, so the second add fails. "three" then gets
         // index 1, since the failed add took no place, and the count is 2. The later successful
         // sends must leave the last error as it was, because the loop reads it after them.
         w32_fail_call("LB_ADDSTRING", 2, ERROR_NOT_ENOUGH_MEMORY);
         return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")) == 0 &&
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two")) == LB_ERRSPACE &&
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("three")) == 1 &&
                SendMessageA(list, LB_GETCOUNT, 0, 0) == 2;
       },
       ERROR_NOT_ENOUGH_MEMORY},
      {"injected DialogBox failure",
       [&] {
         w32_fail_call("DialogBox", 1, ERROR_RESOURCE_NAME_NOT_FOUND);
         return DialogBoxParamA(res, MAKEINTRESOURCEA(118), nullptr, nullptr, 0) == -1;
       },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"stale handles are never reused",
       [&] {
         // A new window must get a handle different from the destroyed one's, otherwise a kept
         // stale handle would suddenly name the new window.
         HWND fresh = window("Fresh");
         return fresh && fresh != stale && w32_handle_value(fresh) != w32_handle_value(stale);
       },
       0},
      {"a foreign handle", [&] { return !IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678))); }, 0},
      {"a menu handle used as a window", [&] { return !IsWindow(reinterpret_cast<HWND>(CreateMenu())); }, 0},
      {"LocalFree of a foreign block",
       [&] {
         // On failure LocalFree returns the pointer it was given; null would mean the block was
         // freed.
         static char block[4];
         return LocalFree(block) == block;
       },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Cleared so that an error left by an earlier case cannot satisfy this one.
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.what;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      // The code is read before text_of runs, since FormatMessageA may itself change the last
      // error.
      EXPECT_FALSE(text_of(GetLastError()).empty()) << c.what << ": no text for the code";
    }
  }
  EXPECT_EQ(w32_call_count("CreateWindowEx") > 0, true);
}

// The drawing calls fail with the values their callers test for, and no case leaves a drawing
// object or a DC behind.
TEST_F(Failures, DrawingFailures) {
  struct Case {
    const char* what;
    std::function<bool()> fails;
    DWORD error;
  };
  // Two windows are needed for the case that releases one window's DC through the other.
  HWND a = window("A"), b = window("B");
  // One memory DC serves nearly all cases. Each must put back what it selects and keep the drawing
  // mode, because later cases compare with R2_COPYPEN, the mode of a new DC.
  HDC mem = CreateCompatibleDC(nullptr);
  const std::vector<Case> cases = {
      {"injected CreateBitmap failure: null",
       [&] {
         w32_fail_call("CreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
         return CreateBitmap(8, 8, 1, 1, nullptr) == nullptr;
       },
       ERROR_NOT_ENOUGH_MEMORY},
      {"injected SelectObject failure: null, the pen stays out",
       [&] {
         HPEN pen = CreatePen(PS_SOLID, 1, 0);
         w32_fail_call("SelectObject", 1, ERROR_INVALID_PARAMETER);
         bool failed = SelectObject(mem, pen) == nullptr;
         // The clean-up calls that follow may change the last error, so it is saved here and put
         // back for the loop to check. Other cases below do the same.
         DWORD e = GetLastError();
         bool deleted = DeleteObject(pen);  // never selected, so deletable
         SetLastError(e);
         return failed && deleted;
       },
       ERROR_INVALID_PARAMETER},
      {"injected BitBlt failure: FALSE",
       [&] {
         w32_fail_call("BitBlt", 1, ERROR_INVALID_HANDLE);
         return !BitBlt(mem, 0, 0, 1, 1, mem, 0, 0, SRCCOPY);
       },
       ERROR_INVALID_HANDLE},
      {"injected SetROP2 failure: 0, the mode unchanged",
       [&] {
         w32_fail_call("SetROP2", 1, ERROR_INVALID_PARAMETER);
         // Asks for a mode other than the current one, so reading back R2_COPYPEN proves that
         // nothing was set.
         return SetROP2(mem, R2_XORPEN) == 0 && GetROP2(mem) == R2_COPYPEN;
       },
       ERROR_INVALID_PARAMETER},
      {"SetROP2 of a mode outside 1..16",
       [&] { return SetROP2(mem, 0) == 0 && SetROP2(mem, 17) == 0 && GetROP2(mem) == R2_COPYPEN; },
       ERROR_INVALID_PARAMETER},
      {"injected SetTextColor and SetBkColor failures: CLR_INVALID",
       [&] {
         w32_fail_call("SetTextColor", 1, ERROR_INVALID_HANDLE);
         w32_fail_call("SetBkColor", 1, ERROR_INVALID_HANDLE);
         // Both failures wait at once, each for the next call of its own name. The failure value
         // is CLR_INVALID because 0 is a valid colour, black.
         return SetTextColor(mem, 0) == CLR_INVALID && SetBkColor(mem, 0) == CLR_INVALID;
       },
       ERROR_INVALID_HANDLE},
      {"a stock object survives DeleteObject",
       [&] {
         HGDIOBJ pen = GetStockObject(BLACK_PEN);
         // A new DC holds the black pen, so the white one is selected first; otherwise the black
         // pen would be in use while it is deleted. old is put back at the end.
         HGDIOBJ old = SelectObject(mem, GetStockObject(WHITE_PEN));
         bool ok = DeleteObject(pen) && GetStockObject(BLACK_PEN) == pen && SelectObject(mem, pen) != nullptr;
         SelectObject(mem, old);
         return ok;
       },
       0},
      {"DeleteObject of a handle that names nothing: FALSE",
       [&] { return !DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x12345))); }, ERROR_INVALID_HANDLE},
      {"DeleteObject twice: FALSE the second time",
       [&] {
         HBRUSH br = CreateSolidBrush(0);
         return DeleteObject(br) && !DeleteObject(br);
       },
       ERROR_INVALID_HANDLE},
      {"an object selected into a DC is not deleted",
       [&] {
         HPEN pen = CreatePen(PS_SOLID, 1, 0);
         HGDIOBJ old = SelectObject(mem, pen);
         // The deletion must be refused while the pen is in the DC and succeed once the old pen is
         // back.
         bool refused = !DeleteObject(pen);
         DWORD e = GetLastError();
         SelectObject(mem, old);
         bool deleted = DeleteObject(pen);
         SetLastError(e);
         return refused && deleted;
       },
       ERROR_BUSY},
      {"a bitmap goes into one memory DC at a time, never into a window DC",
       [&] {
         // A bitmap of one bit per pixel suits a memory DC of any colour depth, so its format is
         // not the reason for the refusals below.
         HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
         HDC other = CreateCompatibleDC(nullptr);
         HDC wdc = GetDC(a);
         HGDIOBJ old = SelectObject(mem, bmp);
         bool second = SelectObject(other, bmp) == nullptr;
         bool window = SelectObject(wdc, bmp) == nullptr;
         DWORD e = GetLastError();
         // The bitmap has to leave the DC before DeleteObject on the next line can succeed.
         SelectObject(mem, old);
         bool ok = second && window && DeleteDC(other) && ReleaseDC(a, wdc) == 1 && DeleteObject(bmp);
         SetLastError(e);
         return ok;
       },
       ERROR_INVALID_PARAMETER},
      {"ReleaseDC of another window's DC gives 0; of its own 1",
       [&] {
         HDC dc = GetDC(a);
         // The refused release must leave the DC valid, since the right window releases it next.
         bool foreign = ReleaseDC(b, dc) == 0;
         DWORD e = GetLastError();
         bool own = ReleaseDC(a, dc) == 1;
         SetLastError(e);
         return foreign && own;
       },
       ERROR_INVALID_HANDLE},
      {"ReleaseDC of a memory DC, DeleteDC of a window DC",
       [&] {
         HDC dc = GetDC(a);
         // Each DC is given to the wrong call: one from CreateCompatibleDC belongs to DeleteDC,
         // one from GetDC to ReleaseDC.
         bool ok = ReleaseDC(nullptr, mem) == 0 && !DeleteDC(dc);
         DWORD e = GetLastError();
         // The release stands before the && so that it runs even when an earlier check has failed.
         ok = ReleaseDC(a, dc) == 1 && ok;
         SetLastError(e);
         return ok;
       },
       ERROR_INVALID_HANDLE},
      {"a DC used after DeleteDC",
       [&] {
         HDC dc = CreateCompatibleDC(nullptr);
         // Each call reports the dead DC with its own failure value: 0, FALSE and CLR_INVALID.
         return DeleteDC(dc) && SetROP2(dc, R2_NOT) == 0 && !Rectangle(dc, 0, 0, 2, 2) && SetBkColor(dc, 0) == CLR_INVALID;
       },
       ERROR_INVALID_HANDLE},
      {"drawing on the DC of a window that was destroyed",
       [&] {
         HWND gone = window("Gone");
         HDC dc = GetDC(gone);
         // The window goes while its DC is still held, and the error expected from the drawing
         // call names the window, not the DC. The DC is released afterwards, so the loop's count
         // comes out even.
         DestroyWindow(gone);
         const POINT p[2] = {{0, 0}, {5, 5}};
         bool failed = !Polyline(dc, p, 2);
         DWORD e = GetLastError();
         ReleaseDC(gone, dc);
         SetLastError(e);
         return failed;
       },
       ERROR_INVALID_WINDOW_HANDLE},
      {"bitmaps of no size", [&] { return CreateBitmap(0, 8, 1, 1, nullptr) == nullptr && CreateCompatibleBitmap(mem, 8, -1) == nullptr; },
       ERROR_INVALID_PARAMETER},
      {"PatBlt with a raster operation that needs a source", [&] { return !PatBlt(mem, 0, 0, 1, 1, SRCCOPY); },
       ERROR_INVALID_PARAMETER},
      {"pens of a dash style are refused", [&] { return CreatePen(1 /* dashes */, 1, 0) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"a palette through SelectObject", [&] {
         // Palettes are selected with SelectPalette; SelectObject refuses even a valid one.
         HPALETTE pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
         return SelectObject(mem, pal) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
  };
  // Counted after the windows and mem exist, so mem is part of the base value and each case has to
  // come back to these numbers.
  int gdi = w32_live_objects("gdi"), dcs = w32_live_objects("dc");
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.what;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      EXPECT_FALSE(text_of(GetLastError()).empty()) << c.what << ": no text for the code";
    }
    // Checked inside the loop, so the message names the case after which the count was wrong.
    EXPECT_EQ(w32_live_objects("gdi"), gdi) << c.what << ": an object was left";
    EXPECT_EQ(w32_live_objects("dc"), dcs) << c.what << ": a DC was left";
  }
  DeleteDC(mem);
  EXPECT_EQ(w32_live_objects("dc"), 0);
}

TEST_F(Failures, TextsAreWrappedAtTheWidth) {
  std::string text = text_of(ERROR_INVALID_WINDOW_HANDLE);
  ASSERT_FALSE(text.empty());
  size_t start = 0, lines = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A missing line end has to stop the test here, since end is used as a position below.
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    // The length leaves out the CR LF, and start then skips those two characters.
    EXPECT_LE(end - start, 40u) << text.substr(start, end - start);
    start = end + 2;
    ++lines;
  }
  // With a single line the width check could pass without any wrapping, so the text must be long
  // enough to break.
  EXPECT_GT(lines, 1u);
  char small[8];
  // Without the allocate flag the text must fit the caller's buffer. Eight bytes are too few, so
  // the result is 0.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_WINDOW_HANDLE, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Windows destroyed from inside their own procedures, while a send to them runs.
LRESULT destroying_hook(HWND h, UINT m, WPARAM, LPARAM, bool* handled) {
  if (m == WM_USER) {
    *handled = true;
    // The window is destroyed while its procedure is still running, so h names nothing from here
    // on, yet the procedure goes on to its return.
    DestroyWindow(h);
    SetWindowTextA(h, "gone");  // fails: the window is destroyed
    // A send to a destroyed window gives 0, so 7 shows that the procedure's own result reached the
    // sender.
    return 7;
  }
  return 0;
}

TEST_F(Failures, DestroyedInsideItsOwnProcedure) {
  hook() = destroying_hook;
  HWND w = window("Self");
  HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, w, id_of(1), nullptr, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 7);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(button));
  // Posted to a window that is gone by the time it is dispatched.
  HWND other = window("Other");
  // The first message destroys the window in destroying_hook, which leaves the second one
  // addressed to a window that no longer exists.
  PostMessageA(other, WM_USER, 0, 0);
  PostMessageA(other, WM_USER, 0, 0);
  w32_pump_until_idle();
  EXPECT_FALSE(IsWindow(other));
  hook() = nullptr;
  EXPECT_EQ(w32_live_objects("window"), 0);
}

// Icons only from .ico files: a one-icon file, an empty one, and something else.
TEST_F(Failures, IconFiles) {
  // Binary mode keeps the bytes as given, including any 0x0A among them.
  auto write = [](const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  // Writes the low n bytes of v, lowest first: le(40, 4) gives 28 00 00 00 and le(1, 2) gives 01
  // 00.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // 2 x 2, 24 bits: colour rows (padded to 4 bytes) then mask rows, both bottom-up.
  std::string image = le(40, 4) + le(2, 4) + le(4, 4) + le(1, 2) + le(24, 2) + std::string(24, '\0');
  // Pixels are stored as blue, green, red, so 00 00 FF is red. Two pixels take 6 bytes and the row
  // is padded to 8. The explicit length is needed because the literal contains zero bytes.
  image += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);  // bottom row: red, green
  image += std::string("\xff\x00\x00\x00\x00\x00\x00\x00", 8);  // top row: blue, black
  // One bit per pixel, highest bit leftmost, each row padded to 4 bytes. 0x40 is 0100 0000, the
  // second pixel of the row stored first, which is the bottom one.
  image += le(0x40, 4) + le(0, 4);                             // mask: bottom-right transparent
  // A 6-byte header (0, type 1, one icon) comes before a 16-byte entry with size, planes, bits,
  // data length and data offset. The image therefore starts at 6 + 16 = 22.
  std::string icon = le(0, 2) + le(1, 2) + le(1, 2) + std::string("\x02\x02\x00\x00", 4) + le(1, 2) + le(24, 2) +
                     le(static_cast<uint32_t>(image.size()), 4) + le(22, 4) + image;
  std::string dir = ::testing::TempDir();
  write(dir + "/one.ico", icon);
  // A valid header whose icon count is 0.
  write(dir + "/none.ico", le(0, 2) + le(1, 2) + le(0, 2));
  write(dir + "/text.ico", "not an icon at all");
  HICON h = ExtractIconA(nullptr, (dir + "/one.ico").c_str(), 0);
  W32IconInfo info{};
  ASSERT_TRUE(w32_icon_info(h, &info));
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, 2);
  // Index -1 asks for the number of icons, so this 1 is a count. In the checks for the text file
  // and the missing file the same value means that the file is no icon file, while null means an
  // icon file with nothing in it.
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/one.ico").c_str(), static_cast<UINT>(-1)), reinterpret_cast<HICON>(1));
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/none.ico").c_str(), 0), nullptr);
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/text.ico").c_str(), 0), reinterpret_cast<HICON>(1));
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/missing.ico").c_str(), 0), reinterpret_cast<HICON>(1));
  // Drawn: opaque pixels set, the transparent one leaves the surface; a cursor's inverting
  // pixels invert.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because dc still holds its first, monochrome bitmap and would give a
  // monochrome one.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  // On a white ground an untouched pixel can be told from the icon's black one.
  PatBlt(dc, 0, 0, 40, 40, WHITENESS);
  ASSERT_TRUE(DrawIcon(dc, 1, 1, h));
  W32Picture p = w32_bitmap_picture(bmp);
  // The icon is drawn at (1, 1), so this is its top-left pixel, taken from the row stored second.
  EXPECT_EQ(p.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(p.at(2, 1), RGB(0, 0, 0));
  EXPECT_EQ(p.at(1, 2), RGB(255, 0, 0));
  // Green is stored for this pixel, but its mask bit is set, so the white ground must remain.
  EXPECT_EQ(p.at(2, 2), RGB(255, 255, 255)) << "transparent";
  HCURSOR cross = LoadCursorA(res, MAKEINTRESOURCEA(114));
  PatBlt(dc, 0, 0, 40, 40, BLACKNESS);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, cross));
  ASSERT_TRUE(DrawIcon(dc, 0, 0, cross));
  p = w32_bitmap_picture(bmp);
  // Two draws bring black back and the single draw below gives white. Together they show that the
  // pixel inverts; one simply painted white would be white both times.
  EXPECT_EQ(p.at(15, 15), RGB(0, 0, 0)) << "inverted twice";
  PatBlt(dc, 0, 0, 40, 40, BLACKNESS);
  DrawIcon(dc, 0, 0, cross);
  p = w32_bitmap_picture(bmp);
  EXPECT_EQ(p.at(15, 15), RGB(255, 255, 255)) << "the hotspot of the cross inverts";
  EXPECT_FALSE(DrawIcon(dc, 0, 0, nullptr));
  // The first bitmap goes back into the DC before bmp is deleted, since a selected object is
  // refused.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  EXPECT_TRUE(DestroyIcon(h));
  EXPECT_FALSE(DestroyIcon(h));
  // A truncated icon is refused, not read past its end.
  write(dir + "/cut.ico", icon.substr(0, icon.size() - 6));
  // The image is 40 + 16 + 8 = 64 bytes long and the entry still says so, but only 58 of them
  // follow the offset after the cut. The answer is the same 1 as for a file that is no icon.
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/cut.ico").c_str(), 0), reinterpret_cast<HICON>(1));
}

}  // namespace
