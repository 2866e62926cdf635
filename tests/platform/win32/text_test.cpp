// Text: "Morvane 7.1.2" in three faces of the catalogue equals its golden, and its ink lies inside
// the box GetTextExtentPoint32 gives for it at the same place.
#include "layer.h"

using namespace w32test;

namespace {

// For each face the test draws the text on a white bitmap with a margin around the measured
// extent, compares the picture with its golden, then scans for non-white pixels to find the box of
// the ink.
class Text : public Layer {};

TEST_F(Text, GoldenAndInkInsideTheExtent) {
  struct Case {
    const char* golden;
    const char* face;
    int height, weight;
  };
  // A negative height asks for the character height and a positive one for the cell height. At 96
  // dots per inch 10 points give -13 and 8 points give -11.
  const Case cases[] = {
      {"text_system", "System", 16, FW_BOLD},
      {"text_courier_new_10", "Courier New", -MulDiv(10, 96, 72), FW_NORMAL},
      {"text_ms_sans_serif_8", "MS Sans Serif", -MulDiv(8, 96, 72), FW_NORMAL},
  };
  const char text[] = "Morvane 7.1.2";
  const int n = static_cast<int>(sizeof text - 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    HFONT font = CreateFontA(c.height, 0, 0, 0, c.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.face);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    // Font mapping may silently substitute another face; this shows that the requested one was
    // selected.
    EXPECT_STREQ(face, c.face);
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, n, &ext));
    // Ink that strays outside the extent lands in this border and is seen, instead of being cut
    // off at the bitmap's edge.
    const int margin = 4;
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield
    // another such.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, ext.cx + 2 * margin, ext.cy + 2 * margin);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, ext.cx + 2 * margin, ext.cy + 2 * margin, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, margin, margin, text, n));
    W32Picture pic = w32_bitmap_picture(bitmap);
    EXPECT_EQ(golden_mismatch(pic, c.golden), "");
    // Starts inside out, so the first ink pixel sets all four sides; with no ink, left stays above
    // right and the assertion below fails.
    RECT ink{pic.width, pic.height, 0, 0};
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x)
        if (pic.at(x, y) != RGB(255, 255, 255)) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.top = std::min<LONG>(ink.top, y);
          // One past the pixel, to match the exclusive right edge of the extent.
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
    ASSERT_LT(ink.left, ink.right) << "no ink at all";
    EXPECT_GE(ink.left, margin);
    EXPECT_GE(ink.top, margin);
    EXPECT_LE(ink.right, margin + ext.cx);
    EXPECT_LE(ink.bottom, margin + ext.cy);
    // The bitmap and font must be out of the DC before they are deleted.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
  }
}

}  // namespace
