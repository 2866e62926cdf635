// The rasteriser against golden pictures: one table of primitive cases, each drawn into a
// 64 x 64 bitmap (the goldens were looked at once, pixel by pixel, when they were made), with no
// drawing object or DC left behind by any case; and the property that a figure drawn twice with
// an exclusive-or or inverting raster operation leaves the surface as it was.
#include <functional>
#include <random>

#include "layer.h"

using namespace w32test;

namespace {

class Gdi : public Layer {};

// A memory DC holding a fresh bitmap, white, and everything given back at the end.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, bool mono) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Eight-pixel vertical bands of four colours.
void stripes(HDC dc, int w = 64, int h = 64) {
  const COLORREF colours[4] = {RGB(255, 255, 255), RGB(40, 120, 200), RGB(230, 200, 40), RGB(90, 20, 60)};
  for (int x = 0, k = 0; x < w; x += 8, ++k) fill(dc, RECT{x, 0, x + 8, h}, colours[k % 4]);
}

// Selects a new pen and brush and gives them back.
struct Tools {
  HDC dc;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  Tools(HDC d, HPEN p, HBRUSH b) : dc(d), pen(p), brush(b) {
    if (p) oldPen = SelectObject(dc, p);
    if (b) oldBrush = SelectObject(dc, b);
  }
  ~Tools() {
    if (oldPen) SelectObject(dc, oldPen);
    if (oldBrush) SelectObject(dc, oldBrush);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
  }
};

HPEN wide(UINT cap, UINT join, COLORREF c) {
  LOGBRUSH lb{BS_SOLID, c, 0};
  return ExtCreatePen(PS_GEOMETRIC | cap | join, 5, &lb, 0, nullptr);
}

void wide_case(HDC dc, UINT cap, UINT join) {
  // Exclusive-or on white: a pixel drawn twice would show white again.
  Tools t(dc, wide(cap, join, RGB(0, 200, 255)), nullptr);
  SetROP2(dc, R2_XORPEN);
  const POINT v[] = {{8, 48}, {20, 12}, {32, 48}, {56, 28}};
  Polyline(dc, v, 4);
  const POINT flat[] = {{10, 58}, {54, 58}};
  Polyline(dc, flat, 2);
  const POINT sharp[] = {{40, 6}, {58, 10}, {40, 14}};
  Polyline(dc, sharp, 3);
}

// A box and an ellipse that overlap, both filled and outlined through the raster operation.
void overlapping_figures(HDC dc, int mode) {
  stripes(dc);
  Tools t(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 255)), CreateSolidBrush(RGB(255, 0, 0)));
  SetROP2(dc, mode);
  Rectangle(dc, 6, 6, 40, 40);
  Ellipse(dc, 24, 24, 60, 58);
}

// A mask of the triangle's inside holding the pattern's bits, as the transparent tile fill
// builds it.
HBITMAP triangle_mask(HDC like) {
  HBITMAP mask = CreateBitmap(64, 64, 1, 1, nullptr);
  HDC m = CreateCompatibleDC(like);
  HGDIOBJ old = SelectObject(m, mask);
  PatBlt(m, 0, 0, 64, 64, BLACKNESS);
  const POINT tri[] = {{4, 60}, {32, 4}, {60, 60}};
  {
    HGDIOBJ op = SelectObject(m, GetStockObject(NULL_PEN));
    HGDIOBJ ob = SelectObject(m, GetStockObject(WHITE_BRUSH));
    Polygon(m, tri, 3);
    // Rows of 8 pixels padded to 16 bits, the leftmost pixel in the high bit of the first byte.
    const BYTE rows[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
    HBITMAP pbits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(pbits);
    DeleteObject(pbits);
    SelectObject(m, pattern);
    Polygon(m, tri, 3);
    SelectObject(m, ob);
    SelectObject(m, op);
    DeleteObject(pattern);
  }
  SelectObject(m, old);
  DeleteDC(m);
  return mask;
}

struct Case {
  const char* name;
  bool mono;
  std::function<void(HDC)> draw;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"lines", false,
       [](HDC dc) {
         MoveToEx(dc, 4, 4, nullptr);
         LineTo(dc, 60, 4);  // the end point stays white
         MoveToEx(dc, 4, 8, nullptr);
         LineTo(dc, 60, 20);
         MoveToEx(dc, 4, 24, nullptr);
         LineTo(dc, 14, 60);
         MoveToEx(dc, 60, 60, nullptr);
         LineTo(dc, 60, 60);  // zero length: nothing
         Tools t(dc, CreatePen(PS_SOLID, 1, RGB(200, 0, 0)), nullptr);
         const POINT zig[] = {{20, 30}, {30, 30}, {30, 30}, {40, 40}, {50, 30}};
         Polyline(dc, zig, 5);
         const POINT box[] = {{20, 44}, {44, 44}, {44, 58}, {20, 58}, {20, 44}};
         Polyline(dc, box, 5);
       }},
      {"polyline_xor_closing", false,
       [](HDC dc) {
         fill(dc, RECT{0, 0, 64, 64}, RGB(20, 40, 100));
         Tools t(dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 255)), nullptr);
         SetROP2(dc, R2_XORPEN);
         // Closed: each vertex, the first included, is drawn once and so stays visible.
         const POINT star[] = {{32, 4}, {58, 24}, {48, 56}, {16, 56}, {6, 24}, {32, 4}};
         Polyline(dc, star, 6);
         // Back along itself: the way back takes the way out away, but for the start and the turning
         // point, which each segment draws once.
         const POINT back[] = {{14, 34}, {50, 34}, {14, 34}};
         Polyline(dc, back, 3);
       }},
      {"xor_pen", false, [](HDC dc) { overlapping_figures(dc, R2_XORPEN); }},
      {"notxor_pen", false, [](HDC dc) { overlapping_figures(dc, R2_NOTXORPEN); }},
      {"r2_not", false,
       [](HDC dc) {
         stripes(dc);
         Tools t(dc, CreatePen(PS_SOLID, 3, RGB(0, 255, 0)), nullptr);  // the pen's colour plays no part
         SetROP2(dc, R2_NOT);
         const POINT zig[] = {{4, 8}, {20, 24}, {36, 8}, {52, 24}};
         Polyline(dc, zig, 4);
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 8, 34, 56, 58);
       }},
      {"polygon_null_pen", false,
       [](HDC dc) {
         Tools t(dc, nullptr, CreateSolidBrush(RGB(0, 140, 60)));
         HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
         // A self-crossing star: the alternate rule leaves its middle empty.
         const POINT star[] = {{32, 2}, {50, 60}, {2, 22}, {62, 22}, {14, 60}};
         Polygon(dc, star, 5);
         SelectObject(dc, op);
       }},
      {"rect_ellipse_null_brush", false,
       [](HDC dc) {
         Tools t(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 200)), CreateSolidBrush(RGB(250, 220, 0)));
         HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 4, 4, 30, 20);
         Ellipse(dc, 34, 4, 60, 30);
         Ellipse(dc, 10, 40, 10, 60);  // an empty box: nothing
         Rectangle(dc, 20, 40, 20, 50);
         Rectangle(dc, 4, 34, 5, 35);  // one pixel
         SelectObject(dc, ob);
         Rectangle(dc, 34, 36, 60, 60);
         Ellipse(dc, 8, 40, 28, 60);
       }},
      {"pen5_flat_bevel", false, [](HDC dc) { wide_case(dc, PS_ENDCAP_FLAT, PS_JOIN_BEVEL); }},
      {"pen5_square_miter", false, [](HDC dc) { wide_case(dc, PS_ENDCAP_SQUARE, PS_JOIN_MITER); }},
      {"pen5_round_round", false, [](HDC dc) { wide_case(dc, PS_ENDCAP_ROUND, PS_JOIN_ROUND); }},
      {"pattern_8x8", false,
       [](HDC dc) {
         const BYTE rows[16] = {0x80, 0, 0x40, 0, 0x20, 0, 0x11, 0, 0x08, 0, 0x04, 0, 0x02, 0, 0x01, 0};
         HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
         Tools t(dc, nullptr, CreatePatternBrush(bits));
         DeleteObject(bits);  // the brush keeps a copy
         SetTextColor(dc, RGB(200, 0, 0));  // 0 bits
         SetBkColor(dc, RGB(255, 240, 120));  // 1 bits
         Rectangle(dc, 3, 5, 61, 38);  // tiled from the DC's origin, not from the rectangle
         Ellipse(dc, 10, 41, 54, 63);
       }},
      {"pattern_200x3", false,
       [](HDC dc) {
         std::vector<BYTE> rows(26 * 3, 0xFF);
         for (int x = 0; x < 200; ++x) {
           if (x % 7 == 0) rows[static_cast<size_t>(x / 8)] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
           if (x % 5 == 0) rows[26 + static_cast<size_t>(x / 8)] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
           if (x >= 100) rows[52 + static_cast<size_t>(x / 8)] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
         }
         HBITMAP bits = CreateBitmap(200, 3, 1, 1, rows.data());
         HBRUSH b = CreatePatternBrush(bits);
         DeleteObject(bits);
         SetTextColor(dc, RGB(0, 0, 160));
         SetBkColor(dc, RGB(255, 255, 255));
         RECT r{0, 0, 64, 64};
         FillRect(dc, &r, b);
         DeleteObject(b);
       }},
      {"mask_srcand_srcpaint", false,
       [](HDC dc) {
         stripes(dc);
         HBITMAP mask = triangle_mask(dc);
         HDC m = CreateCompatibleDC(dc);
         HGDIOBJ old = SelectObject(m, mask);
         // Black where the mask is 1, then the colour there; elsewhere the stripes stay.
         SetBkColor(dc, RGB(0, 0, 0));
         SetTextColor(dc, RGB(255, 255, 255));
         BitBlt(dc, 0, 0, 64, 64, m, 0, 0, SRCAND);
         SetBkColor(dc, RGB(220, 0, 120));
         SetTextColor(dc, RGB(0, 0, 0));
         BitBlt(dc, 0, 0, 64, 64, m, 0, 0, SRCPAINT);
         SelectObject(m, old);
         DeleteDC(m);
         DeleteObject(mask);
       }},
      {"emboss_b8074a", false,
       [](HDC dc) {
         fill(dc, RECT{0, 0, 64, 64}, RGB(192, 192, 192));
         // A picture on light grey, turned into a monochrome mask of what is not light grey.
         Canvas pic(48, 48, false);
         fill(pic.dc, RECT{0, 0, 48, 48}, RGB(192, 192, 192));
         fill(pic.dc, RECT{6, 6, 22, 42}, RGB(0, 0, 0));
         {
           Tools t(pic.dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 200)), CreateSolidBrush(RGB(0, 0, 255)));
           Ellipse(pic.dc, 20, 10, 44, 34);
         }
         Canvas mono(48, 48, true);
         SetBkColor(pic.dc, RGB(192, 192, 192));
         BitBlt(mono.dc, 0, 0, 48, 48, pic.dc, 0, 0, SRCCOPY);
         SetTextColor(dc, RGB(0, 0, 0));
         SetBkColor(dc, RGB(255, 255, 255));
         {
           Tools t(dc, nullptr, CreateSolidBrush(RGB(255, 255, 255)));
           BitBlt(dc, 9, 9, 46, 46, mono.dc, 0, 0, 0x00B8074A);
         }
         {
           Tools t(dc, nullptr, CreateSolidBrush(RGB(128, 128, 128)));
           BitBlt(dc, 8, 8, 48, 48, mono.dc, 0, 0, 0x00B8074A);
         }
       }},
      {"colour_to_mono", true,
       [](HDC dc) {
         Canvas src(64, 64, false);
         stripes(src.dc);
         fill(src.dc, RECT{20, 20, 44, 44}, RGB(230, 200, 40));
         // The source's background colour becomes white, every other colour black.
         SetBkColor(src.dc, RGB(230, 200, 40));
         BitBlt(dc, 0, 0, 64, 64, src.dc, 0, 0, SRCCOPY);
       }},
      {"stretch_and_shrink", false,
       [](HDC dc) {
         Canvas src(8, 8, false);
         fill(src.dc, RECT{0, 0, 8, 2}, RGB(200, 0, 0));
         fill(src.dc, RECT{3, 4, 5, 8}, RGB(0, 0, 0));
         fill(src.dc, RECT{7, 0, 8, 8}, RGB(0, 0, 220));
         for (int i = 0; i < 8; ++i) SetPixel(src.dc, i, i, RGB(0, 160, 0));
         // Four times as large, one source pixel a block, then mirrored.
         StretchBlt(dc, 0, 0, 32, 32, src.dc, 0, 0, 8, 8, SRCCOPY);
         StretchBlt(dc, 63, 0, -32, 32, src.dc, 0, 0, 8, 8, SRCCOPY);
         // Half the size: the left-out rows and columns ANDed in (dark wins), or dropped; shown
         // four times as large below.
         const int modes[2] = {BLACKONWHITE, COLORONCOLOR};
         for (int k = 0; k < 2; ++k) {
           Canvas small(4, 4, false);
           SetStretchBltMode(small.dc, modes[k]);
           StretchBlt(small.dc, 0, 0, 4, 4, src.dc, 0, 0, 8, 8, SRCCOPY);
           StretchBlt(dc, 8 + 32 * k, 40, 16, 16, small.dc, 0, 0, 4, 4, SRCCOPY);
         }
       }},
      {"eto_opaque_empty", false,
       [](HDC dc) {
         stripes(dc);
         SetBkColor(dc, RGB(255, 0, 255));
         RECT r{10, 12, 50, 30};
         ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
       }},
      {"focus_twice", false,
       [](HDC dc) {
         stripes(dc);
         RECT twice{4, 4, 40, 30};
         DrawFocusRect(dc, &twice);
         DrawFocusRect(dc, &twice);  // gone again
         RECT once{20, 34, 60, 60};
         DrawFocusRect(dc, &once);
       }},
      {"text", false,
       [](HDC dc) {
         SetBkColor(dc, RGB(160, 230, 255));
         TextOutA(dc, 3, 4, "Morv", 4);  // an opaque cell
         SetBkMode(dc, TRANSPARENT);
         SetTextColor(dc, RGB(200, 0, 0));
         HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
         TextOutA(dc, 3, 30, "7.1.2 Ag", 8);
         SelectObject(dc, old);
       }},
  };
  return all;
}

// Every new DC starts in the same state, whatever an earlier DC was set to.
TEST_F(Gdi, EveryNewDcStartsInTheDefaultState) {
  register_test_class("StateTest");
  HWND w = CreateWindowExA(0, "StateTest", "State", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                           nullptr, nullptr);
  PAINTSTRUCT ps{};
  struct Kind {
    const char* what;
    std::function<HDC()> make;
    std::function<void(HDC)> done;
  };
  const Kind kinds[] = {
      {"window", [&] { return GetDC(w); }, [&](HDC dc) { ReleaseDC(w, dc); }},
      {"desktop", [] { return GetDC(nullptr); }, [](HDC dc) { ReleaseDC(nullptr, dc); }},
      {"memory", [] { return CreateCompatibleDC(nullptr); }, [](HDC dc) { DeleteDC(dc); }},
      {"paint", [&] {
         InvalidateRect(w, nullptr, FALSE);
         return BeginPaint(w, &ps);
       },
       [&](HDC) { EndPaint(w, &ps); }},
  };
  for (int round = 0; round < 2; ++round)
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.what);
      HDC dc = k.make();
      ASSERT_NE(dc, nullptr);
      EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
      EXPECT_EQ(GetBkMode(dc), OPAQUE);
      EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
      EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
      EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
      char face[LF_FACESIZE] = {};
      GetTextFaceA(dc, sizeof face, face);
      EXPECT_STREQ(face, "System");
      HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
      EXPECT_EQ(pen, GetStockObject(BLACK_PEN));
      EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
      HPALETTE pal = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
      EXPECT_EQ(pal, GetStockObject(DEFAULT_PALETTE));
      if (std::string(k.what) == "memory") {
        HBITMAP b = CreateBitmap(2, 2, 1, 1, nullptr);
        HGDIOBJ first = SelectObject(dc, b);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(first, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 1);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        SelectObject(dc, first);
        DeleteObject(b);
      }
      // Changed here: the next DC of the round after must not see it.
      SetROP2(dc, R2_XORPEN);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(4, 5, 6));
      k.done(dc);
    }
  EXPECT_EQ(w32_live_objects("dc"), 0);
}

TEST_F(Gdi, PrimitivesEqualTheirGoldens) {
  int gdi = w32_live_objects("gdi"), dcs = w32_live_objects("dc");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    {
      Canvas canvas(64, 64, c.mono);
      c.draw(canvas.dc);
      EXPECT_EQ(golden_mismatch(w32_bitmap_picture(canvas.bitmap), c.name), "");
    }
    EXPECT_EQ(w32_live_objects("gdi"), gdi) << "a drawing object was left";
    EXPECT_EQ(w32_live_objects("dc"), dcs) << "a DC was left";
  }
}

// Seeded random figures over a noisy background, drawn twice with each raster operation that
// undoes itself: the surface must come back byte for byte.
TEST_F(Gdi, FiguresDrawnTwiceWithXorLeaveNoTrace) {
  std::mt19937 gen(20240611);
  std::uniform_int_distribution<int> coord(-12, 108), count(2, 9), any(0, 0xFFFFFF), pick(0, 99);
  const int modes[] = {R2_XORPEN, R2_NOTXORPEN, R2_NOT};
  const char* kinds[] = {"polyline", "polygon", "box", "ellipse"};
  for (int round = 0; round < 240; ++round) {
    bool mono = round % 8 == 7;
    Canvas canvas(96, 96, mono);
    HDC dc = canvas.dc;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; x += 3) SetPixel(dc, x + y % 3, y, static_cast<COLORREF>(any(gen)));
    const W32Picture before = w32_bitmap_picture(canvas.bitmap);
    int kind = round % 4, mode = modes[(round / 4) % 3];
    int width = (round / 12) % 2 ? 3 : 1;
    UINT caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}, joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    LOGBRUSH lb{BS_SOLID, static_cast<COLORREF>(any(gen)), 0};
    HPEN pen = width == 1 ? CreatePen(PS_SOLID, 1, lb.lbColor)
                          : ExtCreatePen(PS_GEOMETRIC | caps[round % 3] | joins[(round / 3) % 3], 3, &lb, 0, nullptr);
    HBRUSH brush = nullptr;
    if (pick(gen) < 50) {
      brush = CreateSolidBrush(static_cast<COLORREF>(any(gen)));
    } else {
      const BYTE rows[6] = {0xA0, 0, 0x40, 0, 0xE0, 0};
      HBITMAP bits = CreateBitmap(3, 3, 1, 1, rows);
      brush = CreatePatternBrush(bits);
      DeleteObject(bits);
    }
    Tools t(dc, pen, brush);
    SetROP2(dc, mode);
    std::vector<POINT> pts(static_cast<size_t>(count(gen)));
    for (POINT& p : pts) p = POINT{coord(gen), coord(gen)};
    if (kind == 1) pts.push_back(pts.front());
    RECT r{coord(gen), coord(gen), coord(gen), coord(gen)};
    for (int pass = 0; pass < 2; ++pass) {
      switch (kind) {
        case 0: Polyline(dc, pts.data(), static_cast<int>(pts.size())); break;
        case 1: Polygon(dc, pts.data(), static_cast<int>(pts.size())); break;
        case 2: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
        default: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
      }
    }
    ASSERT_TRUE(w32_bitmap_picture(canvas.bitmap) == before)
        << kinds[kind] << " round " << round << " mode " << mode << " width " << width << (mono ? " mono" : "");
  }
}

}  // namespace
