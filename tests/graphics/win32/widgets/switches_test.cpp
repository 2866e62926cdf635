// Display switches and window geometry.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/fstr.h"
#include "layer.h"
#include "mobase/mes.h"
#include "widgets/switches.h"

namespace {

// The switches are read from the environment and the program name from MESIAM. Both belong to the
// whole process, so the fixture clears them around each test to keep one case from deciding
// another.
class Switches : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    switches_reset_for_tests();
    for (const char* v : {"ZEMDYNAMICPAN", "CANVASCOLOR", "ZEMUSEDRAWBUFFER", "ZEMMAXBUFPOINTS", "ZEMMAXBUFARCS",
                          "USEBACKINGSTORE", "ZEMMDIAPP", "MOSTYL", "CROSSHAIRCOLOR", "ZEMPANZOOM", "ZEMWINDOWSTATS"})
      ::unsetenv(v);
  }
  void TearDown() override {
    // The name is taken back before the base class is torn down, so no later test runs as ZEMEDIT.
    iam("");
    Layer::TearDown();
  }
  // Sets the program name that env_dynamic_pan looks at; the named string keeps the text alive for
  // the length of the call.
  static void iam(const char* name) {
    std::string n(name);
    MESIAM(Fstr(n));
  }
};

TEST_F(Switches, TableOfValues) {
  struct Case {
    const char* variable;
    const char* value;  // null: unset
    int32_t (*read)();
    int32_t want;
  };
  // The words are matched by their first letters, whatever the case: "OFFSCREEN" is off but "of"
  // is not, "onward" is on, "Whiteish" is white but "whit" is not. A switch that is on by default
  // stays on for "no" or "false". For the sizes, text that is no number or one below the least
  // value, 511 points or 2 arcs, gives the default.
  const Case cases[] = {
      {"USEBACKINGSTORE", nullptr, env_use_backing_store, 1},
      {"USEBACKINGSTORE", "off", env_use_backing_store, 0},
      {"USEBACKINGSTORE", "Off", env_use_backing_store, 0},
      {"USEBACKINGSTORE", "OFFSCREEN", env_use_backing_store, 0},
      {"USEBACKINGSTORE", "of", env_use_backing_store, 1},
      {"USEBACKINGSTORE", "no", env_use_backing_store, 1},
      {"USEBACKINGSTORE", "false", env_use_backing_store, 1},
      {"ZEMUSEDRAWBUFFER", "OFF", env_use_draw_buffer, 0},
      {"ZEMUSEDRAWBUFFER", "ofx", env_use_draw_buffer, 1},
      {"MOSTYL", "off", env_pen, 0},
      {"MOSTYL", nullptr, env_pen, 1},
      {"ZEMPANZOOM", "Off", env_pan_zoom, 0},
      {"ZEMWINDOWSTATS", "OFF", env_window_stats, 0},
      {"ZEMWINDOWSTATS", nullptr, env_window_stats, 1},
      {"ZEMMDIAPP", nullptr, env_mdi_app, 0},
      {"ZEMMDIAPP", "on", env_mdi_app, 1},
      {"ZEMMDIAPP", "ON", env_mdi_app, 1},
      {"ZEMMDIAPP", "onward", env_mdi_app, 1},
      {"ZEMMDIAPP", "yes", env_mdi_app, 0},
      {"ZEMMDIAPP", "1", env_mdi_app, 0},
      {"CANVASCOLOR", nullptr, env_canvas_color, 1},
      {"CANVASCOLOR", "white", env_canvas_color, 0},
      {"CANVASCOLOR", "WHITE", env_canvas_color, 0},
      {"CANVASCOLOR", "Whiteish", env_canvas_color, 0},
      {"CANVASCOLOR", "whit", env_canvas_color, 1},
      {"CANVASCOLOR", "black", env_canvas_color, 1},
      {"ZEMDYNAMICPAN", "on", env_dynamic_pan, 0},  // not the program ZEMEDIT
      {"ZEMMAXBUFPOINTS", nullptr, env_max_buf_points, 12000},
      {"ZEMMAXBUFPOINTS", "20000", env_max_buf_points, 20000},
      {"ZEMMAXBUFPOINTS", "511", env_max_buf_points, 511},
      {"ZEMMAXBUFPOINTS", "abc", env_max_buf_points, 12000},
      {"ZEMMAXBUFPOINTS", "10", env_max_buf_points, 12000},
      {"ZEMMAXBUFPOINTS", "-5", env_max_buf_points, 12000},
      {"ZEMMAXBUFARCS", nullptr, env_max_buf_arcs, 1500},
      {"ZEMMAXBUFARCS", "2", env_max_buf_arcs, 2},
      {"ZEMMAXBUFARCS", "abc", env_max_buf_arcs, 1500},
      {"ZEMMAXBUFARCS", "1", env_max_buf_arcs, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
    if (c.value)
      ::setenv(c.variable, c.value, 1);
    else
      ::unsetenv(c.variable);
    // The state is reset once in SetUp, not for each row, so the readers have to look at the
    // environment afresh on every call.
    EXPECT_EQ(c.read(), c.want);
    ::unsetenv(c.variable);
  }
}

// Two conditions have to hold together: the program is ZEMEDIT and the variable says on. Either
// one alone gives 0.
TEST_F(Switches, DynamicPanOnlyForTheEditor) {
  ::setenv("ZEMDYNAMICPAN", "ON", 1);
  iam("ZEMEDIT");
  EXPECT_EQ(env_dynamic_pan(), 1);
  iam("TOVRAN");
  EXPECT_EQ(env_dynamic_pan(), 0);
  iam("");
  EXPECT_EQ(env_dynamic_pan(), 0) << "no program name";
  ::setenv("ZEMDYNAMICPAN", "of", 1);
  iam("ZEMEDIT");
  EXPECT_EQ(env_dynamic_pan(), 0);
}

TEST_F(Switches, BadBufferSizesWarn) {
  ::setenv("ZEMMAXBUFPOINTS", "abc", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(env_max_buf_points(), 12000);
  // Both streams are joined because the test is about the wording of the warning, not about where
  // it is written.
  std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ZEMMAXBUFPOINTS \"abc\" is not a number of at least 511 points: 12000 is used"), std::string::npos)
      << said;
}

TEST_F(Switches, CrosshairColourFromTheColourNameFile) {
  // The colour names are looked up in the file that MOCOLORFILE points to. White is the answer
  // whenever that fails, be it for an unset colour, an unknown name or an unreadable file.
  const std::string file = std::string(MORVANE_SOURCE_DIR) + "/tests/graphics/win32/data/colorfile";
  const int32_t white = static_cast<int32_t>(RGB(255, 255, 255));
  ::setenv("MOCOLORFILE", file.c_str(), 1);
  EXPECT_STREQ(env_crosshair_color_name(), "");
  EXPECT_EQ(env_crosshair_color(), white) << "unset";
  ::setenv("CROSSHAIRCOLOR", "bright_red", 1);
  EXPECT_STREQ(env_crosshair_color_name(), "bright_red");
  EXPECT_EQ(env_crosshair_color(), static_cast<int32_t>(RGB(255, 0, 0)));
  ::setenv("CROSSHAIRCOLOR", "Grey Cyan", 1);
  EXPECT_EQ(env_crosshair_color(), static_cast<int32_t>(RGB(127, 127, 127)));
  ::setenv("CROSSHAIRCOLOR", "no such colour", 1);
  EXPECT_EQ(env_crosshair_color(), white) << "a name the file does not hold";
  ::setenv("CROSSHAIRCOLOR", "bright_red", 1);
  ::setenv("MOCOLORFILE", "/no/such/colorfile", 1);
  EXPECT_EQ(env_crosshair_color(), white) << "an unreadable colour file";
  ::unsetenv("MOCOLORFILE");
}

TEST_F(Switches, GeometryTable) {
  // Fixed metrics make the expected rectangles independent of the machine.
  w32_set_metric(SM_CXSCREEN, 1024);
  w32_set_metric(SM_CYSCREEN, 768);
  w32_set_metric(SM_CYCAPTION, 18);
  w32_set_metric(SM_CYMENU, 20);
  struct Case {
    const char* what;
    WindowPlacement place;
    WindowSize size;
    RECT want;
    WindowSize sizeAfter;
  };
  // Some sums behind the table: mode 2 adds the menu's 20 to the height, 20 + 200 + 20 = 240; kind
  // 15 centres, (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284; a window 400 high at y 500 would
  // end at 900 and moves up to 768 - 400 = 368; kind 4 starts beyond the right edge and comes back
  // to 1024 - 300 = 724.
  const Case cases[] = {
      {"a 0 x 0 size record: mode 0, 300 x 300, no menu allowance", {0, 10, 20, 0, 0, 0, 0}, {2, 0, 0}, {10, 20, 310, 320}, {0, 300, 300}},
      {"mode 2 adds the menu bar", {0, 10, 20, 0, 0, 0, 0}, {2, 300, 200}, {10, 20, 310, 240}, {2, 300, 200}},
      {"kind 15 at point 15 on the screen", {15, 0, 0, -1, 15, 0, 0}, {1, 300, 200}, {362, 284, 662, 484}, {1, 300, 200}},
      {"kind 19 at point 11: (-300, -200) becomes (0, 0)", {19, 0, 0, -1, 11, 0, 0}, {1, 300, 200}, {0, 0, 300, 200}, {1, 300, 200}},
      {"400 high at y 500 is moved up to 368", {6, 0, 500, -1, 0, 0, 0}, {1, 300, 400}, {0, 368, 300, 768}, {1, 300, 400}},
      {"kind 8 is placed at (0, 0)", {8, 40, 40, -1, 0, 0, 0}, {1, 300, 200}, {0, 0, 300, 200}, {1, 300, 200}},
      {"no placement", {-99999, 40, 40, -1, 0, 0, 0}, {1, 300, 200}, {0, 0, 300, 200}, {1, 300, 200}},
      {"larger than the screen: cut to it", {0, 0, 0, 0, 0, 0, 0}, {1, 2000, 900}, {0, 0, 1024, 768}, {1, 2000, 900}},
      {"kind 4: right of the screen, moved back onto it", {4, 0, 0, -1, 11, 0, 0}, {1, 300, 200}, {724, 0, 1024, 200}, {1, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy because the call writes defaults back into the size: the 0 x 0 record comes
    // out as mode 0 and 300 wide. The cut to the screen affects the rectangle only, so 2000 stays
    // 2000.
    WindowSize size = c.size;
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(window_initial_rect(0, &c.place, &size, &r), 1);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.want.left, c.want.top, c.want.right, c.want.bottom}));
    EXPECT_EQ(size.mode, c.sizeAfter.mode);
    EXPECT_EQ(size.width, c.sizeAfter.width);
  }
  WindowSize s{0, 0, 0};
  ASSERT_EQ(window_size_by_kind(2, &s), 1);
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.width, 682);
  EXPECT_EQ(s.height, 750);
  // Values that no kind would give by chance, to show that an unknown kind returns 0 and leaves
  // the record alone.
  s = WindowSize{7, 8, 9};
  EXPECT_EQ(window_size_by_kind(6, &s), 0);
  EXPECT_EQ(s.mode, 7) << "unchanged";
}

TEST_F(Switches, StaggeredWindowsWrapAfterTheNineteenth) {
  WindowPlacement p{-1, 0, 0, 0, 0, 0, 0};
  int16_t x = 0, y = 0;
  std::vector<int> at;
  // The stagger position is kept between calls. It goes from 50 in steps of 25, so the 19th window
  // is at 50 + 18 x 25 = 500 and the next starts over at 50.
  for (int i = 0; i < 20; ++i) {
    window_position(0, &p, 100, 100, &x, &y);
    at.push_back(x);
    EXPECT_EQ(y, x);
  }
  EXPECT_EQ(at[0], 50);
  EXPECT_EQ(at[18], 500);
  EXPECT_EQ(at[19], 50) << "the 20th staggered window";
}

TEST_F(Switches, ReferenceWindowsComeFromTheFinder) {
  w32test::register_test_class("RefTest");
  // Static so that the finder, a lambda without captures, can reach it.
  static HWND ref = nullptr;
  ref = CreateWindowExA(0, "RefTest", "ref", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // The finder's result tells whether the lookup worked, apart from the window itself: 7 gives the
  // window, -12 fails, and other numbers succeed without setting one.
  window_set_reference_finder([](int32_t reference, HWND* w) -> int16_t {
    if (reference == 7) {
      *w = ref;
      return 1;
    }
    return reference == -12 ? int16_t{0} : int16_t{1};
  });
  int16_t ax, ay, rw, rh;
  // The reference covers (100, 50) to (300, 150), so point 19 is its lower right corner. Point 0
  // below is the upper left one, with the offsets 5 and 6 added.
  ASSERT_EQ(window_anchor_point(7, 0, 19, 0, 0, &ax, &ay, &rw, &rh), 1);
  EXPECT_EQ(ax, 300);
  EXPECT_EQ(ay, 150);
  EXPECT_EQ(rw, 200);
  ASSERT_EQ(window_anchor_point(7, 0, 0, 5, 6, &ax, &ay, &rw, &rh), 1);
  EXPECT_EQ(ax, 105);
  EXPECT_EQ(ay, 56);
  EXPECT_EQ(window_anchor_point(-12, 0, 11, 0, 0, &ax, &ay, &rw, &rh), 0) << "a failed view lookup";
  // Kind 2 at point 11 puts the window's upper left corner on the lower left corner of the
  // reference, (100, 150), so it hangs directly beneath.
  WindowPlacement below{2, 0, 0, 7, 11, 0, 0};
  int16_t x, y;
  window_position(0, &below, 50, 50, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 150);
}

}  // namespace
