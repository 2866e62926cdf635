// The driver's process-wide mode state.
#include "driver/sysmode.h"

#include <cmath>

#include "win32/dc.h"
#include "win32/kernel.h"
#include "win32/metrics.h"
#include "xlib/error.h"

namespace {

// Keeps one process-wide record of modes, colours and points that the drawing and mouse code
// shares through plain getters and setters. The setters answer 1, and those for the drag, pan and
// brush modes also reset data that belongs to the mode. Brush points go into buffers lent by the
// caller: brush_arm takes them, brush_add_point fills them, and set_brush_mode(0) lets go of them.
// select_xor_rop chooses a raster operation from the crosshair and canvas colours, which must be
// set before its first call because it keeps its own copies.
struct DisplayModeState {
  int32_t trackMode = 0;
  int32_t dragMode = 0;
  double dragStartX = 0, dragStartY = 0;
  double bandX = 0, bandY = 0;
  int32_t xorLineMode = 0;
  int32_t panMode = 0;
  int16_t panStartX = 0, panStartY = 0;
  int16_t panLastX = 0, panLastY = 0;
  int32_t brushMode = 0;
  // The resting position, which set_brush_mode(0) puts back; brush_last_point gives it until a
  // point is added.
  int16_t brushX = -25, brushY = -25;
  int32_t brushColor = 0;
  int16_t brushWidth = 0;
  int16_t collectorLimit = 0;
  // The count and both arrays are borrowed from the caller of brush_arm and must stay alive until
  // the brush mode is set to 0 or other buffers are armed.
  int32_t* collectorCount = nullptr;
  double* collectorXs = nullptr;
  double* collectorYs = nullptr;
  int32_t fillColor = 0;
  int32_t crosshairColor = 0;
  int32_t canvasColor = 0;
  int16_t mouseX = 0, mouseY = 0;
  double anchorX = 0, anchorY = 0;
  int16_t colorDepth = 0;
  int32_t backingStore = 0;
  int32_t dynamicPan = 0;
  int32_t drawBuffer = 0;
  int32_t mdiApp = 0;
  int32_t penSwitch = 0;
  int32_t maxBufPoints = 0;
  int32_t maxBufArcs = 0;
  // 1 means that select_xor_rop has not yet taken the crosshair colour; for the canvas colour
  // below, the mark is -1.
  int32_t xorColorCache = 1;
  int32_t canvasColorCache = -1;
};

DisplayModeState g;

int16_t store(int32_t& field, int32_t v) {
  field = v;
  return 1;
}

// Serves both directions: getters pass the caller's pointers as targets, setters pass the
// addresses of the fields.
template <typename T>
int16_t pair(T* a, T* b, T va, T vb) {
  *a = va;
  *b = vb;
  return 1;
}

}  // namespace

int32_t get_track_mode() { return g.trackMode; }
int16_t set_track_mode(int32_t v) { return store(g.trackMode, v); }
int32_t get_drag_mode() { return g.dragMode; }
// Every call clears the start point, even when the mode stays the same, so set_drag_start has to
// come after it.
int16_t set_drag_mode(int32_t v) {
  g.dragMode = v;
  g.dragStartX = g.dragStartY = 0;
  return 1;
}
int16_t get_drag_start(double* x, double* y) { return pair(x, y, g.dragStartX, g.dragStartY); }
int16_t set_drag_start(double x, double y) { return pair(&g.dragStartX, &g.dragStartY, x, y); }
int16_t get_last_band_point(double* x, double* y) { return pair(x, y, g.bandX, g.bandY); }
int16_t set_last_band_point(double x, double y) { return pair(&g.bandX, &g.bandY, x, y); }
int32_t get_xor_line_mode() { return g.xorLineMode; }
int16_t set_xor_line_mode(int32_t v) { return store(g.xorLineMode, v); }
int32_t get_pan_mode() { return g.panMode; }
// Clears the pan start but leaves the last pan point as it was; set_pan_start has to follow this
// call.
int16_t set_pan_mode(int32_t v) {
  g.panMode = v;
  g.panStartX = g.panStartY = 0;
  return 1;
}
int16_t get_pan_start(int16_t* x, int16_t* y) { return pair(x, y, g.panStartX, g.panStartY); }
int16_t set_pan_start(int16_t x, int16_t y) { return pair(&g.panStartX, &g.panStartY, x, y); }
int16_t get_pan_last(int16_t* x, int16_t* y) { return pair(x, y, g.panLastX, g.panLastY); }
int16_t set_pan_last(int16_t x, int16_t y) { return pair(&g.panLastX, &g.panLastY, x, y); }
int32_t get_brush_mode() { return g.brushMode; }
int16_t set_brush_mode(int32_t v) {
  g.brushMode = v;
  // Leaving brush mode drops the borrowed buffers, so a late brush_add_point gives 0 instead of
  // writing to them. A nonzero mode leaves the collector alone.
  if (v == 0) {
    g.brushX = g.brushY = -25;
    g.collectorLimit = 0;
    g.collectorCount = nullptr;
    g.collectorXs = g.collectorYs = nullptr;
  }
  return 1;
}
int32_t get_brush_color() { return g.brushColor; }
int16_t set_brush_color(int32_t v) { return store(g.brushColor, v); }
int16_t get_brush_width() { return g.brushWidth; }
int16_t set_brush_width(double v) {
  // Cuts towards zero: 2.9 is stored as 2.
  g.brushWidth = static_cast<int16_t>(std::trunc(v));
  return 1;
}
int32_t get_fill_color() { return g.fillColor; }
int16_t set_fill_color(int32_t v) { return store(g.fillColor, v); }
int32_t get_crosshair_color() { return g.crosshairColor; }
int16_t set_crosshair_color(int32_t rgb) { return store(g.crosshairColor, rgb); }
int32_t get_canvas_color() { return g.canvasColor; }
int16_t set_canvas_color_mode(int32_t v) { return store(g.canvasColor, v); }
int16_t get_last_mouse_point(int16_t* x, int16_t* y) { return pair(x, y, g.mouseX, g.mouseY); }
int16_t set_last_mouse_point(int16_t x, int16_t y) { return pair(&g.mouseX, &g.mouseY, x, y); }
int16_t get_anchor_point(double* x, double* y) { return pair(x, y, g.anchorX, g.anchorY); }
int16_t set_anchor_point(double x, double y) { return pair(&g.anchorX, &g.anchorY, x, y); }
int16_t get_color_depth() { return g.colorDepth; }
int16_t set_color_depth(int16_t bits) {
  // Assigned directly because store takes a 32-bit field and this one has 16 bits.
  g.colorDepth = bits;
  return 1;
}
int32_t get_backing_store() { return g.backingStore; }
int16_t set_backing_store(int32_t v) { return store(g.backingStore, v); }
int32_t get_dynamic_pan() { return g.dynamicPan; }
int16_t set_dynamic_pan(int32_t v) { return store(g.dynamicPan, v); }
int32_t get_draw_buffer() { return g.drawBuffer; }
int16_t set_draw_buffer(int32_t v) { return store(g.drawBuffer, v); }
int32_t get_mdi_app() { return g.mdiApp; }
int16_t set_mdi_app(int32_t v) { return store(g.mdiApp, v); }
int32_t get_pen_switch() { return g.penSwitch; }
int16_t set_pen_switch(int32_t v) { return store(g.penSwitch, v); }
int32_t get_max_buf_points() { return g.maxBufPoints; }
int16_t set_max_buf_points(int32_t v) { return store(g.maxBufPoints, v); }
int32_t get_max_buf_arcs() { return g.maxBufArcs; }
int16_t set_max_buf_arcs(int32_t v) { return store(g.maxBufArcs, v); }

int16_t brush_arm(int16_t limit, int32_t* count, double* xs, double* ys) {
  *count = 0;
  // The count was set to 0 first, so collecting starts at index 0 of both arrays, which need room
  // for limit entries.
  g.collectorLimit = limit;
  g.collectorCount = count;
  g.collectorXs = xs;
  g.collectorYs = ys;
  return 1;
}

int16_t brush_add_point(int16_t dx, int16_t dy, double x, double y) {
  // Gives 0 when nothing is armed or the arrays are full. With a limit of 3, indexes 0 to 2 are
  // filled and a fourth point is refused, leaving the brush position unchanged.
  if (!g.collectorCount || *g.collectorCount >= g.collectorLimit) return 0;
  g.brushX = dx;
  g.brushY = dy;
  g.collectorXs[*g.collectorCount] = x;
  g.collectorYs[*g.collectorCount] = y;
  // Raised after both coordinates are written, so the caller's count covers filled entries.
  ++*g.collectorCount;
  return 1;
}

// The pointer is tested first, so an unarmed collector gives 0 without being read.
int16_t brush_has_points() { return g.collectorCount && *g.collectorCount != 0 ? 1 : 0; }
int16_t brush_last_point(int16_t* x, int16_t* y) { return pair(x, y, g.brushX, g.brushY); }

int16_t select_xor_rop(HDC dc, int16_t* old) {
  // The colours are copied on first use; once a copy differs from its mark, later colour changes
  // do not reach this choice.
  if (g.xorColorCache == 1) g.xorColorCache = g.crosshairColor;
  if (g.canvasColorCache == -1) g.canvasColorCache = g.canvasColor;
  int rop;
  // The operation is picked so that the pen shows. XOR with colour 0 would leave the pixels
  // unchanged, as would NOTXOR with white, so each of these gets the other operation. With canvas
  // 0, white takes R2_XORPEN and red takes R2_NOTXORPEN. Drawing the same line twice restores the
  // pixels under either one.
  if (g.canvasColorCache == 1)
    rop = g.xorColorCache == 0 ? R2_NOTXORPEN : R2_XORPEN;
  else
    rop = static_cast<COLORREF>(g.xorColorCache) == RGB(255, 255, 255) ? R2_XORPEN : R2_NOTXORPEN;
  // The previous operation goes back through old for the caller to restore. A result of 0 means
  // failure, which is reported while the function still gives 1.
  int previous = SetROP2(dc, rop);
  if (previous == 0) report_api_error("graphics/win32/driver/sysmode", __LINE__, "SetROP2", GetLastError());
  *old = static_cast<int16_t>(previous);
  return 1;
}

void drv_trace(const char*, const char*, int) {}

// Also puts the two colour copies back to their marks, so the next select_xor_rop takes the
// colours again.
void sysmode_reset_for_tests() { g = DisplayModeState{}; }
