// Window wrappers and page transforms: the page fitted to the smaller side, truncation toward
// zero, device values held off the 16-bit wrap, an empty client area, and the wrappers' failures.
#include <gtest/gtest.h>

#include "layer.h"
#include "xlib/window.h"

namespace {

// Checks the page functions with numbers that can be worked out by hand. Each transform test makes
// a child window of a chosen client size, from which the functions take s = smaller side / 100; a
// page point then lands at x = s * px and y = height - s * py. The way back from device to map and
// world is checked against the same rule. Wrapper failures are injected call by call and seen
// through the returned status and the recorded message boxes. SetUp has to register the window
// class before a test creates a window.
class Page : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    w32test::register_test_class("PageTest");
  }
  // A child window whose client area is exactly w x h.
  HWND canvas(int w, int h) {
    HWND top = CreateWindowExA(0, "PageTest", "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 700, nullptr,
                               nullptr, nullptr, nullptr);
    // WS_CHILD without a border style has no frame, so w and h are the client size itself. For a
    // child window the menu argument carries the control id.
    return CreateWindowExA(0, "PageTest", "", WS_CHILD | WS_VISIBLE, 5, 5, w, h, top, w32test::id_of(1), nullptr,
                           nullptr);
  }
  // The six values are two rows, x' = v1 * x + v2 * y + v3 and y' = v4 * x + v5 * y + v6, so ones
  // in v1 and v5 make map units equal page units.
  const MapToPage identity{1, 0, 0, 0, 1, 0};
  const PageToMap inverse{1, 0, 0, 0, 1, 0};
};

TEST_F(Page, MapToDeviceTable) {
  struct Case {
    int w, h;
    MapToPage m;
    float x, y;
    int dx, dy;
    const char* what;
  };
  // In the scale-and-offset row x = 2 * 10 + 10 = 30 and y = 0.5 * 20 + 5 = 15, which the flip
  // turns into 100 - 15 = 85. For 200 x 300 the scale comes from the width but the flip uses the
  // height: 300 - 2 * 50 = 200.
  const Case cases[] = {
      {300, 200, {1, 0, 0, 0, 1, 0}, 50, 50, 100, 100, "s = 2 for 300 x 200"},
      {300, 200, {1, 0, 0, 0, 1, 0}, 100, 100, 200, 0, "the page's top-right corner"},
      {200, 300, {1, 0, 0, 0, 1, 0}, 50, 50, 100, 200, "higher than wide: the same s"},
      {100, 100, {1, 0, 0, 0, 1, 0}, -0.6f, 0, 0, 100, "-0.6 truncated to 0, not -1"},
      {100, 100, {1, 0, 0, 0, 1, 0}, 99.9f, 0, 99, 100, "99.9 at s = 1 gives 99"},
      {100, 100, {1, 0, 0, 0, 1, 0}, 1e6f, -1e6f, 16383, 16383, "far off: held at 16383, not wrapped"},
      {100, 100, {1, 0, 0, 0, 1, 0}, -1e6f, 1e6f, -16383, -16383, "far off the other way"},
      {100, 100, {2, 0, 10, 0, 0.5f, 5}, 10, 20, 30, 85, "scale and offset on both axes"},
      {100, 100, {0, 1, 0, 1, 0, 0}, 10, 20, 20, 90, "axes swapped through b and d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = canvas(c.w, c.h);
    // No row expects -1, so an output left unwritten fails the comparison.
    int16_t dx = -1, dy = -1;
    EXPECT_EQ(page_map_to_device(w, c.x, c.y, &c.m, &dx, &dy), 1);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

TEST_F(Page, ScaleExtentAndOneCoordinate) {
  HWND w = canvas(300, 200);
  float s = 0, e = 0;
  int16_t h = 0;
  page_scale(w, &s, &h);
  page_extent(w, &e);
  EXPECT_EQ(s, 2.0f);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(e, 200.0f);
  int16_t out = 0;
  // The expected value uses the second row, 3 and 1; the first row would give 10 * 2 = 20.
  MapToPage m{1, 0, 0, 0, 3, 1};
  page_coord_to_device(w, 10, &m, &out);
  EXPECT_EQ(out, 62) << "(3 * 10 + 1) * 2, no flip";
}

TEST_F(Page, DeviceToMapAndWorldRoundTrip) {
  HWND w = canvas(300, 200);
  WorldToMap wm{0.5, 0, 10, 0, 0.5, 20};
  // Undoes wm: world x 60 gives map x 0.5 * 60 + 10 = 40, and 2 * 40 - 20 = 60 again.
  MapToWorld mw{2, 0, -20, 0, 2, -40};
  int16_t dx = 0, dy = 0;
  ASSERT_EQ(page_point_to_device(w, 1, 60, 40, &wm, &identity, &dx, &dy), 1);
  EXPECT_EQ(dx, 80);   // map (40, 40)
  EXPECT_EQ(dy, 120);
  double X = 0, Y = 0;
  ASSERT_EQ(page_device_to_point(w, 1, dx, dy, &identity, &inverse, &mw, &X, &Y), 1);
  EXPECT_DOUBLE_EQ(X, 60);
  EXPECT_DOUBLE_EQ(Y, 40);
  float x = 0, y = 0;
  ASSERT_EQ(page_device_to_map(w, 100, 100, &identity, &inverse, &x, &y), 1);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(y, 50.0f);
  // With the flag at 0 the point stays in map units; going through mw would make X 2 * 50 - 20 =
  // 80.
  ASSERT_EQ(page_device_to_point(w, 0, 100, 100, &identity, &inverse, &mw, &X, &Y), 1);
  EXPECT_EQ(X, 50.0);
}

TEST_F(Page, EmptyClientAreaGivesStatusZeroAndZeroOutputs) {
  // Only the width is empty, but it is the smaller side, so the scale is 0 and a device point has
  // no way back to the page.
  HWND w = canvas(0, 120);
  float x = 7, y = 7;
  EXPECT_EQ(page_device_to_map(w, 10, 10, &identity, &inverse, &x, &y), 0);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  double X = 7, Y = 7;
  // The offsets of 5 would show as X = Y = 5 if a zero map point were still sent through mw.
  MapToWorld mw{1, 0, 5, 0, 1, 5};
  EXPECT_EQ(page_device_to_world(w, 10, 10, &identity, &inverse, &mw, &X, &Y), 0);
  EXPECT_EQ(X, 0.0);
  EXPECT_EQ(Y, 0.0);
}

// A length has no origin, so only the scale applies: 10 * 2 = 20 and -10 * 2 = -20, without the
// height taking part.
TEST_F(Page, LengthKeepsItsSign) {
  HWND w = canvas(300, 200);
  WorldToMap wm{1, 0, 0, 0, 1, 0};
  int16_t n = 0;
  page_length_to_device(w, 0, 10, &wm, &identity, &n);
  EXPECT_EQ(n, 20);
  page_length_to_device(w, 0, -10, &wm, &identity, &n);
  EXPECT_EQ(n, -20);
}

TEST_F(Page, WrappersFailureRows) {
  HWND w = canvas(100, 100);
  struct Row {
    const char* call;
    int16_t (*run)(HWND);
    // The call named in the message text, which can differ from the one made to fail, as in the
    // MoveWindow row.
    const char* box;
  };
  const Row rows[] = {
      {"GetClientRect", [](HWND h) { RECT r; return xl_get_client_rect(h, &r); }, "GetClientRect"},
      {"GetWindowRect", [](HWND h) { RECT r; return xl_get_window_rect(h, &r); }, "GetWindowRect"},
      {"GetWindowRect", [](HWND h) { RECT r; return xl_get_child_rect(h, &r); }, "GetWindowRect"},
      {"MoveWindow", [](HWND h) { RECT r{0, 0, 10, 10}; return xl_move_window(h, &r); }, "SetWindowPos"},
      {"AdjustWindowRect", [](HWND) { RECT r{0, 0, 10, 10}; return xl_adjust_window_rect(&r, WS_OVERLAPPEDWINDOW); }, "AdjustWindowRect"},
      {"ScreenToClient", [](HWND h) { POINT p{0, 0}; return xl_screen_to_client(h, &p); }, "ScreenToClient"},
      {"ClientToScreen", [](HWND h) { POINT p{0, 0}; return xl_client_to_screen(h, &p); }, "ClientToScreen"},
      {"SetWindowPos", [](HWND h) { return xl_raise_window(GetParent(h), 1); }, "SetWindowPos"},
      {"GetWindowRect", [](HWND h) { return xl_raise_window(GetParent(h), 1); }, "GetWindowRect"},
      {"CreateWindowEx", [](HWND) { RECT r{0, 0, 10, 10}; return static_cast<int16_t>(xl_create_window("PageTest", "x", 0, &r, nullptr, nullptr) != nullptr); }, "CreateWindow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.call);
    // Boxes pile up from row to row, so only the increase is compared.
    size_t before = w32_message_boxes().size();
    w32_fail_call(r.call, 1, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(r.run(w), 0);
    // This has to stop the test, because back() on an empty list is undefined.
    ASSERT_EQ(w32_message_boxes().size(), before + 1);
    EXPECT_NE(w32_message_boxes().back().text.find(std::string("graphics/win32/xlib/window: Error 1400 from ") + r.box),
              std::string::npos)
        << w32_message_boxes().back().text;
  }
  float e = 5;
  w32_fail_call("GetClientRect", 1, ERROR_INVALID_WINDOW_HANDLE);
  page_extent(w, &e);
  EXPECT_EQ(e, 0.0f) << "a failed client rectangle reads as empty";
}

TEST_F(Page, RaiseChangesOnlyTheTopmostState) {
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "PageTest", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "PageTest", "o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  // The window created last is active. Without this the later check that w was not activated would
  // prove nothing.
  ASSERT_EQ(GetActiveWindow(), other);
  RECT before;
  GetWindowRect(w, &before);
  EXPECT_EQ(xl_raise_window(w, 0), 1);
  EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0u);
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(GetActiveWindow(), other) << "not activated";
  EXPECT_EQ(xl_raise_window(w, 1), 1);
  EXPECT_NE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0u);
}

TEST_F(Page, ChildRectangleInTheParentsClientArea) {
  HWND c = canvas(40, 30);
  RECT r;
  ASSERT_EQ(xl_get_child_rect(c, &r), 1);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 45);
  EXPECT_EQ(r.bottom, 35);
  HWND top = GetParent(c);
  RECT screen, mine;
  GetWindowRect(top, &screen);
  ASSERT_EQ(xl_get_child_rect(top, &mine), 1);
  EXPECT_EQ(mine.left, screen.left) << "no parent: screen coordinates";
}

}  // namespace
