// Fuzz target: BMP files read into bitmaps by the window layer (picture buttons, icon items).
// Input: the file. A file is either refused with nothing made or gives a bitmap of its size.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "win32/bitmap.h"
#include "win32/dc.h"
#include "win32/font.h"
#include "win32/inspect.h"
#include "xlib/bitmap.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  ::setenv("ZEM_WINDOWS", "headless", 1);
  const std::string dir = fuzz::scratch() + "/bmp", path = dir + "/picture.bmp";
  ::mkdir(dir.c_str(), 0700);
  fuzz::clear(dir);
  fuzz::put_or_special(path, std::string_view(reinterpret_cast<const char*>(data), size));
  HDC dc = GetDC(nullptr);
  int before = w32_live_objects("bitmap");
  HBITMAP b = nullptr;
  int32_t w = -1, h = -1;
  int16_t s = bmp_load(dc, path.c_str(), &b, &w, &h);
  if (s == 1) {
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    check(bm.bmWidth == w && bm.bmHeight == h);
    DeleteObject(b);
  } else {
    check(s == 0 && b == nullptr);
  }
  check(w32_live_objects("bitmap") == before);
  ReleaseDC(nullptr, dc);
  return 0;
}
