// The driver's mode state: setter side effects, the brush collector's limits, and the XOR
// operation chosen for the canvas and crosshair colours.
#include <gtest/gtest.h>

#include "driver/sysmode.h"
#include "layer.h"

namespace {

// The mode state is shared by the whole process, hence the reset first. Switching a drag or pan
// mode on clears its start point, so a caller has to set the point after the mode, not before it.
TEST(ModeState, SettersWithSideEffects) {
  sysmode_reset_for_tests();
  set_drag_start(3, 4);
  set_drag_mode(1);
  double x = 9, y = 9;
  get_drag_start(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  set_drag_start(3, 4);
  set_drag_mode(1);  // already on: the start point is cleared all the same
  get_drag_start(&x, &y);
  EXPECT_EQ(x, 0);
  set_pan_start(5, 6);
  set_pan_mode(1);
  int16_t px = 9, py = 9;
  get_pan_start(&px, &py);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);
  int16_t bx = 0, by = 0;
  brush_last_point(&bx, &by);
  EXPECT_EQ(bx, -25) << "no brush point at start";
  // The width is cut toward zero, not rounded down: 2.9 gives 2, and -2.9 gives -2 where a floor
  // would give -3.
  set_brush_width(2.9);
  EXPECT_EQ(get_brush_width(), 2);
  set_brush_width(-2.9);
  EXPECT_EQ(get_brush_width(), -2);
}

TEST(ModeState, CollectorLimits) {
  struct Case {
    int16_t limit;
    int offered;
    int stored;
  };
  for (Case c : {Case{0, 1, 0}, Case{1, 3, 1}, Case{5, 5, 5}, Case{5, 6, 5}}) {
    SCOPED_TRACE(c.limit);
    sysmode_reset_for_tests();
    int32_t count = 77;
    double xs[8] = {}, ys[8] = {};
    set_brush_mode(1);
    // Arming hands the collector the caller's own counter and arrays, and accepted points are
    // written straight into them. The counter starts at 77 to show that arming sets it to 0.
    brush_arm(c.limit, &count, xs, ys);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(brush_has_points(), 0);
    int accepted = 0;
    // An accepted point returns 1 and a refused one 0, so the sum is the number stored: with limit
    // 5 and six points offered, the sixth is refused and the sum stays 5.
    for (int i = 0; i < c.offered; ++i) accepted += brush_add_point(static_cast<int16_t>(i), 2, i * 1.5, -i);
    EXPECT_EQ(accepted, c.stored);
    EXPECT_EQ(count, c.stored);
    if (c.stored > 0) {
      EXPECT_EQ(xs[c.stored - 1], (c.stored - 1) * 1.5);
      int16_t bx = 0, by = 0;
      brush_last_point(&bx, &by);
      EXPECT_EQ(bx, c.stored - 1);
    }
    set_brush_mode(0);
    EXPECT_EQ(count, c.stored) << "ending the stroke keeps the caller's count";
    EXPECT_EQ(brush_has_points(), 0);
    EXPECT_EQ(brush_add_point(1, 1, 1, 1), 0) << "disarmed";
  }
  sysmode_reset_for_tests();
  EXPECT_EQ(brush_add_point(1, 1, 1, 1), 0) << "never armed";
}

// These tests need a device context and the message box log, so they use the Layer fixture, which
// the plain ModeState tests do without.
class XorRop : public w32test::Layer {};

TEST_F(XorRop, TableOfCanvasAndCrosshairColours) {
  struct Case {
    int32_t canvas, crosshair;
    int rop;
    const char* what;
  };
  const Case cases[] = {
      {0, static_cast<int32_t>(RGB(255, 255, 255)), R2_XORPEN, "white canvas, white crosshair"},
      {0, static_cast<int32_t>(RGB(255, 0, 0)), R2_NOTXORPEN, "white canvas, red crosshair"},
      {1, 0, R2_NOTXORPEN, "black canvas, crosshair 0"},
      {1, static_cast<int32_t>(RGB(255, 255, 255)), R2_XORPEN, "black canvas, white crosshair"},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sysmode_reset_for_tests();
    set_canvas_color_mode(c.canvas);
    set_crosshair_color(c.crosshair);
    // A known operation is selected first, so that the old value handed back can be checked.
    SetROP2(dc, R2_COPYPEN);
    int16_t old = 0;
    EXPECT_EQ(select_xor_rop(dc, &old), 1);
    EXPECT_EQ(old, R2_COPYPEN);
    EXPECT_EQ(GetROP2(dc), c.rop);
  }
  // The colours are taken once: a later change of the crosshair colour does not count.
  sysmode_reset_for_tests();
  set_crosshair_color(static_cast<int32_t>(RGB(255, 255, 255)));
  int16_t old = 0;
  select_xor_rop(dc, &old);
  set_crosshair_color(static_cast<int32_t>(RGB(255, 0, 0)));
  select_xor_rop(dc, &old);
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  // Even when SetROP2 fails the function returns 1; the failure shows in the old operation being 0
  // and in one message box with error 6, ERROR_INVALID_HANDLE.
  w32_fail_call("SetROP2", 1, ERROR_INVALID_HANDLE);
  EXPECT_EQ(select_xor_rop(dc, &old), 1);
  EXPECT_EQ(old, 0);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_NE(w32_message_boxes()[0].text.find("graphics/win32/driver/sysmode: Error 6 from SetROP2"), std::string::npos);
  DeleteDC(dc);
}

}  // namespace
