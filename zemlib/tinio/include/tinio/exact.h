// TIN engine: the orientation and in-circle tests of the triangulation, with exact signs.
//
// Each test first evaluates its determinant in double precision with a bound on the rounding
// error; only when the value lies within that bound is it evaluated again exactly, in
// expansions of doubles (sums of non-overlapping doubles that hold a value without rounding).
// The sign returned is therefore always the sign of the exact determinant of the given
// coordinates, at any scale and offset; the magnitude is the determinant rounded.
#pragma once

// Twice the signed area of (a, b, c): positive when a, b, c turn counterclockwise, negative
// clockwise, 0 exactly when they are collinear. Points are (x, y).
double TIN_Orient2(const double* a, const double* b, const double* c);

// Positive when d lies strictly inside the circle through a, b, c (given counterclockwise),
// negative strictly outside, 0 exactly on it. For a, b, c clockwise the sign is reversed.
double TIN_InCircle(const double* a, const double* b, const double* c, const double* d);

// The doubled area of a TIN triangle (N1, N2, N3), (x3 - x1)(y2 - y3) - (x2 - x3)(y3 - y1):
// positive exactly when the nodes are clockwise.
inline double TIN_DoubledArea(const double* n1, const double* n2, const double* n3) {
  return TIN_Orient2(n1, n3, n2);
}
