// The palette and colour numbers: pure tables, then a palette display where the palette is built
// from the colour map, on-demand entries are animated and drawing takes the new colour.
#include <gtest/gtest.h>

#include "driver/colormap.h"
#include "driver/palette.h"
#include "driver/sysmode.h"
#include "layer.h"

namespace {

// Turns colour numbers into RGB values and palette entries, first on a display without a palette
// and then on an 8-bit one. palette_init() decides which case applies from the window's display,
// so the display depth has to be set before it is called. With a palette, the colour map supplies
// the entries, and a change to an on-demand entry must reach the palette, the map and later
// drawing alike.
TEST(Palette, CubeSideAndDepth) {
  EXPECT_EQ(palette_cube_side(256), 6);
  EXPECT_EQ(palette_cube_side(216), 6);
  EXPECT_EQ(palette_cube_side(215), 5);
  EXPECT_EQ(palette_cube_side(8001), 20);
  EXPECT_EQ(palette_cube_side(0), 0);
  const int16_t rows[][2] = {{15, 24}, {16, 24}, {32, 24}, {24, 24}, {4, 4}, {1, 4}, {3, 4}, {5, 8}, {8, 8}, {0, 0}};
  for (auto r : rows) EXPECT_EQ(normalise_depth(r[0]), r[1]) << r[0];
}

class Colours : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    palette_reset_for_tests();
    sysmode_reset_for_tests();
    w32test::register_test_class("PalTest");
  }
  // The palette is dropped before the base class tears down the layer, the reverse of the order in
  // SetUp().
  void TearDown() override {
    palette_reset_for_tests();
    Layer::TearDown();
  }
  HWND window() {
    return CreateWindowExA(0, "PalTest", "pal", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(Colours, NumbersWithoutAPalette) {
  struct Case {
    int16_t number;
    int canvas;
    int16_t r, g, b;
  };
  // Numbers 0 and 249 swap between black and white with the canvas mode, so each case sets its
  // own. Numbers 16 to 31 form a grey ramp, and 32 to 247 are the 216 cells of a cube of side 6,
  // from black to white.
  const Case cases[] = {{8, 0, 255, 165, 0},  {9, 0, 152, 251, 152},  {15, 0, 105, 105, 105}, {249, 0, 0, 0, 0},
                        {32767, 0, 0, 0, 0},  {249, 1, 255, 255, 255}, {0, 1, 0, 0, 0},        {0, 0, 255, 255, 255},
                        {16, 0, 0, 0, 0},     {31, 0, 255, 255, 255},  {32, 0, 0, 0, 0},       {247, 0, 255, 255, 255}};
  palette_init(window());
  EXPECT_EQ(palette_absent(), 1);
  for (const Case& c : cases) {
    set_canvas_color_mode(c.canvas);
    int16_t r = -1, g = -1, b = -1;
    color_to_rgb(c.number, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.number << " canvas " << c.canvas;
  }
  for (int n = 16; n < 249; ++n) {
    int16_t r, g, b;
    color_to_rgb(static_cast<int16_t>(n), &r, &g, &b);
    if (n < 32) EXPECT_TRUE(r == g && g == b) << n;
    EXPECT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << n;
  }
  int32_t v[3] = {0, 255, 256};
  to_palette_indices(3, v);
  EXPECT_EQ(v[1], 255) << "no palette: unchanged";
  int32_t t, grey, cube, user;
  color_model(&t, &grey, &cube, &user);
  EXPECT_EQ(t, 1);
  // Without a palette, all 256 * 256 * 256 colours are available.
  EXPECT_EQ(user, 16777216);
  EXPECT_EQ(palette_set_entry(9, 1, 2, 3), 0);
}

TEST_F(Colours, PaletteDisplay) {
  ASSERT_TRUE(w32_set_display_bits(8));
  set_canvas_color_mode(1);
  HWND w = window();
  palette_init(w);
  EXPECT_EQ(get_color_depth(), 8);
  ASSERT_EQ(palette_absent(), 0);
  HPALETTE p = palette_handle();
  ASSERT_NE(p, nullptr);
  // With a count of zero and no buffer, GetPaletteEntries returns the number of entries.
  EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 256u);
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(p, 0, 256, e), 256u);
  // Windows animates only entries marked PC_RESERVED, so the flag must cover exactly the on-demand
  // cells 8 to 31.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(e[i].peFlags, (i >= 8 && i < 32) ? PC_RESERVED : 0) << i;
  EXPECT_EQ(e[1].peRed, 255) << "black canvas: cell 1 white";
  EXPECT_EQ(e[0].peRed, 0);

  int32_t v[4] = {0, 256, 255, 7};
  to_palette_indices(4, v);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[1], -1);
  // A valid index gets the high byte 0x01, the form PALETTEINDEX produces; an index outside the
  // map becomes -1.
  EXPECT_EQ(v[2], 0x010000FF);
  EXPECT_EQ(v[3], 0x01000007);

  EXPECT_EQ(palette_set_entry(3, 10, 20, 30), 0) << "a reserved cell is not animated";
  EXPECT_EQ(palette_set_entry(32, 10, 20, 30), 0) << "nor a grey one";
  EXPECT_EQ(palette_set_entry(9, 200, 10, 60), 1);
  GetPaletteEntries(p, 9, 1, e);
  EXPECT_EQ(e[0].peRed, 200);
  EXPECT_EQ(e[0].peBlue, 60);
  int32_t r, g, b;
  cmap_cell_rgb(9, &r, &g, &b);
  EXPECT_EQ(r, 200) << "the colour map follows";

  HDC dc = GetDC(w);
  HPALETTE old = nullptr;
  ASSERT_EQ(pal_select(dc, &old), 1);
  // The brush names an entry, not a colour, so it is resolved through the palette selected into
  // the DC. That selection has to come before the fill, and the old palette goes back before the
  // DC is released.
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(9));
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, brush);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(200, 10, 60)) << "the next drawing uses the new colour";
  pal_restore(dc, old);
  ReleaseDC(w, dc);
  DeleteObject(brush);
  int16_t cr, cg, cb;
  // Without a palette, number 9 was the fixed colour 152, 251, 152; here it follows the changed
  // cell.
  color_to_rgb(9, &cr, &cg, &cb);
  EXPECT_EQ(cr, 200) << "colour number 9 is cell 9 of the map";
  EXPECT_TRUE(w32_message_boxes().empty());
}

TEST_F(Colours, CreateWithoutItsBlockGivesZero) {
  ASSERT_TRUE(w32_set_display_bits(8));
  palette_init(window());
  palette_free();
  // Set after palette_init() so that the failure strikes palette_create(), and after
  // palette_free() so that the null handle checked below cannot be hidden by an earlier palette.
  w32_fail_call("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(palette_create(), 0);
  EXPECT_EQ(palette_handle(), nullptr);
}

}  // namespace
