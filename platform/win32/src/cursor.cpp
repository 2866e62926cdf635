// Cursors and icons: pictures from a module's tables (one shared handle each), the system's
// own, icons read from .ico files, the current cursor and the virtual pointer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdi.h"

namespace w32 {

namespace {

// Maps a picture key to its handle in g.icons. The cursor with id 32512 sits under 0x17F00 and the
// icon with the same id under 0x7F00, so the two kinds never collide.
std::map<uint32_t, uint32_t> g_system;  // system pictures by id, cursors + 0x10000

// Turns one character of a picture row into 0xAARRGGBB. Alpha 0 means transparent, which is also
// what an unknown character gives. In a cursor 'x' yields the marker 0x01000000, which DrawIcon
// compares exactly and draws by inverting the surface; in an icon it is plain black.
uint32_t colour_of(char c, bool cursor) {
  switch (c) {
    case 'k': return 0xFF000000;
    case 'w': return 0xFFFFFFFF;
    case 'x': return cursor ? 0x01000000 : 0xFF000000;
    case 'r': return 0xFFFF0000;
    case 'g': return 0xFF00FF00;
    case 'b': return 0xFF0000FF;
    case 'y': return 0xFFFFFF00;
    case 'c': return 0xFF00FFFF;
    case 'm': return 0xFFFF00FF;
    case 'd': return 0xFF808080;
    case 'l': return 0xFFC0C0C0;
    default: return 0;
  }
}

// Builds a shared picture and hands it to g.icons, returning 0 if no handle was given. With a null
// p the picture is 32 by 32 and has no pixels, so DrawIcon accepts it but paints nothing.
uint32_t make_picture(const W32PictureRes* p, bool cursor, WORD id) {
  auto icon = std::make_unique<Icon>();
  icon->cursor = cursor;
  icon->shared = true;
  icon->resourceId = id;
  if (p) {
    icon->width = p->width;
    icon->height = p->height;
    icon->hotX = p->hotX;
    icon->hotY = p->hotY;
    // Everything starts transparent because a row string may be shorter than the width: the loop
    // stops at its terminating zero and leaves the rest as it is.
    icon->pixels.assign(static_cast<size_t>(p->width * p->height), 0);
    for (int y = 0; y < p->height; ++y) {
      const char* row = p->rows[y];
      for (int x = 0; x < p->width && row[x]; ++x)
        icon->pixels[static_cast<size_t>(y * p->width + x)] = colour_of(row[x], cursor);
    }
  } else {
    icon->width = icon->height = 32;
  }
  // The raw pointer is taken before the move, since the table owns the icon afterwards and self
  // can be filled in only once the handle is known.
  Icon* ip = icon.get();
  uint32_t h = g.icons.add(std::move(icon));
  if (h) ip->self = h;
  return h;
}

// Finds a picture by integer id, in the system set when module is null and otherwise in the
// module's table. Pictures are made on first use and cached, so repeated loads give the same
// handle while it stays live.
HICON load_picture(HINSTANCE module, LPCSTR name, bool cursor) {
  if (!IS_INTRESOURCE(name)) {
    set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  if (module == nullptr) {
    // The system's own: arrow, wait and the others, and the application icon.
    bool known = cursor ? (id >= 32512 && id <= 32516) || id == 32646 || id == 32648 : id >= 32512 && id <= 32516;
    // Cursors accept 32512 to 32516 plus 32646 and 32648; icons accept only the range.
    if (!known) {
      set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    uint32_t key = (cursor ? 0x10000u : 0u) | id;
    auto it = g_system.find(key);
    // The cached number is checked against g.icons, so an entry whose picture is gone leads to a
    // new one replacing it.
    if (it != g_system.end() && g.icons.get(it->second)) return mk<HICON>(it->second);
    uint32_t h = make_picture(nullptr, cursor, id);
    g_system[key] = h;
    return mk<HICON>(h);
  }
  Module* m = nullptr;
  // The id goes in by address, and the cache and table searches below use the value it holds after
  // this call.
  if (!resource_of(module, name, &m, &id)) return nullptr;
  auto& cache = cursor ? m->cursors : m->icons;
  auto it = cache.find(id);
  if (it != cache.end() && g.icons.get(it->second)) return mk<HICON>(it->second);
  const W32PictureRes* list = cursor ? m->table->cursors : m->table->icons;
  int n = cursor ? m->table->cursorCount : m->table->iconCount;
  // The first entry with the id wins; a later duplicate is not reached.
  for (int i = 0; i < n; ++i)
    if (list[i].id == id) {
      uint32_t h = make_picture(&list[i], cursor, id);
      cache[id] = h;
      return mk<HICON>(h);
    }
  set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Reads two bytes low first: 34 12 gives 0x1234. The casts to unsigned char stop bytes from 0x80
// up being sign-extended into the high half. The caller must have checked that both bytes exist.
uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(le16(b, at)) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

}  // namespace

uint32_t system_cursor(WORD id) { return hv(load_picture(nullptr, MAKEINTRESOURCEA(id), true)); }

// The caches hold bare numbers into g.icons, so they are emptied together with it; a leftover
// number that matched a newer picture would pass the liveness check and return the wrong one.
void reset_pictures() {
  g.icons.clear();
  g_system.clear();
  for (auto& m : modules()) {
    m->cursors.clear();
    m->icons.clear();
    m->accels.clear();
  }
  g.cursor = 0;
}

}  // namespace w32

using namespace w32;

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  if (probe("LoadCursor")) return nullptr;
  return load_picture(module, name, true);
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  if (probe("LoadIcon")) return nullptr;
  return load_picture(module, name, false);
}

// Returns the previous cursor, or null if its picture is no longer live. A null or unknown handle
// leaves the current cursor in place.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g.icons.get(g.cursor) ? mk<HCURSOR>(g.cursor) : nullptr;
  if (cursor && g.icons.get(hv(cursor))) g.cursor = hv(cursor);
  return old;
}

HCURSOR GetCursor() { return g.icons.get(g.cursor) ? mk<HCURSOR>(g.cursor) : nullptr; }

BOOL GetCursorPos(POINT* out) {
  if (probe("GetCursorPos")) return FALSE;
  if (!out) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = g.pointer;
  return TRUE;
}

// Clamps the pointer to the screen, then tells one window: the one holding the capture, or else
// the one under the pointer. WM_SETCURSOR is sent and handled at once, while WM_MOUSEMOVE is
// queued.
BOOL SetCursorPos(int x, int y) {
  if (probe("SetCursorPos")) return FALSE;
  g.pointer = POINT{std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1), std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)};
  int hit = 0;
  Window* w = g.capture ? win(g.capture) : window_at(g.pointer, &hit);
  if (!w) return TRUE;
  // The handle is kept because the WM_SETCURSOR handler may destroy the window; w is looked up
  // again before it is used.
  uint32_t h = w->self;
  if (!g.capture) send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(hw(w)), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
  // With a capture the move is posted wherever the pointer lies; without one, only for a hit in
  // the client area.
  if ((w = win(h)) && (g.capture || hit == HTCLIENT)) {
    POINT o = client_origin(w);
    WPARAM keys = (g.keys[VK_LBUTTON] ? MK_LBUTTON : 0) | (g.keys[VK_RBUTTON] ? MK_RBUTTON : 0) |
                  (g.keys[VK_SHIFT] ? MK_SHIFT : 0) | (g.keys[VK_CONTROL] ? MK_CONTROL : 0);
    // Coordinates are relative to the client area and can be negative under capture: pointer x 10
    // with origin 50 gives -40, packed as 0xFFD8.
    post(h, WM_MOUSEMOVE, keys, MAKELPARAM(static_cast<WORD>(g.pointer.x - o.x), static_cast<WORD>(g.pointer.y - o.y)));
  }
  return TRUE;
}

// Returns 1 when the file is no usable icon file, null when the index is past the last entry, and
// the number of icons for index 0xFFFFFFFF. Otherwise the result is an unshared icon, which
// DestroyIcon really frees.
HICON ExtractIconA(HINSTANCE, LPCSTR file, UINT index) {
  std::ifstream in(file ? file : "", std::ios::binary);
  if (!in) {
    set_error(ERROR_FILE_NOT_FOUND);
    return reinterpret_cast<HICON>(1);
  }
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An icon file: reserved 0, type 1, count, then 16-byte entries.
  if (b.size() < 6 || le16(b, 0) != 0 || le16(b, 2) != 1) return reinterpret_cast<HICON>(1);
  uint16_t count = le16(b, 4);
  // The whole directory must be present before an entry is read: two icons need 6 + 32 = 38 bytes.
  if (b.size() < 6 + 16u * count) return reinterpret_cast<HICON>(1);
  if (index == 0xFFFFFFFFu) return reinterpret_cast<HICON>(static_cast<uintptr_t>(count));
  if (index >= count) return nullptr;
  size_t e = 6 + 16u * index;
  uint32_t size = le32(b, e + 8), offset = le32(b, e + 12);
  // The offset is tested first so that the subtraction cannot wrap. The minimum of 40 bytes covers
  // the header fields read below.
  if (offset > b.size() || size > b.size() - offset || size < 40) return reinterpret_cast<HICON>(1);
  // The image: a 40-byte header, its colour table, the colour rows, then the 1-bit mask rows;
  // both bottom-up, each row padded to 4 bytes; the header's height counts both.
  uint32_t hsize = le32(b, offset);
  int32_t width = static_cast<int32_t>(le32(b, offset + 4));
  int32_t height = static_cast<int32_t>(le32(b, offset + 8)) / 2;
  uint16_t bits = le16(b, offset + 14);
  if (hsize < 40 || width <= 0 || height <= 0 || width > 256 || height > 256 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return reinterpret_cast<HICON>(1);
  // A zero count in the header means the full table, 16 colours at 4 bits. Above 8 bits the pixels
  // hold their colour directly and there is no table.
  uint32_t colours = bits <= 8 ? (le32(b, offset + 32) ? le32(b, offset + 32) : (1u << bits)) : 0;
  size_t table = offset + hsize;
  // Rows round up to whole 32-bit units: 17 pixels at 4 bits are 68 bits, so 12 bytes; their mask
  // row takes 4.
  size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  size_t maskRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t pixelsAt = table + 4u * colours;
  size_t maskAt = pixelsAt + rowBytes * static_cast<size_t>(height);
  // Checked once here, before the loops, which index the buffer without further tests.
  if (maskAt + maskRow * static_cast<size_t>(height) > offset + size) return reinterpret_cast<HICON>(1);
  auto icon = std::make_unique<Icon>();
  icon->width = width;
  icon->height = height;
  icon->pixels.assign(static_cast<size_t>(width * height), 0);
  for (int y = 0; y < height; ++y) {
    size_t row = pixelsAt + rowBytes * static_cast<size_t>(height - 1 - y);
    size_t mrow = maskAt + maskRow * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = 0;
      if (bits <= 8) {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so byte
        // 1 is shifted by 0 and its low half is the index.
        unsigned v = (static_cast<unsigned char>(b[row + bit / 8]) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index past the table stays black; the mask drops the entry's fourth byte.
        if (v < colours) rgb = le32(b, table + 4 * v) & 0xFFFFFF;
      } else {
        // Pixels take 3 or 4 bytes. The fourth is not read, so transparency comes from the mask
        // alone.
        size_t at = row + static_cast<size_t>(x) * (bits / 8);
        rgb = static_cast<uint32_t>(static_cast<unsigned char>(b[at])) | (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
              (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16);
      }
      bool transparent = (static_cast<unsigned char>(b[mrow + static_cast<size_t>(x) / 8]) >> (7 - x % 8)) & 1;
      uint32_t argb = 0xFF000000u | rgb;  // the file's bytes are blue, green, red: rgb is 0x00RRGGBB
      icon->pixels[static_cast<size_t>(y * width + x)] = transparent ? 0 : argb;
    }
  }
  Icon* ip = icon.get();
  uint32_t h = g.icons.add(std::move(icon));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ip->self = h;
  return mk<HICON>(h);
}

BOOL DestroyIcon(HICON icon) {
  Icon* i = g.icons.get(hv(icon));
  if (!i) {
    set_error(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  // Shared pictures stay, because the caches still give out their handle; the call succeeds all
  // the same.
  if (!i->shared) g.icons.take(hv(icon));
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  Dc* d = begin_call("DrawIcon", dc);
  if (!d) return FALSE;
  Icon* i = g.icons.get(hv(icon));
  if (!i) {
    set_error(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  Target t;
  if (!target_of(d, &t)) return FALSE;
  // The mask first (transparent pixels keep the surface, the others clear it), then the colour
  // or inverting image XORed in: opaque pixels take their colour, inverting ones invert.
  for (int r = 0; r < i->height && !i->pixels.empty(); ++r)
    for (int c = 0; c < i->width; ++c) {
      uint32_t v = i->pixels[static_cast<size_t>(r * i->width + c)];
      if ((v >> 24) == 0) continue;
      int sx = x + c + t.ox, sy = y + r + t.oy;
      if (!in_clip(t, sx, sy)) continue;
      uint32_t& px = t.s->row(sy)[sx];
      if (v == 0x01000000) {
        // The mask keeps the top byte clear: 0x00FF00 becomes 0xFF00FF.
        px = ~px & 0xFFFFFF;
      } else {
        // Icon pixels hold red in the high colour byte and the surface holds it in the low one, so
        // opaque red 0xFFFF0000 is stored as 0x0000FF.
        uint32_t rgb = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        px = t.s->mono ? to_mono(rgb) : rgb;
      }
    }
  return TRUE;
}

BOOL w32_icon_info(HICON icon, W32IconInfo* out) {
  Icon* i = g.icons.get(hv(icon));
  if (!i || !out) return FALSE;
  *out = W32IconInfo{i->width, i->height, i->hotX, i->hotY, i->cursor, i->resourceId};
  return TRUE;
}
