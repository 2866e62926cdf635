// Parallel-line and crosshair bands, rectangles and points.
#include "driver/bands.h"

#include "driver/sysmode.h"
#include "win32/dc.h"
#include "win32/kernel.h"
#include "xlib/drawutil.h"
#include "xlib/error.h"
#include "xlib/window.h"

namespace {

// Keeps the parallel-line and crosshair bands on screen by XOR drawing: an update copies the
// caller's stored outline, computes the new one, then draws old and new in one frame, so the old
// one vanishes. The caller's structure is therefore the only record of what is on screen, and must
// not change between calls. Each drawing passes through in_band_frame, which owns the pen and the
// device context. The rectangle and point helpers do plain arithmetic on values narrowed to 16
// bits.
int16_t s16(int32_t v) { return static_cast<int16_t>(v); }

// One device context with the band pen and the XOR operation around `draw`; everything is put
// back and released whatever failed.
template <typename Draw>
void in_band_frame(HWND window, Draw draw) {
  // The pen is deleted last, after the old pen is back and the context released, because GDI must
  // not be asked to delete a pen that is still selected. The old pen is put back only if selecting
  // the new one succeeded.
  HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(get_crosshair_color()));
  HDC dc = nullptr;
  du_get_dc(window, &dc);
  HPEN oldPen = nullptr;
  int16_t selected = du_select_pen(dc, pen, &oldPen);
  int16_t oldRop = 0;
  select_xor_rop(dc, &oldRop);
  draw(dc);
  du_set_rop(dc, oldRop);
  if (selected == 1) du_restore_pen(dc, oldPen);
  du_release_dc(window, dc);
  if (pen) DeleteObject(pen);
}

void polyline(HDC dc, const POINT* p, int n, const char* source, int line) {
  if (!Polyline(dc, p, n)) report_api_error(source, line, "Polyline", GetLastError());
}

const char* const kParallel = "graphics/win32/driver/parallel";
const char* const kCrosshair = "graphics/win32/driver/crosshair";

}  // namespace

int16_t parallel_draw2(HWND window, const ParallelOutline* before, const ParallelOutline* now) {
  in_band_frame(window, [&](HDC dc) {
    polyline(dc, before->p, 5, kParallel, __LINE__);
    polyline(dc, now->p, 5, kParallel, __LINE__);
  });
  return 1;
}

int16_t parallel_update(HWND window, int32_t x, int32_t y, const BaseSegment* b, ParallelOutline* outline) {
  // The copy is needed because the outline is overwritten before anything is drawn, and the old
  // corners must be drawn again to remove them.
  ParallelOutline before = *outline;
  int32_t mx = s16(x), my = s16(y);
  outline->p[0] = POINT{b->x0, b->y0};
  outline->p[1] = POINT{b->x1, b->y1};
  outline->p[2] = POINT{mx, my};
  // The fourth corner is the mouse point minus the base vector: base (0, 0)-(10, 0) with the mouse
  // at (4, 5) gives (-6, 5). The fifth point repeats the first to close the figure.
  outline->p[3] = POINT{mx + b->x0 - b->x1, my + b->y0 - b->y1};
  outline->p[4] = POINT{b->x0, b->y0};
  return parallel_draw2(window, &before, outline);
}

int16_t parallel_erase(HWND window, const ParallelOutline* outline) {
  in_band_frame(window, [&](HDC dc) { polyline(dc, outline->p, 5, kParallel, __LINE__); });
  return 1;
}

int16_t crosshair_draw4(HWND window, const BandLine* oldV, const BandLine* oldH, const BandLine* newV,
                        const BandLine* newH) {
  in_band_frame(window, [&](HDC dc) {
    polyline(dc, oldV->p, 2, kCrosshair, __LINE__);
    polyline(dc, oldH->p, 2, kCrosshair, __LINE__);
    polyline(dc, newV->p, 2, kCrosshair, __LINE__);
    polyline(dc, newH->p, 2, kCrosshair, __LINE__);
  });
  return 1;
}

int16_t crosshair_update(HWND window, int32_t x, int32_t y, BandLine* vertical, BandLine* horizontal) {
  BandLine oldV = *vertical, oldH = *horizontal;
  RECT client{0, 0, 0, 0};
  int16_t s = xl_get_client_rect(window, &client);
  // Leaving before the lines are changed keeps them equal to what is on screen, so a later update
  // or erase still removes them.
  if (s != 1) return s;
  int32_t mx = s16(x), my = s16(y);
  *vertical = BandLine{{{mx, 0}, {mx, client.bottom}}};
  *horizontal = BandLine{{{0, my}, {client.right, my}}};
  return crosshair_draw4(window, &oldV, &oldH, vertical, horizontal);
}

int16_t crosshair_erase(HWND window, BandLine* vertical, BandLine* horizontal) {
  in_band_frame(window, [&](HDC dc) {
    polyline(dc, vertical->p, 2, kCrosshair, __LINE__);
    polyline(dc, horizontal->p, 2, kCrosshair, __LINE__);
  });
  *vertical = BandLine{};
  *horizontal = BandLine{};
  return 1;
}

int16_t rect_set(RECT* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Narrowing comes before the addition, which runs in 32 bits: x 32000 with width 1000 gives a
  // right edge of 33000.
  int32_t l = s16(x), t = s16(y);
  *r = RECT{l, t, l + s16(width), t + s16(height)};
  return 1;
}

int16_t rect_get(const RECT* r, int16_t* x, int16_t* y, int16_t* width, int16_t* height) {
  *x = s16(r->left);
  *y = s16(r->top);
  *width = s16(r->right - r->left);
  *height = s16(r->bottom - r->top);
  return 1;
}

// strip2 spans the full width above or below the image, strip1 the side beside it in the remaining
// rows. Client 100 x 80 with the image at (10, 20)-(110, 100) gives strip2 (0, 0)-(100, 20) and
// strip1 (0, 20)-(10, 80).
int16_t rect_uncovered(const RECT* c, const RECT* m, RECT* strip1, RECT* strip2) {
  if (m->top >= 0) {
    *strip2 = RECT{0, 0, c->right, m->top};
    *strip1 = m->left > 0 ? RECT{0, m->top, m->left, c->bottom} : RECT{m->right, m->top, c->right, c->bottom};
  } else {
    *strip2 = RECT{0, m->bottom, c->right, c->bottom};
    *strip1 = m->left > 0 ? RECT{0, 0, m->left, m->bottom} : RECT{m->right, 0, c->right, m->bottom};
  }
  return 1;
}

POINT point_make(int32_t a, int32_t b) { return POINT{s16(a), s16(b)}; }

int16_t point_split(POINT p, int16_t* a, int16_t* b) {
  *a = s16(p.x);
  *b = s16(p.y);
  return 1;
}
