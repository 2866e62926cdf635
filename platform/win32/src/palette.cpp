// Logical palettes, their selection and realisation, and the display mode.
#include <algorithm>

#include "gdi.h"

using namespace w32;

namespace {

// Resolves a handle to its palette object and sets ERROR_INVALID_HANDLE on failure, so callers
// just return their own failure value.
GdiObject* palette(HPALETTE h) {
  GdiObject* o = gdi_object(hv(h), Gdi::Palette);
  if (!o) set_error(ERROR_INVALID_HANDLE);
  return o;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  ready();
  if (probe("CreatePalette")) return nullptr;
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->kind = Gdi::Palette;
  // The entries are copied, so the caller may free its LOGPALETTE as soon as this returns.
  o->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return mk<HPALETTE>(add_gdi(std::move(o)));
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground) {
  if (probe("SelectPalette")) return nullptr;
  Dc* d = dc_of(dc);
  if (!d) return nullptr;
  GdiObject* p = palette(pal);
  if (!p) return nullptr;
  uint32_t old = d->palette;
  // The old count drops before the new one rises, so selecting the same palette again leaves its
  // count as it was. The old handle may no longer resolve, hence the test.
  if (GdiObject* o = g.gdi.get(old); o && o->selected > 0) --o->selected;
  ++p->selected;
  d->palette = p->self;
  // Read by RealizePalette, which does nothing for a palette selected for the background.
  d->background = forceBackground != FALSE;
  return mk<HPALETTE>(old);
}

UINT RealizePalette(HDC dc) {
  if (probe("RealizePalette")) return static_cast<UINT>(-1);
  Dc* d = dc_of(dc);
  if (!d) return static_cast<UINT>(-1);
  if (g.displayBits > 8) return 0;  // true colour: nothing to map
  GdiObject* p = gdi_object(d->palette, Gdi::Palette);
  if (!p) return 0;
  Window* w = win(d->hwnd);
  Window* top = w ? toplevel(w) : nullptr;
  // A foreground realisation: the window's top-level window is active and the palette was not
  // selected for the background. It maps the palette's entries and tells the other top-level
  // windows.
  if (!top || d->background || top->self != g.active) return 0;
  if (g.foregroundPalette == p->self) return 0;
  // Recorded before the messages go out: a handler that realises this same palette in turn gets 0
  // above and starts no second round.
  g.foregroundPalette = p->self;
  UINT n = static_cast<UINT>(p->entries.size());
  uint32_t self = top->self;
  // The handles are copied first, because a window procedure run by send may change the desktop's
  // list of children.
  std::vector<uint32_t> others;
  for (uint32_t h : win(g.desktop)->children)
    if (h != self) others.push_back(h);
  for (uint32_t h : others)
    if (Window* o = win(h)) send(o, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hw(w)), 0);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF colour) {
  GdiObject* p = palette(pal);
  if (!p) return static_cast<UINT>(-1);
  UINT best = 0;
  long bestDist = -1;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long dr = static_cast<long>(GetRValue(colour)) - e.peRed, dg = static_cast<long>(GetGValue(colour)) - e.peGreen,
         db = static_cast<long>(GetBValue(colour)) - e.peBlue;
    long dist = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie. For RGB(200, 0, 0), entry (255, 0, 0)
    // is at 3025 and (128, 0, 0) at 5184, so the first wins.
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = static_cast<UINT>(i);
    }
  }
  return best;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  if (probe("GetPaletteEntries")) return 0;
  GdiObject* p = palette(pal);
  if (!p) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  if (!out) return n;
  if (start >= n) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // start < n holds here, so the subtraction cannot wrap. With 16 entries, start 10 and count 20
  // copy 6.
  UINT k = std::min(count, n - start);
  std::copy(p->entries.begin() + start, p->entries.begin() + start + k, out);
  return k;
}

BOOL AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
  if (probe("AnimatePalette")) return FALSE;
  GdiObject* p = palette(pal);
  if (!p || !entries) return FALSE;
  for (UINT i = 0; i < count && start + i < p->entries.size(); ++i) {
    PALETTEENTRY& e = p->entries[start + i];
    // Entries without PC_RESERVED keep their colours. A changed entry keeps its own flags, not the
    // caller's, so it can be animated again.
    if (e.peFlags & PC_RESERVED) e = PALETTEENTRY{entries[i].peRed, entries[i].peGreen, entries[i].peBlue, e.peFlags};
  }
  return TRUE;
}

BOOL w32_set_display_bits(int bits) {
  ready();
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return FALSE;
  g.displayBits = bits;
  // Forgetting the foreground palette lets the next realisation in an 8-bit or 4-bit mode map its
  // entries again.
  g.foregroundPalette = 0;
  return TRUE;
}

int w32_display_bits() {
  ready();
  return g.displayBits;
}
