// Parallel-line and crosshair bands drawn by XOR on a canvas, and the rectangle and point
// routines.
#include <gtest/gtest.h>

#include "driver/bands.h"
#include "driver/sysmode.h"
#include "layer.h"

namespace {

// Draws rubber bands on a black 100 by 80 window and compares its pixels before and after. A band
// is drawn by XOR, so drawing it a second time removes it, and the caller's ParallelOutline or
// BandLine records remember what is on screen between calls. Each update must undo the recorded
// band before it draws the next, and an erase must leave the blank picture. The rectangle and
// point helpers are tested without a window.
class Bands : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    sysmode_reset_for_tests();
    set_canvas_color_mode(1);
    set_crosshair_color(static_cast<int32_t>(RGB(255, 255, 255)));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "BandCanvas";
    RegisterClassA(&wc);
    // WS_POPUP alone gives no border or caption, so the client area is the full 100 by 80 that the
    // crosshair's end points are checked against.
    top = CreateWindowExA(0, "BandCanvas", "bands", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                          nullptr);
    w32_pump_until_idle();
  }
  HWND top = nullptr;
};

TEST_F(Bands, ParallelOutlineFollowsTheMouse) {
  BaseSegment base{10, 10, 50, 10};
  ParallelOutline o{};
  W32Picture blank = w32_window_picture(top);
  parallel_update(top, 30, 40, &base, &o);
  // The mouse is the third corner, and the fourth lies one base length back from it: 30 - (50 -
  // 10) = -10, outside the window. The fifth point repeats the first to close the outline.
  const POINT want[5] = {{10, 10}, {50, 10}, {30, 40}, {-10, 40}, {10, 10}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o.p[i].x, want[i].x) << i;
    EXPECT_EQ(o.p[i].y, want[i].y) << i;
  }
  W32Picture drawn = w32_window_picture(top);
  EXPECT_EQ(w32test::golden_mismatch(drawn, "parallel_band"), "");
  EXPECT_EQ(drawn.at(30, 10), RGB(255, 255, 255));
  parallel_update(top, 60, 30, &base, &o);
  parallel_erase(top, &o);
  EXPECT_TRUE(w32_window_picture(top) == blank) << "moved and erased: nothing left";
  EXPECT_EQ(w32_live_objects("pen"), 0);
  EXPECT_EQ(w32_live_objects("dc"), 0);
}

TEST_F(Bands, CrosshairDrawnMovedAndErased) {
  BandLine v{}, h{};
  W32Picture blank = w32_window_picture(top);
  crosshair_update(top, 40, 30, &v, &h);
  W32Picture once = w32_window_picture(top);
  EXPECT_EQ(w32test::golden_mismatch(once, "crosshair_band"), "");
  EXPECT_EQ(v.p[1].y, 80);
  EXPECT_EQ(h.p[1].x, 100);
  crosshair_update(top, 40, 30, &v, &h);
  EXPECT_TRUE(w32_window_picture(top) == once) << "the same point twice leaves it drawn";
  crosshair_update(top, 70, 10, &v, &h);
  crosshair_erase(top, &v, &h);
  EXPECT_TRUE(w32_window_picture(top) == blank);
  // The erase also zeroes the records. If they kept the old lines, the next update would XOR them
  // again and so bring them back.
  EXPECT_EQ(v.p[1].y, 0);
  crosshair_update(top, 40, 30, &v, &h);
  EXPECT_TRUE(w32_window_picture(top) == once) << "after an erase only the new lines are drawn";
}

TEST_F(Bands, FailedPolylineIsReportedAndTheRestDrawn) {
  BandLine v{}, h{};
  // The count relies on the order of the Polyline calls inside crosshair_update; if that order
  // changes, another line fails and the two pixel checks below no longer hold.
  w32_fail_call("Polyline", 3, ERROR_INVALID_HANDLE);  // the new vertical line
  crosshair_update(top, 40, 30, &v, &h);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_NE(w32_message_boxes()[0].text.find("graphics/win32/driver/crosshair: Error 6 from Polyline"),
            std::string::npos);
  W32Picture p = w32_window_picture(top);
  EXPECT_EQ(p.at(10, 30), RGB(255, 255, 255)) << "the horizontal line is still drawn";
  EXPECT_EQ(p.at(40, 10), RGB(0, 0, 0));
  EXPECT_EQ(w32_live_objects("dc"), 0);
  w32_fail_call("GetClientRect", 1, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(crosshair_update(top, 10, 10, &v, &h), 0);
}

TEST(Rectangles, SetGetUncoveredAndPoints) {
  RECT r;
  rect_set(&r, 5, 6, 0, 10);
  EXPECT_EQ(r.right, r.left);
  rect_set(&r, 65536 + 5, 6, 20, 10);
  EXPECT_EQ(r.left, 5) << "16-bit inputs";
  int16_t x, y, w, h;
  rect_get(&r, &x, &y, &w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);

  struct Case {
    RECT moved;
    RECT strip1, strip2;
    const char* what;
  };
  // The first strip lies beside the moved rectangle, only as high as the overlap; the second takes
  // the full width above or below it. For "right and down" the overlap is 80 by 50, and the strips
  // 20 by 50 and 100 by 30 fill the remaining 4000 pixels without overlapping.
  const RECT client{0, 0, 100, 80};
  const Case cases[] = {
      {{20, 30, 120, 110}, {0, 30, 20, 80}, {0, 0, 100, 30}, "right and down"},
      {{-20, 30, 80, 110}, {80, 30, 100, 80}, {0, 0, 100, 30}, "left and down"},
      {{20, -30, 120, 50}, {0, 0, 20, 50}, {0, 50, 100, 80}, "right and up"},
      {{-20, -30, 80, 50}, {80, 0, 100, 50}, {0, 50, 100, 80}, "left and up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT s1, s2;
    rect_uncovered(&client, &c.moved, &s1, &s2);
    EXPECT_EQ((std::vector<LONG>{s1.left, s1.top, s1.right, s1.bottom}),
              (std::vector<LONG>{c.strip1.left, c.strip1.top, c.strip1.right, c.strip1.bottom}));
    EXPECT_EQ((std::vector<LONG>{s2.left, s2.top, s2.right, s2.bottom}),
              (std::vector<LONG>{c.strip2.left, c.strip2.top, c.strip2.right, c.strip2.bottom}));
  }
  POINT p = point_make(0xFFFF, 3);
  EXPECT_EQ(p.x, -1) << "sign-extended";
  int16_t a, b;
  point_split(POINT{70000, -2}, &a, &b);
  EXPECT_EQ(a, 70000 - 65536);
  EXPECT_EQ(b, -2);
}

}  // namespace
