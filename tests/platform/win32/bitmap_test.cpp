// Device-independent bitmaps (palette indices, row padding, both row orders, 1 to 24 bits),
// the display modes GetDeviceCaps reports, and palettes on a palette display: colours matched to
// the selected palette, the foreground realisation that tells the other windows, animation of
// reserved entries only.
#include <cstring>

#include "layer.h"

using namespace w32test;

namespace {

class Bitmaps : public Layer {};

// A BITMAPINFO with room for 256 colour-table entries.
struct Info {
  BITMAPINFOHEADER h{};
  BYTE table[256 * 4] = {};
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

HPALETTE four_colours() {
  struct {
    WORD version, count;
    PALETTEENTRY e[4];
  } lp{0x300, 4, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, PC_RESERVED}, {10, 20, 30, 0}}};
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

TEST_F(Bitmaps, DibsOfEachDepthAndRowOrder) {
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), dark = RGB(10, 20, 30);
  struct Case {
    const char* what;
    WORD bits;
    LONG height;  // 2 (bottom-up) or -2 (top-down)
    UINT usage;
    std::vector<BYTE> table;
    std::vector<BYTE> data;               // two rows, each padded to 4 bytes
    std::vector<COLORREF> top, bottom;  // the 3 pixels of each row as drawn
  };
  const std::vector<Case> cases = {
      {"8 bits, palette indices, bottom-up: pixel values pick the table's palette indices", 8, 2, DIB_PAL_COLORS,
       {3, 0, 0, 0, 2, 0, 1, 0},  // values 0..3 -> palette entries 3, 0, 2, 1
       {0, 1, 2, 0xEE, 3, 2, 1, 0xEE},
       {green, blue, red},
       {dark, red, blue}},
      {"24 bits, top-down, three padding bytes a row", 24, -2, DIB_RGB_COLORS, {},
       {0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE, 30, 20, 10, 255, 255, 255, 0, 0, 0, 0xEE, 0xEE, 0xEE},
       {red, green, blue},
       {dark, RGB(255, 255, 255), RGB(0, 0, 0)}},
      {"4 bits, colour table, bottom-up", 4, 2, DIB_RGB_COLORS,
       {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0},  // blue, green, red
       {0x01, 0x20, 0xEE, 0xEE, 0x22, 0x10, 0xEE, 0xEE},
       {red, red, green},
       {blue, green, red}},
      {"1 bit, colour table, top-down", 1, -2, DIB_RGB_COLORS,
       {0, 0, 0, 0, 255, 255, 255, 0},
       {0xA0, 0xEE, 0xEE, 0xEE, 0x40, 0xEE, 0xEE, 0xEE},
       {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)},
       {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)}},
  };
  HPALETTE pal = four_colours();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HPALETTE oldPal = SelectPalette(dc, pal, FALSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Info info;
    info.h = BITMAPINFOHEADER{40, 3, c.height, 1, c.bits, BI_RGB, 0, 0, 0, 0, 0};
    if (!c.table.empty()) {
      std::memcpy(info.table, c.table.data(), c.table.size());
      info.h.biClrUsed = static_cast<DWORD>(c.usage == DIB_PAL_COLORS ? c.table.size() / 2 : c.table.size() / 4);
    }
    HBITMAP b = CreateCompatibleBitmap(screen, 3, 2);
    ASSERT_EQ(SetDIBits(dc, b, 0, 2, c.data.data(), info.get(), c.usage), 2);
    W32Picture p = w32_bitmap_picture(b);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(p.at(x, 0), c.top[static_cast<size_t>(x)]) << "top row, x " << x;
      EXPECT_EQ(p.at(x, 1), c.bottom[static_cast<size_t>(x)]) << "bottom row, x " << x;
    }
    DeleteObject(b);
  }
  // One line from line 1 of a bottom-up DIB: only the top row changes.
  Info info;
  info.h = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP b = CreateCompatibleBitmap(screen, 3, 2);
  const BYTE line[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255};
  EXPECT_EQ(SetDIBits(dc, b, 1, 1, line, info.get(), DIB_RGB_COLORS), 1);
  W32Picture p = w32_bitmap_picture(b);
  EXPECT_EQ(p.at(2, 0), red);
  EXPECT_EQ(p.at(2, 1), RGB(0, 0, 0));
  DeleteObject(b);
  // CreateDIBitmap on a memory DC holding its first (monochrome) bitmap makes a monochrome one.
  const BYTE rows[24] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255};
  HBITMAP mono = CreateDIBitmap(dc, &info.h, CBM_INIT, rows, info.get(), DIB_RGB_COLORS);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  p = w32_bitmap_picture(mono);
  EXPECT_EQ(p.at(0, 1), RGB(0, 0, 0)) << "red is dark: black";
  EXPECT_EQ(p.at(0, 0), RGB(255, 255, 255)) << "white stays white";
  DeleteObject(mono);
  SelectPalette(dc, oldPal, FALSE);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(pal);
  EXPECT_EQ(w32_live_objects("gdi"), 0);
}

TEST_F(Bitmaps, DeviceCapsFollowTheDisplayMode) {
  struct Case {
    int bits, bitsPixel, rasterCaps, sizePalette, numColors;
  };
  const Case cases[] = {{24, 24, 0, 0, -1}, {8, 8, RC_PALETTE, 256, 20}, {4, 4, RC_PALETTE, 16, 16}, {32, 32, 0, 0, -1}};
  HDC dc = GetDC(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ASSERT_TRUE(w32_set_display_bits(c.bits));
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bitsPixel);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, c.rasterCaps);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numColors);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  }
  EXPECT_FALSE(w32_set_display_bits(7));
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  ReleaseDC(nullptr, dc);
  w32_reset();
  HDC again = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(again, BITSPIXEL), 24) << "a reset brings the true-colour display back";
  ReleaseDC(nullptr, again);
}

TEST_F(Bitmaps, PalettesOnEachDisplay) {
  register_test_class("PalTest");
  HWND a = CreateWindowExA(0, "PalTest", "A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "PalTest", "B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(a);
  HPALETTE pal = four_colours();
  auto changed_to_b = [&] {
    int n = 0;
    for (const W32LoggedMessage& m : w32_message_log())
      if (m.hwnd == b && m.msg == WM_PALETTECHANGED && m.wParam == reinterpret_cast<WPARAM>(a)) ++n;
    return n;
  };
  // True colour: colours as they are, palette indices through the selected palette; realising
  // maps nothing and tells nobody.
  w32_log_messages(true);
  HDC dc = GetDC(a);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(SetPixel(dc, 1, 1, PALETTERGB(250, 10, 10)), RGB(250, 10, 10));
  EXPECT_EQ(SetPixel(dc, 2, 1, PALETTEINDEX(3)), RGB(10, 20, 30));
  EXPECT_EQ(SetPixel(dc, 3, 1, PALETTEINDEX(9)), RGB(0, 0, 0)) << "past the last entry";
  EXPECT_EQ(changed_to_b(), 0);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(a, dc);
  // A palette display: colours become the nearest entry; the first foreground realisation maps
  // the entries and sends WM_PALETTECHANGED to the other top-level window, once.
  ASSERT_TRUE(w32_set_display_bits(8));
  dc = GetDC(a);
  old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(SetPixel(dc, 1, 1, PALETTERGB(250, 10, 10)), RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(dc, 2, 1, RGB(12, 18, 40)), RGB(10, 20, 30));
  EXPECT_EQ(RealizePalette(dc), 4u);
  EXPECT_EQ(changed_to_b(), 1);
  EXPECT_EQ(RealizePalette(dc), 0u) << "already the foreground palette";
  EXPECT_EQ(changed_to_b(), 1);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(a, dc);
  // Selected for the background, or by a window that is not active: nothing is sent.
  HPALETTE other = four_colours();
  dc = GetDC(a);
  old = SelectPalette(dc, other, TRUE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(a, dc);
  dc = GetDC(b);
  old = SelectPalette(dc, other, FALSE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(b, dc);
  EXPECT_EQ(changed_to_b(), 1);
  // Animation changes only the reserved entry; the nearest entry is found by distance.
  PALETTEENTRY now[4] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}};
  EXPECT_TRUE(AnimatePalette(pal, 0, 4, now));
  PALETTEENTRY got[4] = {};
  EXPECT_EQ(GetPaletteEntries(pal, 0, 4, got), 4u);
  EXPECT_EQ(got[0].peRed, 255);
  EXPECT_EQ(got[2].peRed, 3);
  EXPECT_EQ(got[2].peFlags, PC_RESERVED);
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 4u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(5, 230, 20)), 1u);
  WORD entries = 0;
  EXPECT_EQ(GetObjectA(pal, sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 4);
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_TRUE(DeleteObject(pal));
  EXPECT_EQ(w32_live_objects("palette"), 0);
}

}  // namespace
