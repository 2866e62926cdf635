// Window layer: pictures of what the layer drew (a window with its children and its frame, a
// bitmap, the composed screen), PNG files of them, and the exact comparison with a golden PNG.
// libpng is loaded when the first PNG is read or written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

// Pixels row by row from the top-left, each a COLORREF (0x00BBGGRR); a monochrome bitmap gives
// black and white.
struct W32Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  bool operator==(const W32Picture& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

// The window as it shows: its frame, caption and menu bar painted in the system colours, its
// client area, and its visible children on top in z-order. Empty for an invalid window.
W32Picture w32_window_picture(HWND hwnd);
// Empty for an invalid bitmap.
W32Picture w32_bitmap_picture(HBITMAP bitmap);
// The desktop and the visible top-level windows on it, the lowest in z-order first.
W32Picture w32_screen_picture();

// 8-bit RGB PNG files. False with the reason in `error`.
bool w32_write_png(const W32Picture& picture, const std::string& path, std::string* error);
bool w32_read_png(const std::string& path, W32Picture* out, std::string* error);

// True when the picture equals the golden PNG pixel for pixel. Otherwise the picture is written
// beside it as NAME.actual.png (and, when the golden exists, NAME.diff.png: the golden dimmed,
// differing pixels in red) and `report` says what differs.
bool w32_match_png(const W32Picture& picture, const std::string& golden, std::string* report);
