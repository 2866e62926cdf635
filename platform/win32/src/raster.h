// The software rasteriser under the GDI calls: which pixels a primitive covers (as spans of
// rows, in DC coordinates) and the raster operations on 24-bit values. Nothing here knows about
// DCs or windows.
#pragma once
#include <cstdint>
#include <vector>

#include "win32/dc.h"
#include "win32/types.h"

namespace w32 {

// Pixels x0 .. x1 - 1 of row y.
struct Span {
  int y, x0, x1;
};
using Spans = std::vector<Span>;

// Sorted by row and start, overlapping and touching spans of a row merged.
void normalise(Spans& s);
// Both normalised; the result normalised.
Spans subtract(const Spans& a, const Spans& b);

// The pixels of a line from (x0, y0) to (x1, y1) without its end point, one span per pixel run;
// only rows and columns inside `box` are produced. Nothing for a zero-length line.
void line_spans(int x0, int y0, int x1, int y1, const RECT& box, Spans& out);
// The pixels whose centres lie inside the polygon by the alternate (even-odd) rule; normalised.
void polygon_spans(const POINT* p, int n, const RECT& box, Spans& out);
// The area a geometric pen of `width` covers along the polyline (closed: back to the first
// point, with a join there), with its caps and joins, as one union; normalised. Integer
// coordinates are pixel centres.
void stroke_spans(const POINT* p, int n, bool closed, int width, UINT cap, UINT join, const RECT& box, Spans& out);
// The pixels inside the ellipse inscribed in (l, t, r, b), and its one-pixel outline (the inside
// pixels with a side neighbour outside); either may be null. Nothing for an empty box.
void ellipse_spans(int l, int t, int r, int b, const RECT& box, Spans* inside, Spans* outline);
// The ring a pen of `width` above 1 covers along that ellipse; normalised.
void ellipse_stroke_spans(int l, int t, int r, int b, int width, const RECT& box, Spans& out);

// Binary raster operation `mode` (1..16) on 24-bit values.
inline uint32_t rop2(int mode, uint32_t d, uint32_t p) {
  unsigned t = static_cast<unsigned>(mode - 1);
  uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & 0xFFFFFF;
}
// Ternary raster operation from the truth table in bits 16..23 of the code.
inline uint32_t rop3(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
  unsigned t = (rop >> 16) & 0xFF;
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (t & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}
inline bool rop3_uses_source(uint32_t rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool rop3_uses_pattern(uint32_t rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}
inline bool rop3_uses_dest(uint32_t rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 1) & 0x55) != (t & 0x55);
}

}  // namespace w32
