// Device bitmaps (monochrome and colour) and device-independent bitmaps.
#include <algorithm>
#include <cstring>

#include "gdi.h"

namespace w32 {

namespace {

// Bitmaps larger than this many pixels are refused as out of memory.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Shared by the three creation calls below. Null means the last error is set: a bad size gives
// ERROR_INVALID_PARAMETER, too many pixels ERROR_NOT_ENOUGH_MEMORY.
HBITMAP make_bitmap(int width, int height, bool mono) {
  if (width <= 0 || height <= 0) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Widened before multiplying, since 65536 x 65536 would overflow an int. The limit itself is
  // allowed: 8192 x 8192 is exactly 2^26 pixels.
  if (static_cast<int64_t>(width) * height > kMaxPixels) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->kind = Gdi::Bitmap;
  o->surface = std::make_shared<Surface>(width, height, mono, 0);
  return mk<HBITMAP>(add_gdi(std::move(o)));
}

// Whether bitmaps made for the DC are monochrome: those of a memory DC follow its bitmap.
bool dc_is_mono(Dc* d) {
  // A DC that is not a memory DC gives colour bitmaps; so does a memory DC whose target cannot be
  // resolved.
  if (!d->memory) return false;
  Target t;
  return target_of(d, &t) && t.s->mono;
}

// Returns the scans consumed, 0 on failure. The header describes the source only; source pixels
// outside the surface are dropped.
int set_dib_bits(Dc* d, GdiObject* bmp, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!info || !bits || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight == 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int width = h.biWidth;
  int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  // A biClrUsed of zero means a full table: 16 entries at 4 bits. At 24 and 32 bits the table
  // stays empty.
  UINT entries = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (entries > 256) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The colour table, as 24-bit values.
  std::vector<uint32_t> table(entries, 0);
  // The table is found through biSize, not sizeof, so longer headers are stepped over.
  const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  const std::vector<PALETTEENTRY>& pal = dc_palette(d);
  for (UINT i = 0; i < entries; ++i) {
    if (usage == DIB_RGB_COLORS) {
      // Table entries are stored blue, green, red, while RGB takes red first.
      const uint8_t* q = after + 4 * i;
      table[i] = RGB(q[2], q[1], q[0]);
    } else {
      // Here the table holds 16-bit indices into the DC's palette, two bytes apart; an index past
      // its end gives black.
      WORD index;
      std::memcpy(&index, after + 2 * i, 2);
      table[i] = index < pal.size() ? RGB(pal[index].peRed, pal[index].peGreen, pal[index].peBlue) : 0;
    }
  }
  Surface& s = *bmp->surface;
  // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so 16 bytes.
  size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  const uint8_t* data = static_cast<const uint8_t*>(bits);
  int set = 0;
  for (UINT k = 0; k < lines; ++k) {
    UINT scan = start + k;
    if (scan >= static_cast<UINT>(rows)) break;
    // Bottom-up data starts with the lowest row: with 10 rows, scan 0 lands on y = 9.
    int y = topDown ? static_cast<int>(scan) : rows - 1 - static_cast<int>(scan);
    // Indexed by k, not scan, because `bits` begins at scan `start`.
    const uint8_t* row = data + stride * k;
    // Counted before the height test, so a scan below the surface's bottom edge still counts as
    // consumed.
    ++set;
    if (y >= s.height) continue;
    uint32_t* out = s.row(y);
    for (int x = 0; x < std::min(width, s.width); ++x) {
      uint32_t v = 0;
      if (bpp <= 8) {
        size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 and a shift of
        // 0, the low half of byte 0.
        unsigned idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // A table shortened by biClrUsed can be smaller than the pixel range; indices beyond it
        // give black.
        v = idx < entries ? table[idx] : 0;
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8);
        v = RGB(p[2], p[1], p[0]);
      }
      // A monochrome surface takes its pixels through to_mono, whatever the source depth.
      out[x] = s.mono ? to_mono(v) : v;
    }
  }
  return set;
}

}  // namespace

}  // namespace w32

using namespace w32;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  ready();
  if (probe("CreateBitmap")) return nullptr;
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP b = make_bitmap(width, height, bitsPerPixel == 1);
  if (!b || !bits) return b;
  Surface& s = *gdi_object(hv(b), Gdi::Bitmap)->surface;
  const uint8_t* data = static_cast<const uint8_t*>(bits);
  // Rows here are padded to 2 bytes, unlike DIB rows: 3 pixels at 24 bits take 10 bytes, where a
  // DIB uses 12.
  size_t stride = bitsPerPixel == 1 ? ((static_cast<size_t>(width) + 15) / 16) * 2
                                    : ((static_cast<size_t>(width) * bitsPerPixel / 8 + 1) / 2) * 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + stride * static_cast<size_t>(y);
    uint32_t* out = s.row(y);
    for (int x = 0; x < width; ++x) {
      if (bitsPerPixel == 1) {
        // Top bit first, set bits white: x = 10 reads byte 1 shifted right by 5.
        out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * (bitsPerPixel / 8);
        out[x] = RGB(p[2], p[1], p[0]);
      }
    }
  }
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  ready();
  if (probe("CreateCompatibleBitmap")) return nullptr;
  Dc* d = dc_of(dc);
  if (!d) return nullptr;
  return make_bitmap(width, height, dc_is_mono(d));
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  ready();
  if (probe("CreateDIBitmap")) return nullptr;
  Dc* d = dc_of(dc);
  if (!d) return nullptr;
  if (!header || header->biWidth <= 0 || header->biHeight == 0) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // Size comes from `header`, while the layout of the bits is read from `info`; the DC alone
  // decides between monochrome and colour.
  HBITMAP b = make_bitmap(header->biWidth, rows, dc_is_mono(d));
  // Without CBM_INIT, `bits`, `info` and `usage` are ignored.
  if (!b || !(init & CBM_INIT)) return b;
  if (set_dib_bits(d, gdi_object(hv(b), Gdi::Bitmap), 0, static_cast<UINT>(rows), bits, info, usage) == 0) {
    // Kept across DeleteObject so that the caller sees why the conversion failed.
    DWORD e = GetLastError();
    DeleteObject(b);
    set_error(e);
    return nullptr;
  }
  return b;
}

// The DC supplies only the palette for DIB_PAL_COLORS; the bitmap's own surface decides whether
// pixels become monochrome.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (probe("SetDIBits")) return 0;
  Dc* d = dc_of(dc);
  GdiObject* b = gdi_object(hv(bitmap), Gdi::Bitmap);
  if (!d) return 0;
  if (!b) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  return set_dib_bits(d, b, start, lines, bits, info, usage);
}
