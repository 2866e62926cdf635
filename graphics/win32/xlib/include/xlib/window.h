// Window layer: reporting window wrappers, and the page transforms between map or world
// coordinates and the device pixels of a window.
//
// A canvas draws on a square page of 0 to 100 on both axes, fitted to the smaller side of the
// client area, origin at its bottom-left corner, y upwards. Device values are 16-bit, truncated
// toward zero and held to -16383..16383, so that a point far off the canvas stays off it instead
// of wrapping round to the other side.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Reporting wrappers: a failed call is reported (the name in the comment) and the wrapper
// returns the call's result in 16 bits (1 success, 0 after a reported failure).
// "GetModuleHandle", "CreateWindow": the window, or null.
HWND xl_create_window(const char* className, const char* title, DWORD style, const RECT* rect, HWND parent,
                      HMENU menuOrId);
int16_t xl_adjust_window_rect(RECT* rect, DWORD style);  // "AdjustWindowRect", no menu
int16_t xl_move_window(HWND window, const RECT* rect);   // "SetWindowPos"
int16_t xl_get_window_rect(HWND window, RECT* rect);     // "GetWindowRect"
// The rectangle in the parent's client coordinates (screen coordinates for a window without
// parent or owner); the status of GetWindowRect.
int16_t xl_get_child_rect(HWND window, RECT* rect);
// Topmost (flag 1, brought to the foreground first) or not topmost; never moved or resized.
int16_t xl_raise_window(HWND window, int topmost);
int16_t xl_get_client_rect(HWND window, RECT* rect);  // "GetClientRect"
int16_t xl_screen_to_client(HWND window, POINT* point);
int16_t xl_client_to_screen(HWND window, POINT* point);
BOOL xl_invalidate_window(HWND window);  // unreported
BOOL xl_update_window(HWND window);      // unreported

// px = a*x + b*y + c, py = d*x + e*y + f.
struct MapToPage {
  float a, b, c, d, e, f;
};
// Only a, b, d, e are used: the 2 x 2 inverse of the map-to-page matrix.
struct PageToMap {
  float a, b, c, d, e, f;
};
// mx = A*X + B*Y + C, my = D*X + E*Y + F; MapToWorld is its inverse, laid out the same way.
struct WorldToMap {
  double a, b, c, d, e, f;
};
struct MapToWorld {
  double a, b, c, d, e, f;
};
struct page_transform_block {
  MapToPage mapToPage;
  PageToMap pageToMap;
  WorldToMap worldToMap;
  MapToWorld mapToWorld;
  int32_t world;  // 1: the caller's coordinates are world coordinates
};

constexpr int16_t kDeviceLimit = 16383;
// A device value from a scaled page value: truncated toward zero, held to +-kDeviceLimit.
int16_t page_device_value(double v);

// The page scale s = min(client width, height) / 100 and the client height (device y of page 0).
int16_t page_scale(HWND window, float* scale, int16_t* clientHeight);
int16_t page_extent(HWND window, float* extent);
int16_t page_coord_to_device(HWND window, float value, const MapToPage* m, int16_t* out);
int16_t page_map_to_device(HWND window, float x, float y, const MapToPage* m, int16_t* dx, int16_t* dy);
int16_t page_world_to_device(HWND window, double x, double y, const WorldToMap* w, const MapToPage* m, int16_t* dx,
                             int16_t* dy);
int16_t page_point_to_device(HWND window, int32_t world, double x, double y, const WorldToMap* w, const MapToPage* m,
                             int16_t* dx, int16_t* dy);
// Device to page to map. An empty client area (s = 0) gives status 0 and zero outputs.
int16_t page_device_to_map(HWND window, int16_t dx, int16_t dy, const MapToPage* m, const PageToMap* inv, float* x,
                           float* y);
int16_t page_device_to_world(HWND window, int16_t dx, int16_t dy, const MapToPage* m, const PageToMap* inv,
                             const MapToWorld* w, double* x, double* y);
int16_t page_device_to_point(HWND window, int32_t world, int16_t dx, int16_t dy, const MapToPage* m,
                             const PageToMap* inv, const MapToWorld* w, double* x, double* y);
// A horizontal length in pixels, with the length's sign.
int16_t page_length_to_device(HWND window, int32_t world, float length, const WorldToMap* w, const MapToPage* m,
                              int16_t* out);
