// mofeat: extents: a coverage's BND, the extent of its features, and box comparison.
//
// Overview
// - A box is four doubles: xmin, ymin, xmax, ymax.
// - BNDGET reads the BND file; BOXGET the BND or, without one, the extent of the arcs and
//   label points; BOXARC the extent of the arcs; BOXSET writes the BND (replacing it in one
//   step; a coverage that does not exist is created, being built).
// - Status words: 0; -1 no such coverage or file; -4 corrupt file; -5 write failed; -6 BOXSET
//   of a value that is not finite.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

MO_EXPORT void BNDGET(Fstr cover, double* box, int32_t& status);
// A coverage without a BND and without features gives 0, 0, 0, 0 and status 0.
MO_EXPORT void BOXGET(Fstr cover, double* box, int32_t& status);
// A coverage without arcs gives 0, 0, 0, 0 and status 0; no ARC file gives -1.
MO_EXPORT void BOXARC(Fstr cover, double* box, int32_t& status);
MO_EXPORT void BOXSET(Fstr cover, const double* box, int32_t& status);
// 0 the boxes are equal, 1 they overlap or touch, 2 they do not overlap.
MO_EXPORT void BOXCMP(const double* a, const double* b, int32_t& result);
// The box (xmin, ymin, xmax, ymax) of n points given as x, y pairs; no points give 0, 0, 0, 0.
MO_EXPORT void BOXFND(const double* points, const int32_t& n, double* box);
