// Window wrappers and page transforms.
#include "xlib/window.h"

#include <algorithm>
#include <cmath>

#include "win32/kernel.h"
#include "win32/window.h"
#include "xlib/error.h"

namespace {

// Wraps window calls with error reports and converts points between world, map, page and device
// coordinates. Going to the device, a point passes through WorldToMap, then MapToPage, then a
// scale taken from the window's current client size, and y is flipped because device y grows
// downwards. The way back undoes these steps in reverse order. The scale is read afresh on each
// conversion, so results follow a resize.
const char* const kSource = "graphics/win32/xlib/window";

// Returns the low 16 bits of the API result, so 0 still means failure after the report.
int16_t checked(BOOL ok, int line, const char* call) {
  if (!ok) report_api_error(kSource, line, call, GetLastError());
  return static_cast<int16_t>(ok & 0xFFFF);
}

// The client rectangle, zero when it cannot be read.
RECT client(HWND window) {
  RECT r{0, 0, 0, 0};
  xl_get_client_rect(window, &r);
  return r;
}

double scale_of(HWND window) {
  float extent = 0;
  page_extent(window, &extent);
  // One page unit is a hundredth of the shorter client side: 800 by 600 pixels gives 6 pixels per
  // unit. An empty client area gives 0.
  return extent / 100.0;
}

}  // namespace

HWND xl_create_window(const char* className, const char* title, DWORD style, const RECT* rect, HWND parent,
                      HMENU menuOrId) {
  HMODULE module = GetModuleHandleA(nullptr);
  if (!module) {
    report_api_error(kSource, __LINE__, "GetModuleHandle", GetLastError());
    return nullptr;
  }
  // The rectangle holds corners but the call wants a size, so left 10 and right 110 become a width
  // of 100. For a child window the menu argument carries the control's id.
  HWND w = CreateWindowExA(0, className, title, style, rect->left, rect->top, rect->right - rect->left,
                           rect->bottom - rect->top, parent, menuOrId, module, nullptr);
  if (!w) report_api_error(kSource, __LINE__, "CreateWindow", GetLastError());
  return w;
}

// Grows a client rectangle in place to the outer window size; FALSE means no menu bar is allowed
// for.
int16_t xl_adjust_window_rect(RECT* rect, DWORD style) {
  return checked(AdjustWindowRect(rect, style, FALSE), __LINE__, "AdjustWindowRect");
}

int16_t xl_move_window(HWND window, const RECT* r) {
  return checked(MoveWindow(window, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE), __LINE__,
                 "SetWindowPos");
}

int16_t xl_get_window_rect(HWND window, RECT* rect) {
  return checked(GetWindowRect(window, rect), __LINE__, "GetWindowRect");
}

int16_t xl_get_child_rect(HWND window, RECT* rect) {
  int16_t s = checked(GetWindowRect(window, rect), __LINE__, "GetWindowRect");
  HWND parent = GetParent(window);
  POINT tl{rect->left, rect->top}, br{rect->right, rect->bottom};
  // The corners are replaced only when both conversions succeed; otherwise `rect` stays in screen
  // coordinates.
  if (ScreenToClient(parent, &tl) && ScreenToClient(parent, &br)) *rect = RECT{tl.x, tl.y, br.x, br.y};
  return s;
}

// A `topmost` of 1 also brings the window to the foreground; other values take it out of the
// topmost group.
int16_t xl_raise_window(HWND window, int topmost) {
  RECT r;
  int16_t s = xl_get_window_rect(window, &r);
  if (s == 0) return s;
  HWND after = HWND_NOTOPMOST;
  if (topmost == 1) {
    SetForegroundWindow(window);
    after = HWND_TOPMOST;
  }
  // SWP_NOSIZE and SWP_NOMOVE make the call ignore the rectangle; only the stacking order and the
  // frame are refreshed.
  return checked(SetWindowPos(window, after, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED),
                 __LINE__, "SetWindowPos");
}

int16_t xl_get_client_rect(HWND window, RECT* rect) {
  return checked(GetClientRect(window, rect), __LINE__, "GetClientRect");
}

int16_t xl_screen_to_client(HWND window, POINT* p) {
  return checked(ScreenToClient(window, p), __LINE__, "ScreenToClient");
}

int16_t xl_client_to_screen(HWND window, POINT* p) {
  return checked(ClientToScreen(window, p), __LINE__, "ClientToScreen");
}

// Marks the whole client area for erasing and repainting later; xl_update_window makes a pending
// repaint happen at once.
BOOL xl_invalidate_window(HWND window) { return InvalidateRect(window, nullptr, TRUE); }
BOOL xl_update_window(HWND window) { return UpdateWindow(window); }

// Drops the fraction towards zero, so 12.9 gives 12 and -12.9 gives -12, and limits the value
// before the cast.
int16_t page_device_value(double v) {
  double t = std::trunc(v);
  // The negated test is also true for NaN, which becomes 0.
  if (!(t >= -kDeviceLimit)) t = std::isnan(t) ? 0 : -kDeviceLimit;
  if (t > kDeviceLimit) t = kDeviceLimit;
  return static_cast<int16_t>(t);
}

int16_t page_extent(HWND window, float* extent) {
  *extent = -1.0f;
  RECT r = client(window);
  *extent = static_cast<float>(std::min(r.right - r.left, r.bottom - r.top));
  return 1;
}

int16_t page_scale(HWND window, float* scale, int16_t* clientHeight) {
  *scale = static_cast<float>(scale_of(window));
  RECT r = client(window);
  *clientHeight = static_cast<int16_t>(r.bottom - r.top);
  return 1;
}

// Converts one value with just `e` and `f`, and does not flip it against the client height.
int16_t page_coord_to_device(HWND window, float value, const MapToPage* m, int16_t* out) {
  *out = page_device_value((m->e * static_cast<double>(value) + m->f) * scale_of(window));
  return 1;
}

int16_t page_map_to_device(HWND window, float x, float y, const MapToPage* m, int16_t* dx, int16_t* dy) {
  // Sums in long double and rounds to float once per coordinate.
  long double lx = x, ly = y;
  float px = static_cast<float>(m->b * ly + m->a * lx + m->c);
  float py = static_cast<float>(m->d * lx + m->e * ly + m->f);
  double s = scale_of(window);
  *dx = page_device_value(s * px);
  // Truncated before the flip: with height 600 and a scaled y of 150.7, the result is 600 - 150 =
  // 450, where truncating afterwards would give 449.
  double q = std::trunc(s * py);
  RECT r = client(window);
  *dy = page_device_value((r.bottom - r.top) - q);
  return 1;
}

int16_t page_world_to_device(HWND window, double x, double y, const WorldToMap* w, const MapToPage* m, int16_t* dx,
                             int16_t* dy) {
  long double lx = x, ly = y;
  float mx = static_cast<float>(w->a * lx + w->b * ly + w->c);
  float my = static_cast<float>(w->d * lx + w->e * ly + w->f);
  return page_map_to_device(window, mx, my, m, dx, dy);
}

int16_t page_point_to_device(HWND window, int32_t world, double x, double y, const WorldToMap* w, const MapToPage* m,
                             int16_t* dx, int16_t* dy) {
  // Only the value 1 means world coordinates; otherwise x and y are taken as map coordinates and
  // narrowed to float.
  if (world == 1) return page_world_to_device(window, x, y, w, m, dx, dy);
  return page_map_to_device(window, static_cast<float>(x), static_cast<float>(y), m, dx, dy);
}

int16_t page_device_to_map(HWND window, int16_t dx, int16_t dy, const MapToPage* m, const PageToMap* inv, float* x,
                           float* y) {
  RECT r = client(window);
  int16_t h = static_cast<int16_t>(r.bottom - r.top);
  float s = static_cast<float>(scale_of(window));
  // An empty or unreadable client area would mean dividing by zero below.
  if (s == 0.0f) {
    *x = 0;
    *y = 0;
    return 0;
  }
  // Undoes the flip: in an 800 by 600 window, device (300, 450) gives v = 150 and, at scale 6,
  // page (50, 25) before the offsets are taken off.
  int16_t v = static_cast<int16_t>(h - dy);
  // The offsets `c` and `f` come off here, so `inv` supplies just its a, b, d and e factors.
  float px = static_cast<float>(dx / s - m->c);
  float py = static_cast<float>(v / s - m->f);
  *x = inv->b * py + inv->a * px;
  *y = inv->e * py + inv->d * px;
  return 1;
}

int16_t page_device_to_world(HWND window, int16_t dx, int16_t dy, const MapToPage* m, const PageToMap* inv,
                             const MapToWorld* w, double* x, double* y) {
  float mx = 0, my = 0;
  int16_t s = page_device_to_map(window, dx, dy, m, inv, &mx, &my);
  if (s != 1) {
    *x = 0;
    *y = 0;
    return s;
  }
  *x = w->a * mx + w->b * my + w->c;
  *y = w->e * my + w->d * mx + w->f;
  return 1;
}

int16_t page_device_to_point(HWND window, int32_t world, int16_t dx, int16_t dy, const MapToPage* m,
                             const PageToMap* inv, const MapToWorld* w, double* x, double* y) {
  if (world == 1) return page_device_to_world(window, dx, dy, m, inv, w, x, y);
  float mx = 0, my = 0;
  int16_t s = page_device_to_map(window, dx, dy, m, inv, &mx, &my);
  *x = mx;
  *y = my;
  return s;
}

// Converts (length, 0) and (0, 0) and subtracts their device x values, which cancels the offsets.
// Each end is truncated separately: ends at 10.6 and 16.1 give 16 - 10 = 6 for a length of 5.5.
// The result is negative if the transform reverses x.
int16_t page_length_to_device(HWND window, int32_t world, float length, const WorldToMap* w, const MapToPage* m,
                              int16_t* out) {
  int16_t x1 = 0, y1 = 0, x0 = 0, y0 = 0;
  int16_t s = page_point_to_device(window, world, length, 0, w, m, &x1, &y1);
  if (s != 1) return s;
  s = page_point_to_device(window, world, 0, 0, w, m, &x0, &y0);
  if (s != 1) return s;
  *out = static_cast<int16_t>(x1 - x0);
  return 1;
}
