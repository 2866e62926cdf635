// Regions as disjoint rectangles in one canonical form, the region calls, the clip of a DC and
// the rectangle helpers.
#include <algorithm>

#include "core.h"

namespace w32 {

namespace {

// Keeps areas as lists of half-open rectangles and builds the region and clip calls on a small set
// algebra. The rgn_ functions that combine lists finish in rgn_canon, which rebuilds the result as
// sorted horizontal bands, so equal areas give equal lists. CombineRgn reaches that algebra
// through region(), which checks the handle. SelectClipRgn stores a region's list in a DC, while
// GetClipBox reads the clip that target_of works out. The RECT helpers at the end work on plain
// rectangles and use no region.
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Cuts the plane at each distinct top and bottom, then collects the x ranges of each band between
// neighbouring cuts. {0,0,10,10} with {5,5,15,15} has cuts 0, 5, 10, 15 and gives three
// rectangles: 0..10, 0..15 and 5..15 wide. The input may overlap and hold empty rectangles.
std::vector<RECT> rgn_canon(const std::vector<RECT>& in) {
  std::vector<LONG> ys;
  for (const RECT& r : in)
    if (!empty(r)) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  std::vector<std::pair<LONG, LONG>> prev;
  size_t prevStart = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    std::vector<std::pair<LONG, LONG>> xs;
    // No rectangle can cover part of a band's height, as its own top and bottom are among the
    // cuts.
    for (const RECT& r : in)
      if (!empty(r) && r.top <= y0 && r.bottom >= y1) xs.emplace_back(r.left, r.right);
    std::sort(xs.begin(), xs.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (auto& x : xs) {
      // With <= rather than <, ranges that just touch merge too: 0..5 and 5..8 become 0..8.
      if (!merged.empty() && x.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, x.second);
      else
        merged.push_back(x);
    }
    // A band equal to the one just above and touching it extends that one.
    if (!merged.empty() && merged == prev && !out.empty() && out.back().bottom == y0) {
      for (size_t i = prevStart; i < out.size(); ++i) out[i].bottom = y1;
      continue;
    }
    // Marks where this band starts in `out`, so that an equal band below can stretch just these
    // rectangles.
    prevStart = out.size();
    for (auto& x : merged) out.push_back(RECT{x.first, y0, x.second, y1});
    prev = merged;
  }
  return out;
}

std::vector<RECT> rgn_and(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      RECT r{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right), std::min(x.bottom, y.bottom)};
      if (!empty(r)) out.push_back(r);
    }
  return rgn_canon(out);
}

// Subtracts the rectangles of b one after another from the pieces still left of a.
std::vector<RECT> rgn_diff(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> cur;
  for (const RECT& r : a)
    if (!empty(r)) cur.push_back(r);
  for (const RECT& s : b) {
    if (empty(s)) continue;
    std::vector<RECT> next;
    for (const RECT& r : cur) {
      if (s.left >= r.right || s.right <= r.left || s.top >= r.bottom || s.bottom <= r.top) {
        next.push_back(r);
        continue;
      }
      // A hit leaves up to four pieces: strips of full width above and below, then left and right
      // parts limited to the shared rows, so that none overlap. {0,0,10,10} less {2,3,5,6} leaves
      // {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and {5,3,10,6}.
      if (s.top > r.top) next.push_back(RECT{r.left, r.top, r.right, s.top});
      if (s.bottom < r.bottom) next.push_back(RECT{r.left, s.bottom, r.right, r.bottom});
      LONG t = std::max(r.top, s.top), bt = std::min(r.bottom, s.bottom);
      if (s.left > r.left) next.push_back(RECT{r.left, t, s.left, bt});
      if (s.right < r.right) next.push_back(RECT{s.right, t, r.right, bt});
    }
    cur.swap(next);
  }
  return rgn_canon(cur);
}

std::vector<RECT> rgn_or(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return rgn_canon(all);
}

RECT rgn_box(const std::vector<RECT>& r) {
  if (r.empty()) return RECT{0, 0, 0, 0};
  RECT b = r[0];
  for (const RECT& x : r) {
    b.left = std::min(b.left, x.left);
    b.top = std::min(b.top, x.top);
    b.right = std::max(b.right, x.right);
    b.bottom = std::max(b.bottom, x.bottom);
  }
  return b;
}

// Counts rectangles, so the answer is right for canonical lists: there, a plain rectangle is one
// entry.
int rgn_kind(const std::vector<RECT>& r) { return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }

}  // namespace w32

using namespace w32;

namespace {

GdiObject* region(HRGN h) {
  GdiObject* o = g.gdi.get(hv(h));
  if (!o || o->kind != Gdi::Region) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  ready();
  if (probe("CreateRectRgn")) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = Gdi::Region;
  // Corners may come in either order; with no width or height, rgn_canon drops the rectangle and
  // the region is empty.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  o->rects = rgn_canon({r});
  return mk<HRGN>(add_gdi(std::move(o)));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  if (probe("CreateRectRgnIndirect")) return nullptr;
  if (!r) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  GdiObject* d = region(dst);
  GdiObject* x = region(a);
  // RGN_COPY does not look at b, which may then be null.
  GdiObject* y = mode == RGN_COPY ? x : region(b);
  if (!d || !x || !y) return RGN_ERROR;
  std::vector<RECT> r;
  switch (mode) {
    case RGN_AND: r = rgn_and(x->rects, y->rects); break;
    case RGN_OR: r = rgn_or(x->rects, y->rects); break;
    case RGN_XOR: r = rgn_or(rgn_diff(x->rects, y->rects), rgn_diff(y->rects, x->rects)); break;
    case RGN_DIFF: r = rgn_diff(x->rects, y->rects); break;
    case RGN_COPY: r = x->rects; break;
    default: set_error(ERROR_INVALID_PARAMETER); return RGN_ERROR;
  }
  // Stored after the whole result is computed, so dst may be the same region as a or b.
  d->rects = std::move(r);
  return rgn_kind(d->rects);
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  Dc* d = dc_of(dc);
  if (!d) return RGN_ERROR;
  // A null region removes the clip. The flag tells this apart from an empty region, which leaves
  // the list just as empty.
  if (!rgn) {
    d->clipped = false;
    d->clip.clear();
    return SIMPLEREGION;
  }
  GdiObject* o = region(rgn);
  if (!o) return RGN_ERROR;
  d->clipped = true;
  d->clip = o->rects;
  return rgn_kind(d->clip);
}

int GetRgnBox(HRGN rgn, RECT* out) {
  GdiObject* o = region(rgn);
  if (!o || !out) return RGN_ERROR;
  *out = rgn_box(o->rects);
  return rgn_kind(o->rects);
}

int GetClipBox(HDC dc, RECT* out) {
  Dc* d = dc_of(dc);
  Target t;
  if (!d || !out || !target_of(d, &t)) return RGN_ERROR;
  RECT b = rgn_box(t.clip);
  // An empty clip is answered apart, since taking the origin off a zero box would move it away
  // from 0,0.
  if (t.clip.empty()) {
    *out = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  *out = RECT{b.left - t.ox, b.top - t.oy, b.right - t.ox, b.bottom - t.oy};
  return rgn_kind(t.clip);
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Built in a local first, so `out` may point at a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  bool ea = a->right <= a->left || a->bottom <= a->top, eb = b->right <= b->left || b->bottom <= b->top;
  if (ea && eb) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle adds nothing: {0,0,0,0} with {5,5,9,9} gives {5,5,9,9}, not a box stretched
  // to the origin.
  if (ea) *out = *b;
  else if (eb) *out = *a;
  else *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  // Negative amounts shrink and may cross the edges: {0,0,4,4} by -3 becomes {3,3,1,1}, which
  // IsRectEmpty reports as empty.
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p) {
  // Right and bottom edges are outside: a 0..10 rectangle holds 9 but not 10.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
