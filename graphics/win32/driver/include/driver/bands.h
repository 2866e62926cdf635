// Drawing driver: the parallel-line and crosshair bands, drawn with a one-pixel pen in the
// crosshair colour under the XOR operation of select_xor_rop, so that drawing an outline twice
// removes it; and the small rectangle and point routines of the window and form code.
// Every routine gives 1 (the drawing ones after reporting any failed call).
#pragma once
#include <cstdint>

#include "win32/types.h"

// p0..p4 of the parallelogram on the base segment (x0, y0)-(x1, y1) through the mouse point.
struct ParallelOutline {
  POINT p[5];
};
struct BaseSegment {
  int32_t x0, y0, x1, y1;
};
struct BandLine {
  POINT p[2];
};

int16_t parallel_update(HWND window, int32_t x, int32_t y, const BaseSegment* base, ParallelOutline* outline);
int16_t parallel_erase(HWND window, const ParallelOutline* outline);
int16_t parallel_draw2(HWND window, const ParallelOutline* before, const ParallelOutline* now);
// The client rectangle's status when it cannot be read (nothing drawn).
int16_t crosshair_update(HWND window, int32_t x, int32_t y, BandLine* vertical, BandLine* horizontal);
// Removes the crosshair and resets both lines to (0, 0)-(0, 0).
int16_t crosshair_erase(HWND window, BandLine* vertical, BandLine* horizontal);
int16_t crosshair_draw4(HWND window, const BandLine* oldV, const BandLine* oldH, const BandLine* newV,
                        const BandLine* newH);

// Inputs taken as 16-bit values.
int16_t rect_set(RECT* r, int32_t x, int32_t y, int32_t width, int32_t height);
int16_t rect_get(const RECT* r, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
// The strips of the client area that an image moved to `moved` leaves uncovered.
int16_t rect_uncovered(const RECT* client, const RECT* moved, RECT* strip1, RECT* strip2);
POINT point_make(int32_t a, int32_t b);
int16_t point_split(POINT p, int16_t* a, int16_t* b);
