// The rasteriser: lines by exact integer stepping, polygons by pixel centres and the alternate
// rule in exact integer arithmetic, geometric strokes as the union of segment quadrilaterals,
// caps and joins, ellipses by pixel centres.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace w32 {

namespace {

// Coordinates beyond this are taken as this, so that the integer arithmetic stays exact.
constexpr long kFar = 1L << 24;

// Limits a coordinate to kFar, 2 to the 24th, either way. Differences then stay within 2 to the
// 25th, and their doubled products fit easily in 64 bits.
long clampc(long v) { return std::clamp(v, -kFar, kFar); }

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  // Division in C++ truncates towards zero, so a negative inexact quotient needs one less: -7 / 2
  // gives -3, corrected to -4.
  int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Cuts a half-open span to the sides of the box and drops it when nothing is left. Only x is
// clipped: the caller must already have kept y within the box.
void push(Spans& out, int y, long x0, long x1, const RECT& box) {
  x0 = std::max<long>(x0, box.left);
  x1 = std::min<long>(x1, box.right);
  if (x0 < x1) out.push_back(Span{y, static_cast<int>(x0), static_cast<int>(x1)});
}

// Pixels x with x + 0.5 in [xl, xr): [ceil(xl - 0.5), ceil(xr - 0.5)).
void push_real(Spans& out, int y, double xl, double xr, const RECT& box) {
  if (!(xl < xr)) return;
  double a = std::ceil(xl - 0.5), b = std::ceil(xr - 0.5);
  // The clipping is done in double, before the casts, so that a far-off value is never converted
  // to an int that cannot hold it.
  a = std::max(a, static_cast<double>(box.left));
  b = std::min(b, static_cast<double>(box.right));
  if (a < b) out.push_back(Span{y, static_cast<int>(a), static_cast<int>(b)});
}

// The steps i (0 <= i < n) of a line's major axis, v = start + i * step (step 1 or -1), that
// fall in lo..hi-1.
void steps_inside(long start, long step, long n, long lo, long hi, long* from, long* to) {
  *from = 0;
  *to = n;
  // With step -1, start 10, lo 0 and hi 8, the steps run from 3 (v = 7) up to, not including, 11.
  // When the line misses the range, from is not below to and the caller's loop does not run.
  if (step > 0) {
    *from = std::max(*from, lo - start);
    *to = std::min(*to, hi - start);
  } else {
    *from = std::max(*from, start - hi + 1);
    *to = std::min(*to, start - lo + 1);
  }
}

struct Pt {
  double x, y;
};
Pt operator+(Pt a, Pt b) { return Pt{a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return Pt{a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double k) { return Pt{a.x * k, a.y * k}; }

// A convex polygon or a disc of a stroke.
struct Part {
  // Selects which fields count: c and r for a disc, pts for a polygon.
  bool disc = false;
  std::vector<Pt> pts;
  Pt c{};
  double r = 0;
  // The vertical extent, which lets stroke_spans bound its rows and pass over parts that a row
  // cannot meet.
  double ymin = 0, ymax = 0;
};

// Needs at least one point. The direction of the points does not matter, since part_row takes the
// lowest and highest crossing of a row.
Part polygon_part(std::vector<Pt> pts) {
  Part p;
  p.pts = std::move(pts);
  p.ymin = p.ymax = p.pts[0].y;
  for (const Pt& q : p.pts) {
    p.ymin = std::min(p.ymin, q.y);
    p.ymax = std::max(p.ymax, q.y);
  }
  return p;
}

Part disc_part(Pt c, double r) {
  Part p;
  p.disc = true;
  p.c = c;
  p.r = r;
  p.ymin = c.y - r;
  p.ymax = c.y + r;
  return p;
}

// The interval of a row's centre line inside a part; false when it misses.
bool part_row(const Part& p, double yc, double* xl, double* xr) {
  if (p.disc) {
    double dy = yc - p.c.y;
    if (std::fabs(dy) >= p.r) return false;
    // Half the chord at this height: radius 5 at distance 3 gives 4.
    double h = std::sqrt(p.r * p.r - dy * dy);
    *xl = p.c.x - h;
    *xr = p.c.x + h;
    return true;
  }
  bool any = false;
  double lo = 0, hi = 0;
  size_t n = p.pts.size();
  for (size_t i = 0; i < n; ++i) {
    Pt a = p.pts[i], b = p.pts[(i + 1) % n];
    // A horizontal edge has no single crossing; the edges that meet it supply the ends.
    if (a.y == b.y) continue;
    double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (yc < y0 || yc >= y1) continue;
    double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
    if (!any) {
      lo = hi = x;
      any = true;
    } else {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  if (!any) return false;
  *xl = lo;
  *xr = hi;
  return true;
}

// The horizontal extent of the ellipse (centre cx, cy; radii a, b) on row y: pixels whose
// centres lie inside or on it, or with `strict` only those strictly inside.
bool ellipse_row(double cx, double cy, double a, double b, int y, long* x0, long* x1, bool strict = false) {
  // Radii of zero or less count as a miss. ellipse_stroke_spans relies on this when the pen is so
  // wide that no hole remains.
  if (a <= 0 || b <= 0) return false;
  double dy = (y + 0.5 - cy) / b;
  double q = 1 - dy * dy;
  if (q < 0 || (strict && q == 0)) return false;
  // Half the width of the row. For centre 5, 5 and radii 5, row 0 has q = 0.19 and h of about
  // 2.18, so the centres from 3.5 to 6.5 are inside and the result is 3 to 7, end excluded.
  double h = a * std::sqrt(q);
  *x0 = strict ? static_cast<long>(std::floor(cx - h - 0.5)) + 1 : static_cast<long>(std::ceil(cx - h - 0.5));
  *x1 = strict ? static_cast<long>(std::ceil(cx + h - 0.5)) : static_cast<long>(std::floor(cx + h - 0.5)) + 1;
  return *x0 < *x1;
}

}  // namespace

// Sorts spans by row and x, drops empty ones and merges those that overlap or touch, so that no
// pixel is listed twice: [2, 5) and [5, 8) become [2, 8). It works in place, as the write position
// never passes the read position.
void normalise(Spans& s) {
  std::sort(s.begin(), s.end(), [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  size_t out = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i].x0 >= s[i].x1) continue;
    if (out > 0 && s[out - 1].y == s[i].y && s[i].x0 <= s[out - 1].x1) {
      s[out - 1].x1 = std::max(s[out - 1].x1, s[i].x1);
    } else {
      s[out++] = s[i];
    }
  }
  s.resize(out);
}

// Removes b from a. Both must be in the order normalise leaves, since j only moves forward through
// b.
Spans subtract(const Spans& a, const Spans& b) {
  Spans out;
  size_t j = 0;
  for (const Span& s : a) {
    while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0))) ++j;
    int x = s.x0;
    // k runs ahead while j stays, because one span of b can cover parts of several spans of a.
    // Here x is the left end of what is still uncovered: [0, 10) less [3, 5) and [8, 12) leaves
    // [0, 3) and [5, 8).
    for (size_t k = j; k < b.size() && b[k].y == s.y && b[k].x0 < s.x1; ++k) {
      if (b[k].x0 > x) out.push_back(Span{s.y, x, b[k].x0});
      x = std::max(x, b[k].x1);
    }
    if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
  }
  return out;
}

// Appends a one-pixel line without its end point, so a line of no length draws nothing. The spans
// follow the drawing direction and are not normalised, unlike those of the other shapes here.
void line_spans(int ix0, int iy0, int ix1, int iy1, const RECT& box, Spans& out) {
  long x0 = clampc(ix0), y0 = clampc(iy0), x1 = clampc(ix1), y1 = clampc(iy1);
  long dx = x1 - x0, dy = y1 - y0;
  long adx = std::labs(dx), ady = std::labs(dy);
  if (adx == 0 && ady == 0) return;
  if (adx >= ady) {
    long sx = dx > 0 ? 1 : -1;
    long from, to;
    steps_inside(x0, sx, adx, box.left, box.right, &from, &to);
    long runY = 0, runX0 = 0, runX1 = 0;
    bool run = false;
    for (long i = from; i < to; ++i) {
      long x = x0 + i * sx;
      // Rounds to the nearest row, halves towards larger y. From (0, 0) to (5, 2) the rows are 0,
      // 0, 1, 1, 2, giving the spans [0, 2), [2, 4) and [4, 5).
      long y = y0 + floor_div(2 * i * dy + adx, 2 * adx);
      if (y < box.top || y >= box.bottom) {
        if (run) push(out, static_cast<int>(runY), runX0, runX1, box);
        run = false;
        continue;
      }
      // The run grows at its right end or, for a line going left, at its left end.
      if (run && y == runY && (x == runX1 || x == runX0 - 1)) {
        if (x == runX1) runX1 = x + 1;
        else runX0 = x;
        continue;
      }
      if (run) push(out, static_cast<int>(runY), runX0, runX1, box);
      run = true;
      runY = y;
      runX0 = x;
      runX1 = x + 1;
    }
    if (run) push(out, static_cast<int>(runY), runX0, runX1, box);
  } else {
    long sy = dy > 0 ? 1 : -1;
    long from, to;
    steps_inside(y0, sy, ady, box.top, box.bottom, &from, &to);
    for (long i = from; i < to; ++i) {
      long y = y0 + i * sy;
      long x = x0 + floor_div(2 * i * dx + ady, 2 * ady);
      if (x < box.left || x >= box.right) continue;
      // In a steep line each step is a new row, so there are no runs to gather.
      out.push_back(Span{static_cast<int>(y), static_cast<int>(x), static_cast<int>(x + 1)});
    }
  }
}

// Appends the filled polygon, with the last point joined to the first. Since it normalises the
// whole of out at the end, spans already there are sorted and merged too.
void polygon_spans(const POINT* p, int n, const RECT& box, Spans& out) {
  if (n < 3) return;
  long ymin = clampc(p[0].y), ymax = ymin;
  for (int i = 1; i < n; ++i) {
    ymin = std::min(ymin, clampc(p[i].y));
    ymax = std::max(ymax, clampc(p[i].y));
  }
  long top = std::max<long>(ymin, box.top), bottom = std::min<long>(ymax, box.bottom);
  std::vector<int64_t> xs;
  for (long y = top; y < bottom; ++y) {
    xs.clear();
    for (int i = 0; i < n; ++i) {
      int64_t x1 = clampc(p[i].x), y1 = clampc(p[i].y);
      int64_t x2 = clampc(p[(i + 1) % n].x), y2 = clampc(p[(i + 1) % n].y);
      if (y1 == y2) continue;
      // Taking the upper end and leaving out the lower counts a vertex between two edges once when
      // the outline passes through it, so every row has an even number of crossings.
      if (y < std::min(y1, y2) || y >= std::max(y1, y2)) continue;
      // The first pixel whose centre lies right of the crossing: ceil(x - 0.5).
      int64_t num = (2 * x1 - 1) * (y2 - y1) + (2 * y + 1 - 2 * y1) * (x2 - x1);
      // num / den is the crossing at the row's centre line less 0.5. For the edge (0, 0) to (4, 4)
      // on row 1 it is 8 / 8, so pixel 1 is the first.
      int64_t den = 2 * (y2 - y1);
      // ceil_div needs a positive divisor, and an edge going up gives a negative one.
      if (den < 0) {
        num = -num;
        den = -den;
      }
      xs.push_back(ceil_div(num, den));
    }
    std::sort(xs.begin(), xs.end());
    // Under the alternate rule the inside lies between the first and second crossing, the third
    // and fourth, and so on.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) push(out, static_cast<int>(y), static_cast<long>(std::clamp<int64_t>(xs[k], -kFar, kFar)),
                                                      static_cast<long>(std::clamp<int64_t>(xs[k + 1], -kFar, kFar)), box);
  }
  normalise(out);
}

// Builds a wide line from simple parts, a quadrilateral for each segment plus caps and joins, then
// scans every part row by row. The parts may overlap freely, because the final normalise turns
// their spans into a union.
void stroke_spans(const POINT* ip, int n, bool closed, int width, UINT cap, UINT join, const RECT& box, Spans& out) {
  constexpr double kMiterLimit = 10.0;
  std::vector<Pt> p;
  for (int i = 0; i < n; ++i) {
    // The path runs through pixel centres, hence the added half.
    Pt q{clampc(ip[i].x) + 0.5, clampc(ip[i].y) + 0.5};
    // Repeated points are dropped, since dir divides by the segment's length. A path left with a
    // single point draws nothing, even with round caps.
    if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
  }
  if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
  size_t m = p.size();
  if (m < 2) return;
  double hw = width / 2.0;
  std::vector<Part> parts;
  size_t segs = closed ? m : m - 1;
  auto dir = [&](size_t i) {
    Pt d = p[(i + 1) % m] - p[i];
    double len = std::hypot(d.x, d.y);
    return d * (1.0 / len);
  };
  for (size_t i = 0; i < segs; ++i) {
    Pt a = p[i], b = p[(i + 1) % m];
    Pt d = dir(i);
    Pt nrm{-d.y, d.x};
    if (!closed && cap == PS_ENDCAP_SQUARE) {
      // A square cap lengthens only the two free ends, each by half the width.
      if (i == 0) a = a - d * hw;
      if (i == segs - 1) b = b + d * hw;
    }
    parts.push_back(polygon_part({a + nrm * hw, b + nrm * hw, b - nrm * hw, a - nrm * hw}));
  }
  if (!closed && cap == PS_ENDCAP_ROUND) {
    parts.push_back(disc_part(p.front(), hw));
    parts.push_back(disc_part(p.back(), hw));
  }
  // An open path has joins only at its inner points, a closed one at every point.
  size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? m : m - 1;
  for (size_t v = firstJoin; v < lastJoin; ++v) {
    Pt c = p[v];
    if (join == PS_JOIN_ROUND) {
      parts.push_back(disc_part(c, hw));
      continue;
    }
    Pt d1 = dir((v + m - 1) % m), d2 = dir(v);
    double cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < 1e-12) continue;  // straight on, or straight back
    // Picks the outer side of the turn, where the two quadrilaterals leave a gap. With y
    // downwards, going right and then down gives a positive cross product, and sigma -1 puts the
    // corner above.
    double sigma = cross > 0 ? -1 : 1;
    Pt n1{-d1.y, d1.x}, n2{-d2.y, d2.x};
    Pt a = c + n1 * (sigma * hw), b = c + n2 * (sigma * hw);
    // The cosine of half the turning angle; its inverse is the ratio of mitre length to width. A
    // right angle gives about 1.41, within the limit, and with hw = 2 in a right-then-down turn
    // the tip is at c + (2, -2). Sharper turns past the limit get the flat triangle instead.
    double cosHalf = std::sqrt(std::max(0.0, (1 + n1.x * n2.x + n1.y * n2.y) / 2));
    if (join == PS_JOIN_MITER && cosHalf > 0 && 1 / cosHalf <= kMiterLimit) {
      double k = sigma * hw / (1 + n1.x * n2.x + n1.y * n2.y);
      Pt tip = c + (n1 + n2) * k;
      parts.push_back(polygon_part({c, a, tip, b}));
    } else {
      parts.push_back(polygon_part({c, a, b}));
    }
  }
  double ylo = 1e18, yhi = -1e18;
  for (const Part& q : parts) {
    ylo = std::min(ylo, q.ymin);
    yhi = std::max(yhi, q.ymax);
  }
  long top = std::max<long>(static_cast<long>(std::floor(ylo)) - 1, box.top);
  long bottom = std::min<long>(static_cast<long>(std::ceil(yhi)) + 1, box.bottom);
  for (long y = top; y < bottom; ++y) {
    double yc = y + 0.5;
    for (const Part& q : parts) {
      if (yc < q.ymin || yc > q.ymax) continue;
      double xl, xr;
      if (part_row(q, yc, &xl, &xr)) push_real(out, static_cast<int>(y), xl, xr, box);
    }
  }
  normalise(out);
}

// Fills the ellipse inscribed in the rectangle and finds its one-pixel outline. Either result may
// be null if it is not wanted.
void ellipse_spans(int l, int t, int r, int b, const RECT& box, Spans* inside, Spans* outline) {
  if (r <= l || b <= t) return;
  double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  double a = (static_cast<double>(r) - l) / 2, bb = (static_cast<double>(b) - t) / 2;
  int top = std::max<int>(t, box.top), bottom = std::min<int>(b, box.bottom);
  for (int y = top; y < bottom; ++y) {
    long x0, x1;
    if (!ellipse_row(cx, cy, a, bb, y, &x0, &x1)) continue;
    if (inside) push(*inside, y, x0, x1, box);
    if (!outline) continue;
    // Inner pixels: inside with both side neighbours and the pixels above and below inside.
    long i0 = x0 + 1, i1 = x1 - 1;
    long u0, u1, d0, d1;
    if (ellipse_row(cx, cy, a, bb, y - 1, &u0, &u1) && ellipse_row(cx, cy, a, bb, y + 1, &d0, &d1)) {
      // In a 10 x 10 box, row 1 covers [1, 9), row 0 [3, 7) and row 2 [1, 9). The inner part is
      // [3, 7), leaving [1, 3) and [7, 9) as outline.
      i0 = std::max({i0, u0, d0});
      i1 = std::min({i1, u1, d1});
    } else {
      // A neighbouring row misses the ellipse, so this whole row is outline.
      i1 = i0;
    }
    if (i0 < i1) {
      push(*outline, y, x0, i0, box);
      push(*outline, y, i1, x1, box);
    } else {
      push(*outline, y, x0, x1, box);
    }
  }
  if (inside) normalise(*inside);
  if (outline) normalise(*outline);
}

void ellipse_stroke_spans(int l, int t, int r, int b, int width, const RECT& box, Spans& out) {
  if (r <= l || b <= t) return;
  double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  // The radii shrink by half a pixel so that the path runs through the centres of the edge pixels.
  // For a box 10 wide and width 1, a is 4.5, the outer radius 5 and the inner 4.
  double a = (static_cast<double>(r) - l) / 2 - 0.5, bb = (static_cast<double>(b) - t) / 2 - 0.5;
  double hw = width / 2.0;
  double ao = a + hw, bo = bb + hw, ai = a - hw, bi = bb - hw;
  int top = std::max<int>(static_cast<int>(std::floor(cy - bo)) - 1, box.top);
  int bottom = std::min<int>(static_cast<int>(std::ceil(cy + bo)) + 1, box.bottom);
  for (int y = top; y < bottom; ++y) {
    long x0, x1;
    if (!ellipse_row(cx, cy, ao, bo, y, &x0, &x1)) continue;
    long i0, i1;
    // The strict test leaves centres lying exactly on the inner ellipse in the stroke. Where the
    // row misses the hole, the full width is drawn.
    if (ellipse_row(cx, cy, ai, bi, y, &i0, &i1, true)) {
      push(out, y, x0, i0, box);
      push(out, y, i1, x1, box);
    } else {
      push(out, y, x0, x1, box);
    }
  }
  normalise(out);
}

}  // namespace w32
