// Display switches and window geometry.
#include "widgets/switches.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/bands.h"
#include "driver/color.h"
#include "driver/colorname.h"
#include "mobase/display.h"
#include "mobase/mes.h"
#include "mobase/textfn.h"
#include "widgets/mdi.h"
#include "win32/metrics.h"
#include "xlib/window.h"

namespace {

// Turns environment variables into the values the display code asks for, and works out where a new
// window opens. For the geometry, window_initial_rect first settles the size with
// window_frame_size and hands it to window_position, which takes a cascade step, fixed
// coordinates, or an anchor from window_anchor_point that window_place turns into a top-left
// corner. The canvas colour, the cascade step and the reference finder stay set between calls
// until switches_reset_for_tests puts back their starting values.
int32_t g_plixCanvasColor = 1;
int16_t g_cascade = 50;
ReferenceWindowFinder g_finder = nullptr;

// True when the value begins with the word, letters in either case.
bool begins(const char* value, const char* word) {
  // Only the value is raised to upper case, so word must be given in capitals. A value shorter
  // than the word stops at its terminator, which differs from the letter expected; a longer one
  // such as "offline" still matches "OFF".
  for (; *word; ++word, ++value)
    if (std::toupper(static_cast<unsigned char>(*value)) != *word) return false;
  return true;
}

int32_t flag(const char* name, const char* word, int32_t whenWord, int32_t otherwise) {
  const char* v = VELK_getenv(name);
  if (!v) return otherwise;
  return begins(v, word) ? whenWord : otherwise;
}

// A whole number (blanks around it allowed), or false.
bool whole_number(const char* v, long* out) {
  while (*v == ' ') ++v;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // Without this test a text with no digits would pass as 0, since strtol then leaves end at the
  // start.
  if (end == v) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *out = n;
  return true;
}

// An unset variable gives the fallback silently; a bad one gives it with a warning.
// ZEMMAXBUFPOINTS set to "100" is below 511, so 12000 is used and the message says so.
int32_t buffer_size(const char* name, long minimum, int32_t fallback, const char* unit) {
  const char* v = VELK_getenv(name);
  if (!v) return fallback;
  long n = 0;
  if (whole_number(v, &n) && n >= minimum && n <= 0x7FFFFFFF) return static_cast<int32_t>(n);
  std::string text = std::string(name) + " \"" + v + "\" is not a number of at least " + std::to_string(minimum) +
                     " " + unit + ": " + std::to_string(fallback) + " is used";
  warnC(text.c_str(), -1);
  return fallback;
}

}  // namespace

int32_t env_dynamic_pan() {
  const char* v = VELK_getenv("ZEMDYNAMICPAN");
  if (!v || !begins(v, "ON")) return 0;
  char who[64];
  int32_t length = 0;
  meswhoC(who, sizeof who, length);
  // The name buffer starts uninitialised, so the length is tested before strcmp reads it.
  return length > 0 && std::strcmp(who, "ZEMEDIT") == 0 ? 1 : 0;
}

int32_t env_canvas_color() {
  // Here the value from set_canvas_color counts and CANVASCOLOR is not looked at.
  if (bAm_I_PLIX()) return g_plixCanvasColor;
  return flag("CANVASCOLOR", "WHITE", 0, 1);
}

int32_t set_canvas_color(int32_t colour) {
  g_plixCanvasColor = colour;
  return colour;
}

int32_t env_use_draw_buffer() { return flag("ZEMUSEDRAWBUFFER", "OFF", 0, 1); }
int32_t env_max_buf_points() { return buffer_size("ZEMMAXBUFPOINTS", 511, 12000, "points"); }
int32_t env_max_buf_arcs() { return buffer_size("ZEMMAXBUFARCS", 2, 1500, "lines"); }
int32_t env_use_backing_store() { return flag("USEBACKINGSTORE", "OFF", 0, 1); }
int32_t env_mdi_app() { return flag("ZEMMDIAPP", "ON", 1, 0); }
int32_t env_pen() { return flag("MOSTYL", "OFF", 0, 1); }

const char* env_crosshair_color_name() {
  const char* v = VELK_getenv("CROSSHAIRCOLOR");
  return v ? v : "";
}

int32_t env_crosshair_color() {
  const int32_t white = static_cast<int32_t>(RGB(255, 255, 255));
  const char* name = VELK_getenv("CROSSHAIRCOLOR");
  ColorSpec spec{};
  // An unset variable and a name that cannot be converted both end in white.
  if (!name || colorname_to_cmyk(name, 0, &spec) != 0) return white;
  int16_t r = 0, g = 0, b = 0;
  cmyk_to_rgb(spec.cyan, spec.magenta, spec.yellow, spec.black, &r, &g, &b);
  return static_cast<int32_t>(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
}
int32_t env_pan_zoom() { return flag("ZEMPANZOOM", "OFF", 0, 1); }
int32_t env_window_stats() { return flag("ZEMWINDOWSTATS", "OFF", 0, 1); }

void window_set_reference_finder(ReferenceWindowFinder finder) { g_finder = finder; }

int16_t window_size_by_kind(int32_t kind, WindowSize* size) {
  int16_t W = 0, H = 0, C = 0;
  sys_screen_size(&W, &H);
  sys_caption_height(&C);
  int32_t w = 0, h = 0;
  switch (kind) {
    case 1: w = 640, h = 480; break;
    // The fraction is cut, not rounded: a screen 1000 wide gives 666. The caption height is taken
    // off the full screen height.
    case 2: w = static_cast<int32_t>(static_cast<float>(W) * 0.6666666666666666), h = H - C; break;
    case 3: w = W, h = H - 120; break;
    case 4: w = W, h = H; break;
    case 5: w = 64, h = 64; break;
    default: return 0;
  }
  *size = WindowSize{2, w, h};
  return 1;
}

int16_t window_frame_size(WindowSize* size, int16_t* width, int16_t* height) {
  int32_t w, h;
  // An unusable size is replaced in the caller's record too, and this call adds no menu height to
  // the 300.
  if (size->width <= 0 || size->height <= 0) {
    *size = WindowSize{0, 300, 300};
    w = h = 300;
  } else {
    w = size->width;
    h = size->height;
    // Any mode but 1 has the menu height added, which includes the mode 2 that window_size_by_kind
    // stores. A full-screen height therefore grows here and is cut back to the screen below.
    if (size->mode != 1) {
      int16_t menu = 0;
      sys_menu_height(&menu);
      h += menu;
    }
  }
  if (w < 1) w = 10;
  if (h < 1) h = 10;
  int16_t W = 0, H = 0;
  sys_screen_size(&W, &H);
  if (w > W) w = W;
  if (h > H) h = H;
  *width = static_cast<int16_t>(w);
  *height = static_cast<int16_t>(h);
  return 1;
}

int16_t window_cascade_next(int16_t* value) {
  *value = g_cascade;
  g_cascade = static_cast<int16_t>(g_cascade + 25);
  // The steps run 50, 75 and so on up to 500; the next would be 525, so it starts again at 50.
  if (g_cascade > 500) g_cascade = 50;
  return 1;
}

int16_t window_anchor_point(int32_t reference, int32_t, int32_t point, int32_t dx, int32_t dy, int16_t* ax,
                            int16_t* ay, int16_t* rw, int16_t* rh) {
  HWND window = nullptr;
  // Other references, such as -1 or -3, skip the finder and are measured against the whole screen.
  bool named = reference == -2 || reference >= 0 || reference <= -10;
  if (named && g_finder) {
    int16_t s = g_finder(reference, &window);
    // The finder's own status is passed on, and the four outputs are left untouched.
    if (s != 1) return s;
  }
  int32_t rx = 0, ry = 0, w = 0, h = 0;
  RECT r{0, 0, 0, 0};
  // The screen also stands in when the finder gave no window or its rectangle cannot be read.
  if (window && xl_get_window_rect(window, &r) == 1) {
    rx = r.left;
    ry = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
  } else {
    int16_t W = 0, H = 0;
    sys_screen_size(&W, &H);
    w = W;
    h = H;
  }
  int32_t right = rx + w, bottom = ry + h, cx = rx + w / 2, cy = ry + h / 2;
  int32_t x = rx, y = ry;
  // Points 12 to 19 walk the reference row by row: top, middle, bottom, each from left to right.
  // Only point 0 applies dx and dy; a number not listed, 11 among them, keeps the top-left corner.
  switch (point) {
    case 0: x = rx + dx, y = ry + dy; break;
    case 12: x = cx; break;
    case 13: x = right; break;
    case 14: y = cy; break;
    case 15: x = cx, y = cy; break;
    case 16: x = right, y = cy; break;
    case 17: y = bottom; break;
    case 18: x = cx, y = bottom; break;
    case 19: x = right, y = bottom; break;
    default: break;
  }
  *ax = static_cast<int16_t>(x);
  *ay = static_cast<int16_t>(y);
  *rw = static_cast<int16_t>(w);
  *rh = static_cast<int16_t>(h);
  return 1;
}

int16_t window_place(int16_t w, int16_t h, int32_t kind, int16_t ax, int16_t ay, int16_t rw, int16_t rh, int16_t ox,
                     int16_t oy, int16_t* x, int16_t* y) {
  int32_t px, py;
  // Kinds 1 to 4 put the window above, below, left or right of the reference, and 5 centres it; 2,
  // 4 and 5 add rw or rh to the anchor, so they fit an anchor at the reference's top-left corner.
  // Kinds 11 to 19 lay the window's own matching point on the anchor: for 15, a 200 by 100 window
  // at 500, 400 gets the corner 400, 350.
  switch (kind) {
    case 1: px = ax, py = ay - h; break;
    case 2: px = ax, py = ay + rh; break;
    case 3: px = ax - w, py = ay; break;
    case 4: px = ax + rw, py = ay; break;
    case 5: px = ax + (rw - w) / 2, py = ay + (rh - h) / 2; break;
    case 6: px = ax + ox, py = ay + oy; break;
    case 11: px = ax, py = ay; break;
    case 12: px = ax - w / 2, py = ay; break;
    case 13: px = ax - w, py = ay; break;
    case 14: px = ax, py = ay - h / 2; break;
    case 15: px = ax - w / 2, py = ay - h / 2; break;
    case 16: px = ax - w, py = ay - h / 2; break;
    case 17: px = ax, py = ay - h; break;
    case 18: px = ax - w / 2, py = ay - h; break;
    case 19: px = ax - w, py = ay - h; break;
    default: return 0;
  }
  int16_t W = 0, H = 0;
  sys_screen_size(&W, &H);
  // Pulls the window back from the right and bottom edges. The result can turn negative for a
  // window larger than the screen; window_position then raises it to 0.
  if (px + w > W) px = W - w;
  if (py + h > H) py = H - h;
  *x = static_cast<int16_t>(px);
  *y = static_cast<int16_t>(py);
  return 1;
}

int16_t window_position(int32_t reserved, const WindowPlacement* p, int16_t width, int16_t height, int16_t* x,
                        int16_t* y) {
  *x = 0;
  *y = 0;
  if (p->kind == -99999) return 0;
  if (p->kind == -1) {
    // One cascade step serves both axes, so successive windows move down a diagonal.
    window_cascade_next(x);
    *y = *x;
  } else if (p->kind == 0) {
    *x = static_cast<int16_t>(p->x);
    *y = static_cast<int16_t>(p->y);
  } else {
    int16_t ax = 0, ay = 0, rw = 0, rh = 0;
    int16_t s = window_anchor_point(p->reference, reserved, p->point, p->dx, p->dy, &ax, &ay, &rw, &rh);
    if (s != 1) return s;
    s = window_place(width, height, p->kind, ax, ay, rw, rh, static_cast<int16_t>(p->x), static_cast<int16_t>(p->y),
                     x, y);
    if (s != 1) return s;
  }
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
  return 1;
}

int16_t window_initial_rect(int32_t reserved, const WindowPlacement* place, WindowSize* size, RECT* rect) {
  int16_t w = 0, h = 0, x = 0, y = 0;
  // The size has to be settled first, because the placement subtracts it. The status of
  // window_position is not used: a refused placement leaves x and y at the 0 they were set to on
  // entry.
  window_frame_size(size, &w, &h);
  window_position(reserved, place, w, h, &x, &y);
  rect_set(rect, x, y, w, h);
  return 1;
}

void switches_reset_for_tests() {
  g_cascade = 50;
  g_finder = nullptr;
  g_plixCanvasColor = 1;
}
