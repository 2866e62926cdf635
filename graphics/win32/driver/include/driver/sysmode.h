// Drawing driver: the process-wide interaction modes, band points, brush collector, copies of the
// display switches and the colour depth, the XOR raster operation of the bands, and the trace
// hook of the entries.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Every setter stores its field and gives 1.
int32_t get_track_mode();
int16_t set_track_mode(int32_t v);
int32_t get_drag_mode();
// Also clears the drag start point.
int16_t set_drag_mode(int32_t v);
int16_t get_drag_start(double* x, double* y);
int16_t set_drag_start(double x, double y);
int16_t get_last_band_point(double* x, double* y);
int16_t set_last_band_point(double x, double y);
int32_t get_xor_line_mode();
int16_t set_xor_line_mode(int32_t v);
int32_t get_pan_mode();
// Also clears the pan start point.
int16_t set_pan_mode(int32_t v);
int16_t get_pan_start(int16_t* x, int16_t* y);
int16_t set_pan_start(int16_t x, int16_t y);
int16_t get_pan_last(int16_t* x, int16_t* y);
int16_t set_pan_last(int16_t x, int16_t y);
int32_t get_brush_mode();
// 0 also forgets the last brush point (-25, -25) and disarms the collector; the caller's count
// and arrays stay as they are.
int16_t set_brush_mode(int32_t v);
int32_t get_brush_color();
int16_t set_brush_color(int32_t v);
int16_t get_brush_width();
// Map units, truncated toward zero.
int16_t set_brush_width(double v);
int32_t get_fill_color();
int16_t set_fill_color(int32_t v);
int32_t get_crosshair_color();
int16_t set_crosshair_color(int32_t rgb);
int32_t get_canvas_color();
int16_t set_canvas_color_mode(int32_t v);
int16_t get_last_mouse_point(int16_t* x, int16_t* y);
int16_t set_last_mouse_point(int16_t x, int16_t y);
int16_t get_anchor_point(double* x, double* y);
int16_t set_anchor_point(double x, double y);
int16_t get_color_depth();
int16_t set_color_depth(int16_t bits);
int32_t get_backing_store();
int16_t set_backing_store(int32_t v);
int32_t get_dynamic_pan();
int16_t set_dynamic_pan(int32_t v);
int32_t get_draw_buffer();
int16_t set_draw_buffer(int32_t v);
int32_t get_mdi_app();
int16_t set_mdi_app(int32_t v);
int32_t get_pen_switch();
int16_t set_pen_switch(int32_t v);
int32_t get_max_buf_points();
int16_t set_max_buf_points(int32_t v);
int32_t get_max_buf_arcs();
int16_t set_max_buf_arcs(int32_t v);

// The brush collector: the caller's count and arrays, which must outlive the stroke.
// Sets the count to 0 and keeps the references; 1.
int16_t brush_arm(int16_t limit, int32_t* count, double* xs, double* ys);
// 0 when no collector is armed or it is full; else stores the point, counts it and gives 1.
int16_t brush_add_point(int16_t dx, int16_t dy, double x, double y);
int16_t brush_has_points();
int16_t brush_last_point(int16_t* x, int16_t* y);

// Sets the XOR operation of the bands: on a black canvas crosshair colour 0 gives R2_NOTXORPEN
// and any other R2_XORPEN; on a white canvas white gives R2_XORPEN and any other R2_NOTXORPEN.
// The colours are taken at the first call and kept. The previous operation in `old`; 1.
int16_t select_xor_rop(HDC dc, int16_t* old);

// Called first by every driver entry; does nothing.
void drv_trace(const char* name, const char* file, int line);

// Tests: every field back to its initial value, the colour caches included.
void sysmode_reset_for_tests();
