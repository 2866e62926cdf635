// mofeat: geometry helpers on polylines held as (x, y) double pairs.
//
// Overview
// - d_sigdig: a value rounded to a number of significant decimal digits.
// - DWEED: weeds a polyline in place (Douglas-Peucker): both end points stay, an interior
//   vertex goes only when it lies within the tolerance of the simplified line; the relative
//   positions (one single per vertex, or a first value of -1 for none) are compacted
//   alongside. REDBND: a lighter reduction that drops every vertex within the tolerance of
//   the last vertex kept (the last vertex always stays).
// - PSDIST: squared distance from a point to a segment.
// - APORTN: the part of a polyline between two positions given in per cent of its length.
#pragma once
#include <cstdint>

#include "mobase/export.h"

// Rounded to `digits` significant digits (1 .. 17); 0, infinities and NaN come back as they
// are, and so does the value for digits outside 1 .. 17.
MO_EXPORT double d_sigdig(double value, int digits);

MO_EXPORT void DWEED(double* xy, int32_t& npts, float* positions, const double& tolerance);
MO_EXPORT void REDBND(double* xy, const int32_t& npts, const double& tolerance, int32_t& newcount);
MO_EXPORT void PSDIST(const double& px, const double& py, const double& ax, const double& ay,
                      const double& bx, const double& by, double& dist2);
// The portion from position `from` to position `to` (per cent of the length, clamped to
// 0 .. 100; from > to gives the portion reversed) into `out`, which holds npts + 2 points.
// A polyline of length 0 or fewer than 2 points gives its first point (count 1, or 0 for no
// points).
MO_EXPORT void APORTN(const double* xy, const int32_t& npts, const double& from, const double& to,
                      double* out, int32_t& nout);
