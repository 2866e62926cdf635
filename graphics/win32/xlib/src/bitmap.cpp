// Bitmap files and button pictures.
#include "xlib/bitmap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "rasterfmt/bmp.h"
#include "rasterfmt/raster_types.h"
#include "win32/bitmap.h"
#include "win32/dc.h"
#include "win32/font.h"
#include "win32/kernel.h"
#include "win32/metrics.h"
#include "xlib/error.h"
#include "xlib/userfile.h"

namespace {

// Reads BMP files into device-dependent bitmaps, copies bitmaps to and from device contexts, and
// draws the parts of a picture button. A file is read whole and its header checked against its
// length before GDI gets the pixels. Most copies go through through_memory, which lends a memory
// DC with the bitmap selected and puts the old object back afterwards. Refused files lead to a
// warning, while failed GDI calls that are tested go through fail to report_api_error.
const char* const kSource = "graphics/win32/xlib/bitmap";
constexpr size_t kBitmapFileMax = 256u << 20;

// Must be called straight after the failed call, since another API call in between could replace
// the code GetLastError returns.
void fail(int line, const char* call) { report_api_error(kSource, line, call, GetLastError()); }

int16_t refuse(const char* path, const char* why) {
  std::string text = std::string(path) + ": " + why;
  warnC(text.c_str(), -1);
  return 0;
}

// Copies with a memory DC holding `bitmap` as source or target.
template <typename Copy>
void through_memory(HDC dc, HBITMAP bitmap, Copy copy) {
  // A bitmap can be selected into only one DC at a time, so it must not be selected elsewhere on
  // entry, and nested uses need two different bitmaps. After a reported failure the copy still
  // runs, which is why the clean-up tests both handles.
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) fail(__LINE__, "CreateCompatibleDC");
  HGDIOBJ old = SelectObject(mem, bitmap);
  if (!old) fail(__LINE__, "SelectObject");
  copy(mem);
  // Puts the old object back first, so that the bitmap is free again for other DCs.
  if (old) SelectObject(mem, old);
  if (mem) DeleteDC(mem);
}

// The line comes from the caller, so that a report points at the copy that failed and not at this
// helper.
void blit(HDC to, int x, int y, int w, int h, HDC from, int sx, int sy, int line) {
  if (!BitBlt(to, x, y, w, h, from, sx, sy, SRCCOPY)) fail(line, "BitBlt");
}

void line_through(HDC dc, const POINT* p, int n) {
  MoveToEx(dc, p[0].x, p[0].y, nullptr);
  // LineTo leaves out its end point, so the last point of the path is not drawn.
  for (int i = 1; i < n; ++i) LineTo(dc, p[i].x, p[i].y);
}

}  // namespace

int16_t bmp_load(HDC dc, const char* path, HBITMAP* bitmap, int32_t* width, int32_t* height) {
  std::string file;
  if (!xlib::read_user_file(path, kBitmapFileMax, &file)) return 0;
  // The header reader wants a stream, so the bytes in memory are opened as one. The buffer stays
  // alive after the close, for the colour table and pixels below.
  std::FILE* f = fmemopen(file.data(), file.size(), "rb");
  if (!f) return 0;
  BmpHeader hd;
  int32_t ok = bmp_read_header(f, kByteOrderLittle, &hd);
  std::fclose(f);
  if (ok != 0) return refuse(path, "not a BMP file, or its header describes no image the file holds");
  // Three planes count as one pixel of three times the depth: 8 bits in 3 planes become 24.
  const int32_t bits = hd.bits * (hd.planes == 3 ? 3 : 1);
  if (hd.compression != 0) return refuse(path, "a compressed BMP file (only uncompressed files are read)");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    return refuse(path, "a BMP file of a depth other than 1, 4, 8 or 24 bits");
  if (hd.info_size < 40) return refuse(path, "a BMP file with an old-style header");
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives
  // 32 bytes. The sum is done in 64 bits so that a large width does not wrap.
  const uint64_t row = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(hd.width) + 31) / 32 * 4;
  const uint64_t pixels = row * static_cast<uint64_t>(hd.height);
  // A count of 0, or one too large for the depth, means the full table, 256 entries at 8 bits. A
  // 24-bit file gets no table.
  const uint64_t colours = bits <= 8 ? (hd.colours_used && hd.colours_used < (1u << bits) ? hd.colours_used : 1u << bits) : 0;
  const uint64_t tableAt = 14 + static_cast<uint64_t>(hd.info_size);
  // Both ends are checked here because the table copy and CreateDIBitmap below read straight from
  // the file buffer.
  if (tableAt + colours * 4 > file.size() || hd.data_offset + pixels > file.size())
    return refuse(path, "a BMP file shorter than its header says");
  // Keeps room for one colour even without a table, since BITMAPINFO itself contains one entry.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(colours > 0 ? colours : 1) * 4, 0);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  // A negative height tells GDI that the first row is the top one. The plane count is 1 because
  // bits already includes the planes.
  bi->bmiHeader = BITMAPINFOHEADER{40, hd.width, hd.top_down ? -hd.height : hd.height, 1, static_cast<WORD>(bits),
                                   BI_RGB, 0, 0, 0, static_cast<DWORD>(colours), 0};
  std::memcpy(bi->bmiColors, file.data() + tableAt, static_cast<size_t>(colours) * 4);
  // CBM_INIT makes GDI fill the new bitmap from the pixels. The outputs are set only after this
  // succeeds, and the caller then owns the bitmap.
  HBITMAP b = CreateDIBitmap(dc, &bi->bmiHeader, CBM_INIT, file.data() + hd.data_offset, bi, DIB_RGB_COLORS);
  if (!b) {
    fail(__LINE__, "CreateDIBitmap");
    return 0;
  }
  *bitmap = b;
  *width = hd.width;
  *height = hd.height;
  return 1;
}

int16_t bmp_draw(HDC dc, HBITMAP bitmap, const RECT* r) { return bmp_draw_from(dc, bitmap, r, POINT{0, 0}); }

int16_t bmp_draw_from(HDC dc, HBITMAP bitmap, const RECT* r, POINT s) {
  through_memory(dc, bitmap, [&](HDC mem) {
    blit(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, mem, s.x, s.y, __LINE__);
  });
  return 1;
}

int16_t bmp_copy_from_dc(HDC dc, HBITMAP bitmap, const RECT* r) {
  through_memory(dc, bitmap, [&](HDC mem) {
    // The rectangle places the copy inside the bitmap; the DC is read from its origin, the reverse
    // of bmp_draw.
    blit(mem, r->left, r->top, r->right - r->left, r->bottom - r->top, dc, 0, 0, __LINE__);
  });
  return 1;
}

int16_t bmp_copy_rect_out(HDC dc, HBITMAP source, HBITMAP target, const RECT* r) {
  through_memory(dc, source, [&](HDC from) {
    through_memory(dc, target, [&](HDC to) {
      // The rectangle is a place in the source and lands at the target's corner. bmp_copy_rect_in
      // does the opposite, so the pair can save a part and put it back.
      blit(to, 0, 0, r->right - r->left, r->bottom - r->top, from, r->left, r->top, __LINE__);
    });
  });
  return 1;
}

int16_t bmp_copy_rect_in(HDC dc, HBITMAP source, HBITMAP target, const RECT* r) {
  through_memory(dc, source, [&](HDC from) {
    through_memory(dc, target, [&](HDC to) {
      blit(to, r->left, r->top, r->right - r->left, r->bottom - r->top, from, 0, 0, __LINE__);
    });
  });
  return 1;
}

BOOL bmp_stretch(HDC dc, int32_t sw, int32_t sh, const RECT* r, HBITMAP bitmap, HBITMAP* stretched) {
  int w = r->right - r->left, h = r->bottom - r->top;
  *stretched = CreateCompatibleBitmap(dc, w, h);
  if (!*stretched) {
    fail(__LINE__, "CreateCompatiableBitmap");
    return FALSE;
  }
  BOOL result = FALSE;
  // The new bitmap was made from the caller's DC, because one made from a fresh memory DC would be
  // monochrome. If the stretch fails it stays in *stretched, still to be deleted by the caller.
  through_memory(dc, bitmap, [&](HDC from) {
    through_memory(dc, *stretched, [&](HDC to) {
      result = StretchBlt(to, 0, 0, w, h, from, 0, 0, sw, sh, SRCCOPY);
      if (!result) fail(__LINE__, "StretchBlt");
    });
  });
  return result;
}

int16_t bmp_size(HBITMAP bitmap, int16_t* height, int16_t* width) {
  if (!bitmap) return 0;
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  *height = static_cast<int16_t>(bm.bmHeight);
  *width = static_cast<int16_t>(bm.bmWidth);
  return 1;
}

int16_t bmp_create_mono(int32_t width, int32_t height, const void* bits, HBITMAP* bitmap) {
  *bitmap = CreateBitmap(width, height, 1, 1, bits);
  if (!*bitmap) {
    fail(__LINE__, "CreateBitmap");
    return 0;
  }
  return 1;
}

int16_t bmp_create_compatible(int32_t width, int32_t height, HDC dc, HBITMAP* bitmap) {
  *bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!*bitmap) {
    fail(__LINE__, "CreateCompatiableBitmap");
    return 0;
  }
  return 1;
}

BOOL bmp_fill_rect(HDC dc, const RECT* r, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  // With ETO_OPAQUE and no text, this call just paints the rectangle in the background colour, so
  // no brush is needed, only the old colour put back.
  BOOL result = ExtTextOutA(dc, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
  if (!result) fail(__LINE__, "ExtTextOut");
  SetBkColor(dc, old);
  return result;
}

int16_t bmp_button_frame(HDC dc, const RECT* rect, int pressed) {
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE),
           highlight = GetSysColor(COLOR_BTNHIGHLIGHT), frame = GetSysColor(COLOR_WINDOWFRAME);
  HPEN lightPen = CreatePen(PS_SOLID, 1, highlight), darkPen = CreatePen(PS_SOLID, 1, shadow);
  bmp_fill_rect(dc, rect, frame);
  // Filling the inside with the face colour leaves a border one pixel wide in the frame colour.
  RECT in{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
  bmp_fill_rect(dc, &in, face);
  HGDIOBJ old = SelectObject(dc, darkPen);
  if (pressed == 1) {
    const POINT p[3] = {{in.left, in.bottom}, {in.left, in.top}, {in.right, in.top}};
    line_through(dc, p, 3);
  } else {
    // The right and bottom of a RECT lie just outside it, so one is taken off to reach the last
    // inner pixel: for a button 20 wide, 19 becomes 18.
    in.right -= 1;
    in.bottom -= 1;
    SelectObject(dc, lightPen);
    const POINT a[3] = {{in.left, in.bottom}, {in.left, in.top}, {in.right, in.top}};
    const POINT b[3] = {{in.left + 1, in.bottom}, {in.left + 1, in.top + 1}, {in.right, in.top + 1}};
    line_through(dc, a, 3);
    line_through(dc, b, 3);
    // The dark edges come after the light ones and so win at the corners where both meet.
    SelectObject(dc, darkPen);
    const POINT c[3] = {{in.right, in.top}, {in.right, in.bottom}, {in.left, in.bottom}};
    const POINT d[3] = {{in.right - 1, in.top + 1}, {in.right - 1, in.bottom - 1}, {in.left + 1, in.bottom - 1}};
    line_through(dc, c, 3);
    line_through(dc, d, 3);
  }
  // The old pen goes back first, as a pen must not be deleted while it is selected.
  SelectObject(dc, old);
  DeleteObject(lightPen);
  DeleteObject(darkPen);
  return 1;
}

int16_t bmp_draw_button(HDC dc, HBITMAP bitmap, const RECT* r) {
  if (!bitmap) return 0;
  int w = r->right - r->left, h = r->bottom - r->top;
  HDC monoDc = CreateCompatibleDC(dc), picDc = CreateCompatibleDC(dc);
  HBITMAP mono = CreateBitmap(w, h, 1, 1, nullptr);
  if (!monoDc || !picDc || !mono) {
    if (!mono) fail(__LINE__, "CreateBitmap");
    if (monoDc) DeleteDC(monoDc);
    if (picDc) DeleteDC(picDc);
    if (mono) DeleteObject(mono);
    return 0;
  }
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  PatBlt(monoDc, 0, 0, w, h, WHITENESS);
  HGDIOBJ oldPic = SelectObject(picDc, bitmap);
  // In a copy from colour to monochrome, pixels equal to the source's background colour become
  // white and the others black. Light grey parts of the picture thus count as background.
  SetBkColor(picDc, RGB(192, 192, 192));
  if (!BitBlt(monoDc, 0, 0, w, h, picDc, 0, 0, SRCCOPY)) fail(__LINE__, "BitBlt");
  // In the copy back, black mask bits take the text colour and white ones the background colour,
  // so these two settings carry the mask over as pure black and white.
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBk = SetBkColor(dc, RGB(255, 255, 255));
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)), dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldBrush = SelectObject(dc, light);
  // The highlight goes first, one pixel right and down, and the shadow is drawn after it at the
  // unshifted place. Taking 2 off the size keeps the shifted copy a pixel inside the right and
  // bottom edges.
  if (!BitBlt(dc, r->left + 1, r->top + 1, w - 2, h - 2, monoDc, 0, 0, 0xB8074A)) fail(__LINE__, "BitBlt");
  SelectObject(dc, dark);
  if (!BitBlt(dc, r->left, r->top, w, h, monoDc, 0, 0, 0xB8074A)) fail(__LINE__, "BitBlt");
  // Everything selected is swapped out before it is deleted, and the caller's DC gets back its
  // brush and colours.
  SelectObject(dc, oldBrush);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  SelectObject(picDc, oldPic);
  SelectObject(monoDc, oldMono);
  DeleteDC(picDc);
  DeleteDC(monoDc);
  DeleteObject(mono);
  DeleteObject(light);
  DeleteObject(dark);
  return 1;
}

int16_t bmp_focus_rect(HDC dc, const RECT* r) {
  RECT f{r->left + 5, r->top + 5, r->right - 5, r->bottom - 5};
  // DrawFocusRect works by XOR, so a second call with the same rectangle removes the mark.
  if (!DrawFocusRect(dc, &f)) fail(__LINE__, "DrawFocusRect");
  return 1;
}
