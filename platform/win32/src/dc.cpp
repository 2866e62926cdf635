// Device contexts and drawing objects: the default state, selection and deletion, stock objects,
// pens and brushes, the surfaces DCs draw on and their clips, colours, the primitives, blits and
// the paint bracket.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gdi.h"

namespace w32 {

namespace {

// Makes an object with the fields common to all kinds; the caller fills in the rest through the
// handle. A null object is one that draws nothing, and a stock one survives DeleteObject. Returns
// 0 on failure, with the error already set by add_gdi.
uint32_t new_gdi(Gdi kind, COLORREF colour, bool null, bool stock) {
  auto o = std::make_unique<GdiObject>();
  o->kind = kind;
  o->colour = colour;
  o->null = null;
  o->stock = stock;
  return add_gdi(std::move(o));
}

// The 16 basic colours; palette indices beyond a palette's entries give black.
constexpr COLORREF kBasic[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// The 1 by 1 monochrome bitmap that a memory DC holds until another is selected. All memory DCs
// share it, and it is made again if its handle is no longer live.
uint32_t default_bitmap() {
  if (g.gdi.get(g.defaultBitmap)) return g.defaultBitmap;
  uint32_t h = new_gdi(Gdi::Bitmap, 0, false, true);
  if (GdiObject* o = g.gdi.get(h)) o->surface = std::make_shared<Surface>(1, 1, true, 0);
  g.defaultBitmap = h;
  return h;
}

// Counts the DC slots that hold an object. DeleteObject refuses while the count is above zero, so
// each hold needs its matching drop. Handles that are not live are ignored by both.
void hold(uint32_t h) {
  if (GdiObject* o = g.gdi.get(h)) ++o->selected;
}
void drop(uint32_t h) {
  if (GdiObject* o = g.gdi.get(h); o && o->selected > 0) --o->selected;
}

// Replaces what a slot of the DC holds; the counts follow.
uint32_t swap_slot(uint32_t* slot, uint32_t h) {
  // Selecting the object already held is harmless: its count goes from 1 to 0 and back to 1, and
  // reaching zero frees nothing.
  uint32_t old = *slot;
  drop(old);
  hold(h);
  *slot = h;
  return old;
}

bool is_palette_display() { return g.displayBits <= 8; }

// The window's DC origin on its surface and its client area there.
void window_frame(Window* w, int* ox, int* oy, RECT* client) {
  // The insets give the distance from the window's corner to its client area, which becomes the DC
  // origin; the client rectangle comes out in surface coordinates.
  RECT in = insets(w);
  SIZE cs = client_size(w);
  *ox = in.left;
  *oy = in.top;
  *client = RECT{in.left, in.top, in.left + cs.cx, in.top + cs.cy};
}

}  // namespace

// Takes ownership and returns the handle, or 0 with the error set. The raw pointer is saved before
// the move so that self can be written once the handle exists.
uint32_t add_gdi(std::unique_ptr<GdiObject> o) {
  GdiObject* op = o.get();
  uint32_t h = g.gdi.add(std::move(o));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  op->self = h;
  return h;
}

// Looks up a DC and sets ERROR_INVALID_HANDLE when there is none, so callers can just return their
// failure value.
Dc* dc_of(HDC h) {
  Dc* d = g.dcs.get(hv(h));
  if (!d) set_error(ERROR_INVALID_HANDLE);
  return d;
}

// The common start of a drawing call. A true probe makes the call fail before the DC is even
// looked up, so no handle error is set in that case.
Dc* begin_call(const char* name, HDC dc) {
  if (probe(name)) return nullptr;
  return dc_of(dc);
}

// Returns the object only if it is of the wanted kind, so a pen's handle passed as a brush counts
// as missing. It sets no error; that is left to the caller.
GdiObject* gdi_object(uint32_t h, Gdi kind) {
  GdiObject* o = g.gdi.get(h);
  return o && o->kind == kind ? o : nullptr;
}

// Falls back to the stock black pen when the slot's handle is dead or of another kind, which lets
// the drawing code use the result without a test. dc_brush does the same with white.
GdiObject* dc_pen(Dc* d) {
  GdiObject* o = gdi_object(d->pen, Gdi::Pen);
  return o ? o : gdi_object(stock_object(BLACK_PEN), Gdi::Pen);
}

GdiObject* dc_brush(Dc* d) {
  GdiObject* o = gdi_object(d->brush, Gdi::Brush);
  return o ? o : gdi_object(stock_object(WHITE_BRUSH), Gdi::Brush);
}

// Accepts a null DC and then gives the default palette. The result refers to the palette object's
// own entries, so it must not be kept beyond that object's life.
const std::vector<PALETTEENTRY>& dc_palette(Dc* d) {
  if (GdiObject* o = gdi_object(d ? d->palette : 0, Gdi::Palette)) return o->entries;
  return gdi_object(stock_object(DEFAULT_PALETTE), Gdi::Palette)->entries;
}

// White when the average channel is above half: grey 128 sums to 384, doubled 768 > 765, so white;
// grey 127 gives 762, so black.
uint32_t to_mono(uint32_t rgb) {
  unsigned sum = (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF);
  return sum * 2 > 765 ? 0xFFFFFF : 0;
}

// Turns a COLORREF into the value stored on a surface. A top byte of 1 makes the low 16 bits a
// palette index; any other colour is matched to the palette on a palette display and kept as it is
// elsewhere. Reduction to black or white comes last.
uint32_t resolve_colour(Dc* d, COLORREF c, bool mono) {
  uint32_t rgb = c & 0xFFFFFF;
  const std::vector<PALETTEENTRY>& pal = dc_palette(d);
  if ((c >> 24) == 0x01) {
    WORD i = static_cast<WORD>(c & 0xFFFF);
    rgb = i < pal.size() ? RGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue) : 0;
  } else if (is_palette_display() && !pal.empty()) {
    // A palette display shows the nearest colour its palette holds.
    long best = -1;
    // Nearest means the smallest squared distance over the three channels, and the first of equals
    // wins. With the basic colours, RGB(200, 200, 200) lies 192 from light grey and 9075 from
    // white, so it becomes RGB(192, 192, 192).
    for (const PALETTEENTRY& e : pal) {
      long dr = static_cast<long>(GetRValue(rgb)) - e.peRed, dg = static_cast<long>(GetGValue(rgb)) - e.peGreen,
           db = static_cast<long>(GetBValue(rgb)) - e.peBlue;
      long dist = dr * dr + dg * dg + db * db;
      if (best < 0 || dist < best) {
        best = dist;
        // The best match is collected in c because rgb must keep the wanted colour for the
        // remaining comparisons.
        c = RGB(e.peRed, e.peGreen, e.peBlue);
      }
    }
    rgb = c & 0xFFFFFF;
  }
  return mono ? to_mono(rgb) : rgb;
}

// Gives the source colour for a pixel in DC coordinates, repeating a pattern in both directions
// from the DC's origin. A remainder can be negative, so it is shifted up: x = -3 with width 8
// reads column 5. Monochrome patterns give one of two prepared colours, and coloured ones are
// reduced only for a monochrome target.
uint32_t Source::at(int x, int y) const {
  if (!pattern) return solid;
  int w = pattern->width, h = pattern->height;
  int px = x % w, py = y % h;
  if (px < 0) px += w;
  if (py < 0) py += h;
  uint32_t v = pattern->at(px, py);
  if (pattern->mono) return v ? one : zero;
  return toMono ? to_mono(v) : v;
}

// The colour is resolved once here, so each pixel of the stroke uses the same ready value. A
// missing pen counts as black.
Source pen_source(Dc* d, const GdiObject* pen, bool mono) {
  Source s;
  s.solid = resolve_colour(d, pen ? pen->colour : 0, mono);
  return s;
}

// Prepares a brush for apply or blit. The pattern is borrowed from the brush by plain pointer, so
// the brush must outlive the Source.
Source brush_source(Dc* d, const GdiObject* brush, bool mono) {
  Source s;
  if (brush && brush->pattern) {
    s.pattern = brush->pattern.get();
    s.toMono = mono;
    if (mono) {
      s.zero = 0;
      s.one = 0xFFFFFF;
    } else {
      // On a colour surface the 0 bits of a monochrome pattern take the DC's text colour and the 1
      // bits its background colour, as they stand when drawing starts.
      s.zero = resolve_colour(d, d->text, false);
      s.one = resolve_colour(d, d->bk, false);
    }
    return s;
  }
  s.solid = resolve_colour(d, brush ? brush->colour : 0xFFFFFF, mono);
  return s;
}

// Paints spans given in DC coordinates through a raster operation. Each span is moved to the
// surface and cut against every clip rectangle in turn, so the rectangles must not overlap: an
// inverting mode would hit a shared pixel twice.
void apply(Target& t, const Spans& spans, const Source& src, int mode) {
  for (const Span& sp : spans) {
    int y = sp.y + t.oy;
    for (const RECT& c : t.clip) {
      if (y < c.top || y >= c.bottom) continue;
      // Ends are exclusive. A span 5..20 with origin 3 and a clip 10..18 covers 10..17 on the
      // surface.
      int a = std::max<int>(sp.x0 + t.ox, c.left), b = std::min<int>(sp.x1 + t.ox, c.right);
      if (a >= b) continue;
      uint32_t* row = t.s->row(y);
      // A solid colour in copy mode does not depend on the old pixel, so the row is filled in one
      // go.
      if (!src.pattern && mode == R2_COPYPEN) {
        std::fill(row + a, row + b, src.solid);
        continue;
      }
      // The pattern is asked in DC coordinates, so it stays fixed to the DC's origin wherever the
      // client area lies on the surface.
      for (int x = a; x < b; ++x) row[x] = rop2(mode, row[x], src.at(x - t.ox, sp.y));
    }
  }
}

// Takes surface coordinates, so callers add the target's origin first.
bool in_clip(const Target& t, int x, int y) {
  for (const RECT& c : t.clip)
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
  return false;
}

// The value is written as given: it must already be in the surface's format, since no colour
// resolution happens here.
void fill(Target& t, const Spans& spans, uint32_t value) {
  Source s;
  s.solid = value;
  apply(t, spans, s, R2_COPYPEN);
}

// Appends one span per row of the rectangle, cut to box, which is the clip's bounding box in DC
// coordinates. The cut keeps a huge rectangle from producing rows that cannot show. Out is not
// cleared, so several edges can be gathered in one list; an empty rectangle adds nothing.
void rect_spans(int l, int t, int r, int b, const RECT& box, Spans& out) {
  l = std::max<int>(l, box.left);
  r = std::min<int>(r, box.right);
  t = std::max<int>(t, box.top);
  b = std::min<int>(b, box.bottom);
  if (l >= r) return;
  for (int y = t; y < b; ++y) out.push_back(Span{y, l, r});
}

// Returns the window's pixels, creating or resizing the surface when the window's size has
// changed. The window owns it, and a later call may replace it, so the pointer should not be kept
// across a resize. Negative sizes count as 0, and the desktop takes the screen's size.
Surface* window_surface(Window* w) {
  int width = std::max<int>(0, w->rect.right - w->rect.left), height = std::max<int>(0, w->rect.bottom - w->rect.top);
  if (w->self == g.desktop) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  }
  if (w->surface && w->surface->width == width && w->surface->height == height) return w->surface.get();
  uint32_t fill = w->self == g.desktop ? GetSysColor(COLOR_BACKGROUND) & 0xFFFFFF : 0xFFFFFF;
  auto s = std::make_unique<Surface>(width, height, false, fill);
  if (w->surface) {
    // The overlap at the top left survives a resize. Growing from 100 by 50 to 80 by 60 copies 80
    // by 50 pixels, and the ten new rows keep the fill colour.
    int cw = std::min(width, w->surface->width), ch = std::min(height, w->surface->height);
    for (int y = 0; y < ch; ++y) std::copy(w->surface->row(y), w->surface->row(y) + cw, s->row(y));
  }
  w->surface = std::move(s);
  return w->surface.get();
}

// Works out where a DC draws: its surface, the offset from DC to surface coordinates, the clip on
// the surface and that clip's bounding box in DC coordinates. It is computed afresh for each call
// because windows move, resize and die between calls. It fails only when the DC's window is gone;
// an empty clip is still a success.
bool target_of(Dc* d, Target* t) {
  *t = Target{};
  if (d->memory) {
    GdiObject* b = gdi_object(d->bitmap, Gdi::Bitmap);
    // The selected bitmap's handle may no longer be live, in which case the shared 1 by 1 bitmap
    // stands in.
    if (!b) b = gdi_object(default_bitmap(), Gdi::Bitmap);
    t->s = b->surface.get();
    t->clip = {RECT{0, 0, t->s->width, t->s->height}};
  } else if (d->desktop) {
    t->s = window_surface(win(g.desktop));
    t->clip = {RECT{0, 0, t->s->width, t->s->height}};
  } else {
    Window* w = win(d->hwnd);
    if (!w) {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    t->s = window_surface(w);
    RECT client;
    window_frame(w, &t->ox, &t->oy, &client);
    // Such a DC draws the frame: its origin is the window's corner and its clip is the surface
    // without the client area. It returns here, so neither the paint region nor a selected region
    // narrows it.
    if (d->whole) {
      t->ox = t->oy = 0;
      t->clip = rgn_diff({RECT{0, 0, t->s->width, t->s->height}}, {client});
      RECT b = rgn_box(t->clip);
      t->box = b;
      return true;
    }
    RECT r{std::max<LONG>(client.left, 0), std::max<LONG>(client.top, 0), std::min<LONG>(client.right, t->s->width),
           std::min<LONG>(client.bottom, t->s->height)};
    // When nothing of the client area lies on the surface, the clip stays empty and callers draw
    // nothing.
    if (r.left < r.right && r.top < r.bottom) t->clip = {r};
    if (d->painting) {
      // The paint region is kept in client coordinates. A copy is shifted, as shifting the DC's
      // own list would move it further with each call.
      std::vector<RECT> paint = d->paint;
      for (RECT& p : paint) OffsetRect(&p, t->ox, t->oy);
      t->clip = rgn_and(t->clip, paint);
    }
  }
  // A region selected into the DC narrows the clip further and can never widen it. It too is
  // stored in DC coordinates and shifted as a copy.
  if (d->clipped) {
    std::vector<RECT> c = d->clip;
    for (RECT& p : c) OffsetRect(&p, t->ox, t->oy);
    t->clip = rgn_and(t->clip, c);
  }
  RECT b = rgn_box(t->clip);
  // Shifted back by the origin for the span builders: a surface clip of 4..104 with origin 4 gives
  // a box of 0..100.
  t->box = RECT{b.left - t->ox, b.top - t->oy, b.right - t->ox, b.bottom - t->oy};
  return true;
}

// Creates a DC with the stock font, brush, pen and palette selected. Returns 0 with the error set
// when no handle is available.
uint32_t new_dc(uint32_t hwnd, bool memory) {
  auto d = std::make_unique<Dc>();
  d->hwnd = hwnd;
  d->memory = memory;
  Dc* dp = d.get();
  uint32_t h = g.dcs.add(std::move(d));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  dp->self = h;
  // These go through swap_slot so that the counts match the drops in delete_dc.
  swap_slot(&dp->font, stock_object(SYSTEM_FONT));
  swap_slot(&dp->brush, stock_object(WHITE_BRUSH));
  swap_slot(&dp->pen, stock_object(BLACK_PEN));
  swap_slot(&dp->palette, stock_object(DEFAULT_PALETTE));
  // Bitmaps are not counted like the other slots; their use is recorded in the bitmap's own inDc,
  // which the shared default leaves unset.
  if (memory) dp->bitmap = default_bitmap();
  return h;
}

// Lets go of everything selected before the DC disappears; otherwise DeleteObject would go on
// refusing those objects as busy. An unknown handle is ignored.
void delete_dc(uint32_t h) {
  Dc* d = g.dcs.get(h);
  if (!d) return;
  drop(d->font);
  drop(d->brush);
  drop(d->pen);
  drop(d->palette);
  // The bitmap is released only if it names this DC.
  if (GdiObject* b = gdi_object(d->bitmap, Gdi::Bitmap); b && b->inDc == h) b->inDc = 0;
  g.dcs.take(h);
}

// Stock objects are made on first request and their handles kept in g.stock; one that is no longer
// live is made again. Index 9 and anything outside 0..17 give 0 without setting an error, which
// GetStockObject adds for its callers.
uint32_t stock_object(int index) {
  if (index < 0 || index >= 18 || index == 9) return 0;
  if (g.gdi.get(g.stock[index])) return g.stock[index];
  uint32_t h = 0;
  auto font = [](LONG height, LONG weight, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    uint32_t f = new_gdi(Gdi::Font, 0, false, true);
    if (GdiObject* o = g.gdi.get(f)) o->lf = lf;
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: h = new_gdi(Gdi::Brush, RGB(255, 255, 255), false, true); break;
    case LTGRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(192, 192, 192), false, true); break;
    case GRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(128, 128, 128), false, true); break;
    case DKGRAY_BRUSH: h = new_gdi(Gdi::Brush, RGB(64, 64, 64), false, true); break;
    case BLACK_BRUSH: h = new_gdi(Gdi::Brush, RGB(0, 0, 0), false, true); break;
    // The null flag is what stops this brush from painting; its colour is never used by
    // draw_figure or FillRect.
    case NULL_BRUSH: h = new_gdi(Gdi::Brush, 0, true, true); break;
    case WHITE_PEN: h = new_gdi(Gdi::Pen, RGB(255, 255, 255), false, true); break;
    case BLACK_PEN: h = new_gdi(Gdi::Pen, RGB(0, 0, 0), false, true); break;
    case NULL_PEN: h = new_gdi(Gdi::Pen, 0, true, true); break;
    case DEFAULT_PALETTE:
      h = new_gdi(Gdi::Palette, 0, false, true);
      if (GdiObject* o = g.gdi.get(h))
        for (COLORREF c : kBasic) o->entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
      break;
    case SYSTEM_FONT: h = font(16, FW_BOLD, "System"); break;
    case ANSI_VAR_FONT:
    // A negative height asks for the character height and a positive one for the cell height,
    // following the LOGFONT convention.
    case DEFAULT_GUI_FONT: h = font(-11, FW_NORMAL, "MS Sans Serif"); break;
    default: h = font(16, FW_NORMAL, "System Fixed"); break;  // the fixed fonts
  }
  g.stock[index] = h;
  return h;
}

}  // namespace w32

using namespace w32;

namespace {

// The pen's pixels along a polyline (closed: with the segment back to the first point), for a
// cosmetic pen one list per segment (each segment is drawn on its own, as a line is), for a
// geometric one a single union.
std::vector<Spans> outline(const GdiObject* pen, const POINT* p, int n, bool closed, const RECT& box) {
  std::vector<Spans> out;
  // An empty result means no outline, and draw_figure then leaves the fill uncut.
  if (!pen || pen->null || n < 1) return out;
  if (pen->width <= 1) {
    // Three points give three segments when closed, the last one wrapping round to point 0, and
    // two when open.
    int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
      const POINT& a = p[i];
      const POINT& b = p[(i + 1) % n];
      // Because each segment has its own list, a pixel covered by two of them goes through the
      // raster operation twice.
      out.emplace_back();
      line_spans(a.x, a.y, b.x, b.y, box, out.back());
    }
    return out;
  }
  out.emplace_back();
  stroke_spans(p, n, closed, pen->width, pen->cap, pen->join, box, out.back());
  return out;
}

// Joins the segments into a single list for subtract. The separate lists remain as they are for
// drawing.
Spans union_of(const std::vector<Spans>& parts) {
  Spans all;
  for (const Spans& s : parts) all.insert(all.end(), s.begin(), s.end());
  normalise(all);
  return all;
}

// A closed figure: the fill with the brush (its pixels under the outline left out), then the
// outline with the pen, both through the raster operation.
void draw_figure(Dc* d, Target& t, Spans fillSpans, const std::vector<Spans>& lines) {
  GdiObject* brush = dc_brush(d);
  bool mono = t.s->mono;
  if (!brush->null && !fillSpans.empty()) {
    // Without the cut, a mode that depends on the surface, such as R2_XORPEN, would combine the
    // outline's pixels with the brush first and then with the pen.
    if (!lines.empty()) fillSpans = subtract(fillSpans, union_of(lines));
    apply(t, fillSpans, brush_source(d, brush, mono), d->rop2);
  }
  if (!lines.empty()) {
    Source pen = pen_source(d, dc_pen(d), mono);
    for (const Spans& s : lines) apply(t, s, pen, d->rop2);
  }
}

void normalise_box(int* l, int* t, int* r, int* b) {
  if (*l > *r) std::swap(*l, *r);
  if (*t > *b) std::swap(*t, *b);
}

// The one routine behind PatBlt, BitBlt and StretchBlt. It checks the DCs, turns negative sizes
// into mirroring, and then walks the visible target pixels, finding for each the source pixels and
// pattern colour to feed to the raster operation. Working from the target side means that every
// pixel is written at most once per clip rectangle.
BOOL blit(const char* name, HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop, bool stretch) {
  Dc* d = begin_call(name, dst);
  if (!d) return FALSE;
  // The source DC is looked up only if the operation reads it, which lets PatBlt pass null.
  bool useSrc = rop3_uses_source(rop), usePat = rop3_uses_pattern(rop);
  Dc* s = nullptr;
  if (useSrc) {
    s = dc_of(src);
    if (!s) return FALSE;
  }
  Target t;
  if (!target_of(d, &t)) return FALSE;
  if (!stretch) {
    sw = w;
    sh = h;
  }
  // Mirroring is decided before the signs are removed: two negative widths cancel out, one alone
  // flips. A width of -10 at x = 50 then becomes x = 40 with width 10, covering 40..49.
  bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  if (sw < 0) {
    sx += sw;
    sw = -sw;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
  }
  // Nothing visible to draw counts as success, but only after the handles were checked.
  if (w == 0 || h == 0 || t.empty()) return TRUE;
  bool mono = t.s->mono;
  Source pat;
  if (usePat) pat = brush_source(d, dc_brush(d), mono);
  Target st;
  const Surface* ss = nullptr;
  Surface snapshot;
  uint32_t sfg = 0, sbg = 0, sKey = 0;
  bool convertToColour = false, convertToMono = false;
  if (useSrc) {
    if (sw == 0 || sh == 0) return TRUE;
    if (!target_of(s, &st)) return FALSE;
    ss = st.s;
    // When source and target are the same surface, the source is copied first, so an overlapping
    // move does not read pixels it has already written.
    if (ss == t.s) {
      snapshot = *ss;
      ss = &snapshot;
    }
    convertToColour = ss->mono && !mono;
    convertToMono = !ss->mono && mono;
    // From monochrome to colour, 0 bits take the target DC's text colour and 1 bits its
    // background. From colour to monochrome, pixels equal to the source DC's background turn white
    // and all others black.
    sfg = resolve_colour(d, d->text, false);
    sbg = resolve_colour(d, d->bk, false);
    sKey = resolve_colour(s, s->bk, false);
  }
  // What a source pixel becomes in the target's format.
  auto convert = [&](uint32_t v) -> uint32_t {
    if (convertToColour) return v ? sbg : sfg;
    if (convertToMono) return v == sKey ? 0xFFFFFF : 0;
    return v;
  };
  int mode = d->stretch;
  // These two modes merge all the source pixels that shrink into one: AND lets black win, OR lets
  // white win. The other modes pick a single pixel.
  bool andScans = stretch && mode == BLACKONWHITE, orScans = stretch && mode == WHITEONBLACK;
  for (const RECT& c : t.clip) {
    int x0 = std::max<int>(x + t.ox, c.left), x1 = std::min<int>(x + w + t.ox, c.right);
    int y0 = std::max<int>(y + t.oy, c.top), y1 = std::min<int>(y + h + t.oy, c.bottom);
    for (int py = y0; py < y1; ++py) {
      int dy = py - t.oy - y;  // 0 .. h-1
      // For a mirrored copy the row is counted from the far edge: with h = 10, target row 0 reads
      // position 9.
      int ry = flipY ? h - 1 - dy : dy;
      uint32_t* row = t.s->row(py);
      for (int px = x0; px < x1; ++px) {
        int dx = px - t.ox - x;
        int rx = flipX ? w - 1 - dx : dx;
        uint32_t sv = 0;
        if (useSrc) {
          // The source pixels this pixel stands for: one, or a run when shrinking.
          int ax = static_cast<int>(static_cast<int64_t>(rx) * sw / w), bx = static_cast<int>(static_cast<int64_t>(rx + 1) * sw / w);
          // Run bounds come from scaling the position and its successor, with 64-bit products so
          // that large sizes do not overflow. Shrinking 10 pixels to 4, position 1 covers source
          // pixels 2, 3 and 4.
          int ay = static_cast<int>(static_cast<int64_t>(ry) * sh / h), by = static_cast<int>(static_cast<int64_t>(ry + 1) * sh / h);
          if (!stretch) {
            ax = rx;
            ay = ry;
            bx = rx + 1;
            by = ry + 1;
          }
          // When enlarging, a run can come out empty: 2 pixels stretched to 4 give 0..0 for
          // position 0. It is widened to one pixel.
          if (bx <= ax) bx = ax + 1;
          if (by <= ay) by = ay + 1;
          if (!(andScans || orScans)) {
            // The middle of the run stands for it.
            ax = static_cast<int>((static_cast<int64_t>(2 * rx + 1) * sw) / (2 * w));
            // Shrinking 10 to 4, position 1 gives (3 * 10) / 8 = 3, the middle of the run 2..4.
            ay = static_cast<int>((static_cast<int64_t>(2 * ry + 1) * sh) / (2 * h));
            bx = ax + 1;
            by = ay + 1;
          }
          bool any = false;
          // All ones is neutral for AND and zero is neutral for OR, so the first pixel passes
          // through unchanged.
          uint32_t acc = andScans ? 0xFFFFFF : 0;
          for (int qy = ay; qy < by; ++qy)
            for (int qx = ax; qx < bx; ++qx) {
              int ux = sx + qx + st.ox, uy = sy + qy + st.oy;
              // Source pixels beyond the surface are left out of the run, so a run that is partly
              // outside still merges the rest.
              if (ux < 0 || uy < 0 || ux >= ss->width || uy >= ss->height) continue;
              uint32_t v = convert(ss->at(ux, uy));
              acc = andScans ? (acc & v) : orScans ? (acc | v) : v;
              any = true;
            }
          if (!any) continue;  // outside the source: not drawn
          sv = acc;
        }
        // Converted to DC coordinates, so the pattern lines up with what apply paints on the same
        // DC.
        uint32_t pv = usePat ? pat.at(px - t.ox, py - t.oy) : 0;
        row[px] = rop3(rop, pv, sv, row[px]);
      }
    }
  }
  return TRUE;
}

}  // namespace

// Gives a new DC for the window's client area, or for the whole screen when hwnd is null. Each
// call makes its own DC with default state, so settings do not carry over from an earlier one.
HDC GetDC(HWND hwnd) {
  ready();
  if (probe("GetDC")) return nullptr;
  if (hwnd && !win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t h = new_dc(hv(hwnd), false);
  if (Dc* d = g.dcs.get(h); d && !hwnd) d->desktop = true;
  return mk<HDC>(h);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (probe("ReleaseDC")) return 0;
  Dc* d = g.dcs.get(hv(dc));
  // Only a DC that GetDC gave for this very window.
  if (!d || d->memory || d->painting || d->hwnd != hv(hwnd) || (hwnd == nullptr) != d->desktop) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Deleting the DC also releases the objects still selected in it, so they can be deleted
  // afterwards.
  delete_dc(hv(dc));
  return 1;
}

// The given DC is only checked for being live; null is accepted and nothing is copied from it. The
// new memory DC starts with the 1 by 1 monochrome bitmap, so a real bitmap must be selected before
// drawing is of use.
HDC CreateCompatibleDC(HDC dc) {
  ready();
  if (probe("CreateCompatibleDC")) return nullptr;
  if (dc && !g.dcs.get(hv(dc))) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return mk<HDC>(new_dc(0, true));
}

// Deletes memory DCs only. Those from GetDC and BeginPaint end through ReleaseDC and EndPaint.
BOOL DeleteDC(HDC dc) {
  if (probe("DeleteDC")) return FALSE;
  Dc* d = g.dcs.get(hv(dc));
  if (!d || !d->memory) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete_dc(hv(dc));
  return TRUE;
}

// Puts an object into the slot for its kind and returns the previous handle, which callers keep to
// restore the DC later. Regions differ: they return the kind of the region instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (probe("SelectObject")) return nullptr;
  Dc* d = g.dcs.get(hv(dc));
  GdiObject* o = g.gdi.get(hv(object));
  if (!d || !o) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (o->kind) {
    case Gdi::Font: return mk<HGDIOBJ>(swap_slot(&d->font, o->self));
    case Gdi::Brush: return mk<HGDIOBJ>(swap_slot(&d->brush, o->self));
    case Gdi::Pen: return mk<HGDIOBJ>(swap_slot(&d->pen, o->self));
    case Gdi::Region: {
      // The rectangles are copied and the region is not counted as selected, so it can be changed
      // or deleted at once without affecting the DC.
      d->clipped = true;
      d->clip = o->rects;
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(rgn_kind(d->clip)));
    }
    case Gdi::Bitmap: {
      // Only into a memory DC, and into one at a time.
      if (!d->memory || (o->inDc && o->inDc != d->self && g.dcs.get(o->inDc))) {
        set_error(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      uint32_t old = d->bitmap;
      // The outgoing bitmap is freed for other DCs before the new one is recorded. Reselecting the
      // same bitmap works too, because its inDc is set again just below.
      if (GdiObject* b = gdi_object(old, Gdi::Bitmap); b && b->inDc == d->self) b->inDc = 0;
      d->bitmap = o->self;
      // The stock bitmap is left unmarked so that any number of memory DCs can hold it.
      if (!o->stock) o->inDc = d->self;
      return mk<HGDIOBJ>(old);
    }
    case Gdi::Palette: break;
  }
  set_error(ERROR_INVALID_PARAMETER);  // palettes go through SelectPalette
  return nullptr;
}

// Deletes an object unless a DC is using it. Stock objects and system colour brushes report
// success but stay alive, so callers may delete whatever they were given.
BOOL DeleteObject(HGDIOBJ object) {
  if (probe("DeleteObject")) return FALSE;
  GdiObject* o = g.gdi.get(hv(object));
  if (!o) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  for (auto& [colour, brush] : g.brushes)
    if (brush == o->self) return TRUE;  // system colour brushes are never deleted
  // A bitmap's inDc counts only while that DC is live, so a stale number cannot block deletion.
  if (o->selected > 0 || (o->inDc && g.dcs.get(o->inDc))) {
    set_error(ERROR_BUSY);
    return FALSE;
  }
  g.gdi.take(o->self);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  ready();
  uint32_t h = stock_object(index);
  if (!h) set_error(ERROR_INVALID_PARAMETER);
  return mk<HGDIOBJ>(h);
}

namespace {

// Width is raised to at least 1, so a pen created with width 0 draws one pixel wide. Cap and join
// matter only for wider pens, since outline passes them on only for those.
HPEN make_pen(COLORREF colour, bool null, int width, UINT cap, UINT join) {
  uint32_t h = new_gdi(Gdi::Pen, colour, null, false);
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GdiObject* o = g.gdi.get(h);
  o->width = std::max(width, 1);
  o->cap = cap;
  o->join = join;
  return mk<HPEN>(h);
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF colour) {
  ready();
  if (probe("CreatePen")) return nullptr;
  UINT s = static_cast<UINT>(style) & PS_STYLE_MASK;
  // Dashed and dotted styles are refused. PS_INSIDEFRAME is accepted and from here on is treated
  // like a solid pen.
  if (s != PS_SOLID && s != PS_NULL && s != PS_INSIDEFRAME) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return make_pen(colour, s == PS_NULL, width, PS_ENDCAP_ROUND, PS_JOIN_ROUND);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  ready();
  if (probe("ExtCreatePen")) return nullptr;
  UINT s = style & PS_STYLE_MASK, type = style & PS_TYPE_MASK;
  UINT cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  bool okStyle = s == PS_SOLID || s == PS_NULL || s == PS_INSIDEFRAME;
  bool okCap = cap == PS_ENDCAP_ROUND || cap == PS_ENDCAP_SQUARE || cap == PS_ENDCAP_FLAT;
  bool okJoin = join == PS_JOIN_ROUND || join == PS_JOIN_BEVEL || join == PS_JOIN_MITER;
  bool okBrush = brush && (brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL);
  // Everything is checked before a handle is made. Custom dash arrays are refused, a cosmetic pen
  // must have width 1, and a geometric one may go up to 0x7FFF.
  if (!okStyle || !okCap || !okJoin || !okBrush || styleCount != 0 || styles || (type != PS_GEOMETRIC && type != PS_COSMETIC) ||
      (type == PS_COSMETIC && width != 1) || width > 0x7FFF) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return make_pen(brush->lbColor, s == PS_NULL || brush->lbStyle == BS_NULL, type == PS_GEOMETRIC ? static_cast<int>(width) : 1,
                  cap, join);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  ready();
  if (probe("CreateSolidBrush")) return nullptr;
  return mk<HBRUSH>(new_gdi(Gdi::Brush, colour, false, false));
}

// Takes a copy of the bitmap's pixels, so the bitmap can be redrawn or deleted without changing
// the brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  ready();
  if (probe("CreatePatternBrush")) return nullptr;
  GdiObject* b = gdi_object(hv(bitmap), Gdi::Bitmap);
  if (!b) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A zero side must be refused because Source::at takes remainders by the pattern's width and
  // height.
  if (b->surface->width > 256 || b->surface->height > 256 || b->surface->width < 1 || b->surface->height < 1) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto copy = std::make_shared<const Surface>(*b->surface);
  uint32_t h = new_gdi(Gdi::Brush, 0, false, false);
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  g.gdi.get(h)->pattern = std::move(copy);
  return mk<HBRUSH>(h);
}

// Keeps one brush per system colour. A brush that already exists is recoloured on every request,
// so handles given out earlier follow a changed system colour too.
HBRUSH GetSysColorBrush(int index) {
  ready();
  if (index < 0 || index >= COLOR_COUNT) return nullptr;
  auto it = g.brushes.find(static_cast<uint32_t>(index));
  if (it != g.brushes.end() && g.gdi.get(it->second)) {
    g.gdi.get(it->second)->colour = GetSysColor(index);
    return mk<HBRUSH>(it->second);
  }
  uint32_t h = new_gdi(Gdi::Brush, GetSysColor(index), false, false);
  // The brush is not marked as stock; DeleteObject recognises it by this entry.
  g.brushes[static_cast<uint32_t>(index)] = h;
  return mk<HBRUSH>(h);
}

namespace {

// One of a DC's modes, set when it lies in lo..hi: the previous mode, 0 on failure.
int set_mode(const char* call, HDC dc, int Dc::*field, int mode, int lo, int hi) {
  Dc* d = begin_call(call, dc);
  if (!d) return 0;
  // An out-of-range value leaves the current mode untouched.
  if (mode < lo || mode > hi) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = d->*field;
  d->*field = mode;
  return old;
}

int get_mode(HDC dc, int Dc::*field) {
  Dc* d = dc_of(dc);
  return d ? d->*field : 0;
}

// One of a DC's colours: the previous colour, CLR_INVALID on failure.
COLORREF set_colour(const char* call, HDC dc, COLORREF Dc::*field, COLORREF colour) {
  // Colours are not checked or resolved here. A palette index is stored as given and turned into a
  // colour when something is drawn, so a later change of palette affects it.
  Dc* d = begin_call(call, dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->*field;
  d->*field = colour;
  return old;
}

COLORREF get_colour(HDC dc, COLORREF Dc::*field) {
  Dc* d = dc_of(dc);
  return d ? d->*field : CLR_INVALID;
}

}  // namespace

int SetROP2(HDC dc, int mode) { return set_mode("SetROP2", dc, &Dc::rop2, mode, R2_BLACK, R2_WHITE); }
int GetROP2(HDC dc) { return get_mode(dc, &Dc::rop2); }
int SetBkMode(HDC dc, int mode) { return set_mode("SetBkMode", dc, &Dc::bkMode, mode, TRANSPARENT, OPAQUE); }
int GetBkMode(HDC dc) { return get_mode(dc, &Dc::bkMode); }
int SetStretchBltMode(HDC dc, int mode) {
  return set_mode("SetStretchBltMode", dc, &Dc::stretch, mode, BLACKONWHITE, HALFTONE);
}
COLORREF SetTextColor(HDC dc, COLORREF colour) { return set_colour("SetTextColor", dc, &Dc::text, colour); }
COLORREF SetBkColor(HDC dc, COLORREF colour) { return set_colour("SetBkColor", dc, &Dc::bk, colour); }
COLORREF GetTextColor(HDC dc) { return get_colour(dc, &Dc::text); }
COLORREF GetBkColor(HDC dc) { return get_colour(dc, &Dc::bk); }

// Sets the current position, from which LineTo starts, and reports the old one if old is not null.
// It is kept in DC coordinates, and nothing is drawn.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  Dc* d = begin_call("MoveToEx", dc);
  if (!d) return FALSE;
  if (old) *old = d->pos;
  d->pos = POINT{x, y};
  return TRUE;
}

namespace {

// The DC and the surface of a drawing call: false when the call fails (the result FALSE) or
// has nothing to draw (`*result` TRUE).
bool prepare(const char* call, HDC dc, bool valid, Dc** d, Target* t, BOOL* result) {
  *result = FALSE;
  *d = begin_call(call, dc);
  // A null *d tells the caller that the DC itself was bad; LineTo relies on this to tell it from
  // the other failures.
  if (!*d) return false;
  if (!valid) {
    set_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!target_of(*d, t)) return false;
  *result = TRUE;
  // An empty clip returns false with *result already TRUE, so callers skip drawing and still
  // report success.
  return !t->empty();
}

}  // namespace

BOOL LineTo(HDC dc, int x, int y) {
  Dc* d;
  Target t;
  BOOL result;
  bool draw = prepare("LineTo", dc, true, &d, &t, &result);
  if (!d) return FALSE;
  POINT pts[2] = {d->pos, POINT{x, y}};
  // The position moves as soon as the DC is known to be valid, even if nothing of the line can be
  // seen; otherwise the next segment would start at the wrong place.
  d->pos = pts[1];
  if (!draw) return result;
  draw_figure(d, t, Spans{}, outline(dc_pen(d), pts, 2, false, t.box));
  return TRUE;
}

// Needs at least two points and neither reads nor moves the current position.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  Dc* d;
  Target t;
  BOOL result;
  if (!prepare("Polyline", dc, points && count >= 2, &d, &t, &result)) return result;
  draw_figure(d, t, Spans{}, outline(dc_pen(d), points, count, false, t.box));
  return TRUE;
}

// Fills the interior and then strokes the closed outline, joining the last point to the first.
// Both are cut to the visible box, and draw_figure keeps them from overlapping.
BOOL Polygon(HDC dc, const POINT* points, int count) {
  Dc* d;
  Target t;
  BOOL result;
  if (!prepare("Polygon", dc, points && count >= 2, &d, &t, &result)) return result;
  Spans inside;
  polygon_spans(points, count, t.box, inside);
  draw_figure(d, t, std::move(inside), outline(dc_pen(d), points, count, true, t.box));
  return TRUE;
}

// Corners may come in any order. The right and bottom edges are exclusive: (0, 0, 10, 10) puts its
// outline on columns and rows 0 and 9. An empty rectangle draws nothing and succeeds if the DC is
// good.
BOOL Rectangle(HDC dc, int l, int tp, int r, int b) {
  Dc* d;
  Target t;
  BOOL result;
  normalise_box(&l, &tp, &r, &b);
  if (!prepare("Rectangle", dc, true, &d, &t, &result) || r <= l || b <= tp) return result;
  Spans inside;
  rect_spans(l, tp, r, b, t.box, inside);
  std::vector<Spans> lines;
  GdiObject* pen = dc_pen(d);
  if (!pen->null) {
    if (pen->width <= 1) {
      Spans edge;
      rect_spans(l, tp, r, tp + 1, t.box, edge);
      rect_spans(l, b - 1, r, b, t.box, edge);
      rect_spans(l, tp, l + 1, b, t.box, edge);
      rect_spans(r - 1, tp, r, b, t.box, edge);
      // The four strips share their corner pixels, which must be painted once or an inverting pen
      // would undo them.
      normalise(edge);
      lines.push_back(std::move(edge));
    } else {
      // The path runs through the last pixels inside the box, r - 1 and b - 1, and the pen's width
      // spreads from there.
      POINT p[4] = {{l, tp}, {r - 1, tp}, {r - 1, b - 1}, {l, b - 1}};
      lines = outline(pen, p, 4, true, t.box);
    }
  }
  draw_figure(d, t, std::move(inside), lines);
  return TRUE;
}

BOOL Ellipse(HDC dc, int l, int tp, int r, int b) {
  Dc* d;
  Target t;
  BOOL result;
  normalise_box(&l, &tp, &r, &b);
  if (!prepare("Ellipse", dc, true, &d, &t, &result) || r <= l || b <= tp) return result;
  GdiObject* pen = dc_pen(d);
  Spans inside, ring;
  std::vector<Spans> lines;
  if (pen->null) {
    ellipse_spans(l, tp, r, b, t.box, &inside, nullptr);
  } else if (pen->width <= 1) {
    // A thin pen takes the interior and the ring from the same call; a wide one needs its ring
    // built separately from the pen's width.
    ellipse_spans(l, tp, r, b, t.box, &inside, &ring);
    lines.push_back(std::move(ring));
  } else {
    ellipse_spans(l, tp, r, b, t.box, &inside, nullptr);
    ellipse_stroke_spans(l, tp, r, b, pen->width, t.box, ring);
    lines.push_back(std::move(ring));
  }
  draw_figure(d, t, std::move(inside), lines);
  return TRUE;
}

// Returns the value actually stored, which may differ from the one asked for after palette
// matching or reduction to black and white. A point outside the clip gives CLR_INVALID without
// setting an error here.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Dc* d = begin_call("SetPixel", dc);
  if (!d) return CLR_INVALID;
  Target t;
  if (!target_of(d, &t)) return CLR_INVALID;
  int sx = x + t.ox, sy = y + t.oy;
  if (!in_clip(t, sx, sy)) return CLR_INVALID;
  uint32_t v = resolve_colour(d, colour, t.s->mono);
  t.s->row(sy)[sx] = v;
  return v;
}

// Reads through the same clip as drawing, so a point that is hidden from the DC gives CLR_INVALID
// even if its surface has a pixel there.
COLORREF GetPixel(HDC dc, int x, int y) {
  Dc* d = dc_of(dc);
  Target t;
  if (!d || !target_of(d, &t)) return CLR_INVALID;
  int sx = x + t.ox, sy = y + t.oy;
  return in_clip(t, sx, sy) ? t.s->at(sx, sy) : CLR_INVALID;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  // An operation that reads a source cannot work here, as there is no source DC to give it.
  if (rop3_uses_source(rop)) {
    if (probe("PatBlt")) return FALSE;
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return blit("PatBlt", dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, false);
}

// The source has the target's size, so each pixel is copied one to one.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return blit("BitBlt", dst, x, y, width, height, src, sx, sy, width, height, rop, false);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return blit("StretchBlt", dst, x, y, width, height, src, sx, sy, sw, sh, rop, true);
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
  Dc* d = begin_call("FillRect", dc);
  if (!d) return 0;
  // A brush value from 1 to COLOR_COUNT is not a handle but a system colour index plus one:
  // COLOR_WINDOW + 1 is 6 and selects the brush for index 5.
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  GdiObject* b = v >= 1 && v <= COLOR_COUNT ? gdi_object(hv(GetSysColorBrush(static_cast<int>(v - 1))), Gdi::Brush)
                                            : gdi_object(hv(brush), Gdi::Brush);
  if (!b || !r) {
    set_error(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  Target t;
  if (!target_of(d, &t)) return 0;
  if (b->null) return 1;
  Spans s;
  rect_spans(r->left, r->top, r->right, r->bottom, t.box, s);
  // Always copies, whatever raster mode the DC has set, and draws no outline.
  apply(t, s, brush_source(d, b, t.s->mono), R2_COPYPEN);
  return 1;
}

// Inverts every other pixel along the rectangle's edge. Since inversion undoes itself, drawing the
// same rectangle a second time removes it.
BOOL DrawFocusRect(HDC dc, const RECT* r) {
  Dc* d = begin_call("DrawFocusRect", dc);
  if (!d) return FALSE;
  if (!r) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!target_of(d, &t)) return FALSE;
  if (r->right <= r->left || r->bottom <= r->top) return TRUE;
  Spans edge, dots;
  rect_spans(r->left, r->top, r->right, r->top + 1, t.box, edge);
  rect_spans(r->left, r->bottom - 1, r->right, r->bottom, t.box, edge);
  rect_spans(r->left, r->top, r->left + 1, r->bottom, t.box, edge);
  rect_spans(r->right - 1, r->top, r->right, r->bottom, t.box, edge);
  normalise(edge);
  // A pixel is used when x + y is even, in DC coordinates: (3, 3) is drawn and (2, 3) skipped. The
  // dots therefore fall on the same places at each call.
  for (const Span& s : edge)
    for (int x = s.x0; x < s.x1; ++x)
      if (((x + s.y) & 1) == 0) dots.push_back(Span{s.y, x, x + 1});
  apply(t, dots, Source{}, R2_NOT);
  return TRUE;
}

// The limit has no effect on drawing: it is only remembered for the next call to return, and 0
// restores 20.
DWORD GdiSetBatchLimit(DWORD limit) {
  static DWORD current = 20;
  probe("GdiSetBatchLimit");
  DWORD old = current;
  current = limit ? limit : 20;
  return old;
}

// The primitives write to their surface at once, so there is nothing waiting to be flushed.
BOOL GdiFlush() {
  probe("GdiFlush");
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!g.dcs.get(hv(dc))) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  bool palette = g.displayBits <= 8;
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return g.displayBits;
    case PLANES: return 1;
    // A palette display reports 16 colours at 4 bits and 20 otherwise; with more than 8 bits per
    // pixel the answer is -1.
    case NUMCOLORS: return palette ? (g.displayBits == 4 ? 16 : 20) : -1;
    case RASTERCAPS: return palette ? RC_PALETTE : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? (1 << g.displayBits) : 0;
    case NUMRESERVED: return palette ? (g.displayBits == 4 ? 16 : 20) : 0;
    default: return 0;
  }
}

// Opens the paint bracket: it takes over the window's pending update region, gives a DC clipped to
// it and has the background erased if that was due. The DC lives until EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = win(hwnd);
  if (!w || !ps) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uint32_t h = w->self;
  *ps = PAINTSTRUCT{};
  // With no update pending the region is empty, so target_of finds an empty clip and drawing
  // through this DC has no effect.
  std::vector<RECT> region = w->update ? w->updateRgn : std::vector<RECT>{};
  ps->rcPaint = rgn_box(region);
  bool erase = w->erase;
  // The pending state is cleared before the erase message goes out, so anything the handler
  // invalidates counts as a new update instead of being wiped here.
  w->update = w->erase = false;
  w->updateRgn.clear();
  uint32_t dh = new_dc(h, false);
  ps->hdc = mk<HDC>(dh);
  if (Dc* d = g.dcs.get(dh)) {
    d->painting = true;
    d->paint = region;
  }
  // Sent last, because the message carries the finished DC. A zero answer means the background was
  // not erased, and fErase passes that job on to the caller. The window is not touched afterwards,
  // since its handler may have destroyed it.
  if (erase) ps->fErase = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  // Only a DC made by BeginPaint is deleted, so a stale or foreign handle does no harm.
  if (ps && g.dcs.get(hv(ps->hdc)) && g.dcs.get(hv(ps->hdc))->painting) delete_dc(hv(ps->hdc));
  return TRUE;
}

// Copies an object's description and returns its size in bytes. A null out asks for the size
// alone, and a buffer that is too small fails with nothing written.
int GetObjectA(HGDIOBJ object, int size, void* out) {
  GdiObject* o = g.gdi.get(hv(object));
  if (!o) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto give = [&](const void* what, int n) {
    if (!out) return n;
    if (size < n) {
      set_error(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(out, what, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Gdi::Font: return give(&o->lf, static_cast<int>(sizeof(LOGFONTA)));
    case Gdi::Bitmap: {
      const Surface& s = *o->surface;
      // Row sizes round up to 2 bytes: 17 monochrome pixels take 4 bytes, and 5 pixels at 24 bits
      // take 15, rounded to 16. The pixel pointer is null, so only the format is reported.
      BITMAP b{0, s.width, s.height, s.mono ? ((s.width + 15) / 16) * 2 : ((s.width * 3 + 1) / 2) * 2, 1,
               static_cast<WORD>(s.mono ? 1 : 24), nullptr};
      return give(&b, static_cast<int>(sizeof b));
    }
    case Gdi::Palette: {
      // For a palette the answer is the number of entries, not the entries themselves.
      WORD n = static_cast<WORD>(o->entries.size());
      return give(&n, static_cast<int>(sizeof n));
    }
    default: set_error(ERROR_NOT_SUPPORTED); return 0;
  }
}
