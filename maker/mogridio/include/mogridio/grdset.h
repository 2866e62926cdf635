// mogridio: the session grid settings (window, cell size, mask) and their block on the stream.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

constexpr int32_t kGridMaskLength = 128;  // characters of the mask grid name

// Fixed-field side.
// Reads the settings block from the open session stream into the library; status 0 on
// success, non-zero on a short or bad block (the settings then stay as they were).
MO_EXPORT void GRDRCV(int32_t& status);
// Writes the settings block on the stream open for writing.
MO_EXPORT void GRDSND();
// The window: xmin, ymin, xmax, ymax. There is no window when xmin >= xmax or ymin >= ymax.
MO_EXPORT void GRDWND(double box[4]);
// The cell size; 0 = not set.
MO_EXPORT void GRDCSZ(double& cell);
// The mask grid name (blank = none) into a field, blank-padded or cut.
MO_EXPORT void GRDMSK(Fstr mask);

// Setters (the shell's session commands). Values must be finite; status 0, or -1 when a
// value is refused (the setting then stays as it was).
MO_EXPORT void GRDSETWND(const double box[4], int32_t& status);
MO_EXPORT void GRDSETCSZ(const double& cell, int32_t& status);
// A mask name longer than 128 characters is refused.
MO_EXPORT void GRDSETMSK(Fstr mask, int32_t& status);
// Back to the initial settings: no window, no cell size, no mask.
MO_EXPORT void GRDSETCLR();

// NUL-terminated side.
MO_EXPORT void getwinC(double window[4]);
MO_EXPORT void getcszC(double* cellsize);
// The mask name without trailing blanks ("" = none), cut to cap - 1 characters; returns its
// length.
MO_EXPORT int32_t getmskC(char* mask, int32_t cap);
// 1 when the window is a window (xmin < xmax and ymin < ymax), -1 when no window is set.
MO_EXPORT int32_t ValidWindow(const double window[4]);
