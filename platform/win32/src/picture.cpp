// Pictures of windows (composed from each window's own surface, children on top), bitmaps and
// the screen; PNG files through libpng's simplified interface, loaded when the first PNG is read
// or written; the exact comparison with a golden file.
#include <png.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "gdi.h"

namespace w32 {

namespace {

struct Png {
  // Set before the load is attempted, so a failed load is not repeated on later calls.
  bool tried = false;
  // Also serves as the flag for the whole library: null means that none of the four functions may
  // be used.
  decltype(&png_image_write_to_file) write = nullptr;
  decltype(&png_image_begin_read_from_file) begin = nullptr;
  decltype(&png_image_finish_read) finish = nullptr;
  decltype(&png_image_free) free = nullptr;
};

Png& png() {
  static Png p;
  if (p.tried) return p;
  p.tried = true;
  // The library is never closed, since the function pointers kept in the static object must stay
  // valid.
  void* so = ::dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (!so) return p;
  p.write = reinterpret_cast<decltype(&png_image_write_to_file)>(::dlsym(so, "png_image_write_to_file"));
  p.begin = reinterpret_cast<decltype(&png_image_begin_read_from_file)>(::dlsym(so, "png_image_begin_read_from_file"));
  p.finish = reinterpret_cast<decltype(&png_image_finish_read)>(::dlsym(so, "png_image_finish_read"));
  p.free = reinterpret_cast<decltype(&png_image_free)>(::dlsym(so, "png_image_free"));
  // A library lacking one of the functions counts as absent, so callers need to test write alone,
  // even for reading.
  if (!p.write || !p.begin || !p.finish || !p.free) p.write = nullptr;
  return p;
}

constexpr const char kNoPng[] = "The PNG library libpng16.so.16 cannot be loaded: install the Debian package libpng16-16";

W32Picture picture_of(const Surface& s) {
  W32Picture p;
  p.width = s.width;
  p.height = s.height;
  p.pixels.assign(s.px.begin(), s.px.end());
  return p;
}

// Turns "a/button.png" into "a/button", to which w32_match_png adds its own endings. A name
// without the ending, or one that is just ".png", comes back whole.
std::string stem(const std::string& golden) {
  return golden.size() > 4 && golden.compare(golden.size() - 4, 4, ".png") == 0 ? golden.substr(0, golden.size() - 4) : golden;
}

}  // namespace

// Draws a window and, recursively, its visible children into out. The point x, y is where the
// window's top left corner lands in out, and may be negative; clip is in the coordinates of out
// too.
void compose(Window* w, Surface& out, int x, int y, const RECT& clip) {
  paint_nonclient(w);
  Surface* s = window_surface(w);
  // The part to copy is the overlap of the clip, the window and the output. A window at x = -5
  // starts at column 0 of out, and its rows are then read from their column 5.
  RECT c{std::max<LONG>(clip.left, std::max(x, 0)), std::max<LONG>(clip.top, std::max(y, 0)),
         std::min<LONG>(clip.right, std::min(x + s->width, out.width)), std::min<LONG>(clip.bottom, std::min(y + s->height, out.height))};
  for (int py = c.top; py < c.bottom; ++py) {
    const uint32_t* from = s->row(py - y) + (c.left - x);
    std::copy(from, from + (c.right - c.left), out.row(py) + c.left);
  }
  RECT in = insets(w);
  SIZE cs = client_size(w);
  // Child rectangles are relative to the parent's client area, so its origin in out is the base
  // for placing them.
  RECT client{x + in.left, y + in.top, x + in.left + cs.cx, y + in.top + cs.cy};
  RECT inner;
  // The children get the client area cut by this window's own clip. Each level narrows it further,
  // so a grandchild cannot draw outside any of its ancestors.
  if (!IntersectRect(&inner, &client, &c)) return;
  // Children from the bottom of the z-order up.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* k = win(*it);
    // Skipping a hidden child skips everything below it as well.
    if (!k || !(k->style & WS_VISIBLE)) continue;
    compose(k, out, client.left + k->rect.left, client.top + k->rect.top, inner);
  }
}

}  // namespace w32

using namespace w32;

// The window is placed at 0, 0 whatever its position on the screen. Its own WS_VISIBLE style is
// not tested, because compose checks only children, so a hidden window can be pictured too.
W32Picture w32_window_picture(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w) return W32Picture{};
  Surface* s = window_surface(w);
  Surface out(s->width, s->height, false, 0);
  compose(w, out, 0, 0, RECT{0, 0, out.width, out.height});
  return picture_of(out);
}

W32Picture w32_bitmap_picture(HBITMAP bitmap) {
  GdiObject* b = gdi_object(hv(bitmap), Gdi::Bitmap);
  return b ? picture_of(*b->surface) : W32Picture{};
}

W32Picture w32_screen_picture() {
  ready();
  Window* desk = win(g.desktop);
  // A copy, so that composing the windows does not draw into the desktop's own surface.
  Surface out = *window_surface(desk);
  RECT all{0, 0, out.width, out.height};
  for (auto it = desk->children.rbegin(); it != desk->children.rend(); ++it) {
    Window* t = win(*it);
    if (!t || !(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE)) continue;
    // Top-level rectangles are used as screen coordinates directly, with no client origin added.
    compose(t, out, t->rect.left, t->rect.top, all);
  }
  return picture_of(out);
}

bool w32_write_png(const W32Picture& picture, const std::string& path, std::string* error) {
  Png& p = png();
  if (!p.write) {
    if (error) *error = kNoPng;
    return false;
  }
  if (picture.width <= 0 || picture.height <= 0) {
    if (error) *error = "An empty picture cannot be written to " + path;
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    // A COLORREF holds red in its lowest byte, while the file needs the bytes in the order red,
    // green, blue: 0x0000ff becomes 255, 0, 0.
    COLORREF c = picture.pixels[i];
    rgb[3 * i] = GetRValue(c);
    rgb[3 * i + 1] = GetGValue(c);
    rgb[3 * i + 2] = GetBValue(c);
  }
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version set before its
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // The zero row stride means rows packed without padding, which matches how rgb was filled.
  if (!p.write(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    if (error) *error = "Cannot write " + path + ": " + image.message;
    p.free(&image);
    return false;
  }
  return true;
}

// Reads a file into 8-bit RGB and then into COLORREF pixels. *out is written only after the whole
// file has been decoded, so a failure leaves it unchanged.
bool w32_read_png(const std::string& path, W32Picture* out, std::string* error) {
  Png& p = png();
  if (!p.write) {
    if (error) *error = kNoPng;
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!p.begin(&image, path.c_str())) {
    if (error) *error = "Cannot read " + path + ": " + image.message;
    p.free(&image);
    return false;
  }
  // The format is chosen between the two calls: the first has filled in the size, and both
  // PNG_IMAGE_SIZE and the conversion in the second depend on the format.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!p.finish(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (error) *error = "Cannot read " + path + ": " + image.message;
    p.free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
  for (size_t i = 0; i < out->pixels.size(); ++i) out->pixels[i] = RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return true;
}

// Returns true only when size and every pixel agree, and then writes no files and leaves *report
// alone. Otherwise it tries to save the picture beside the golden file as .actual.png and, when
// the sizes agree, a marked copy as .diff.png.
bool w32_match_png(const W32Picture& picture, const std::string& golden, std::string* report) {
  std::string base = stem(golden);
  std::string actual = base + ".actual.png", diff = base + ".diff.png";
  W32Picture want;
  std::string error;
  // Stores the message if the caller wants one; the returns below use the comma operator to report
  // and yield false at once.
  auto say = [&](const std::string& s) {
    if (report) *report = s;
  };
  if (!w32_read_png(golden, &want, &error)) {
    std::string wrote;
    if (!w32_write_png(picture, actual, &wrote)) return say(error + "; " + wrote), false;
    return say(error + "; the picture is in " + actual), false;
  }
  // The sizes must agree before the loop, which uses one index for both pictures.
  if (want.width != picture.width || want.height != picture.height) {
    w32_write_png(picture, actual, nullptr);
    return say(golden + " is " + std::to_string(want.width) + " x " + std::to_string(want.height) + ", the picture " +
               std::to_string(picture.width) + " x " + std::to_string(picture.height) + "; the picture is in " + actual),
           false;
  }
  size_t differ = 0, first = 0;
  W32Picture marks = want;
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    COLORREF a = want.pixels[i];
    if (a == picture.pixels[i]) {
      // Equal pixels are faded towards white so that the red marks stand out. 192 + 255 / 4 is
      // exactly 255, so the sum still fits a byte.
      marks.pixels[i] = RGB(static_cast<BYTE>(192 + GetRValue(a) / 4), static_cast<BYTE>(192 + GetGValue(a) / 4),
                            static_cast<BYTE>(192 + GetBValue(a) / 4));
      continue;
    }
    if (differ++ == 0) first = i;
    marks.pixels[i] = RGB(255, 0, 0);
  }
  if (differ == 0) return true;
  w32_write_png(picture, actual, nullptr);
  w32_write_png(marks, diff, nullptr);
  char at[96];
  // The index runs along the rows: at width 100, index 250 is (50, 2). The colours are printed as
  // COLORREF values, so pure red reads 0x0000ff.
  std::snprintf(at, sizeof at, "first at (%zu, %zu): 0x%06x, golden 0x%06x", first % static_cast<size_t>(want.width),
                first / static_cast<size_t>(want.width), static_cast<unsigned>(picture.pixels[first]),
                static_cast<unsigned>(want.pixels[first]));
  return say(std::to_string(differ) + " pixels differ from " + golden + ", " + at + "; see " + actual + " and " + diff),
         false;
}
