// The spheroids of projection definitions: the table of SPHEROID and the identification of a
// named datum's axes.
#pragma once
#include <cstdint>

struct PrjSpheroid {
  int32_t number;        // spheroid number (keyword table 3)
  double a;              // semi-major axis, meters
  double inverse_flattening;  // 0 for a sphere
};

// The SPHEROID table: numbers 0 to 28 and 34 to 38 (19, 20 and 21 are the sphere). Null for a
// number without a row (29 to 33 and any other).
const PrjSpheroid* prj_spheroid(int32_t number);
// The rows in number order, for listings; the count through `count`.
const PrjSpheroid* prj_spheroids(int32_t& count);
// The semi-minor axis of a row: (1 - 1 / inverse flattening) x a; a itself for a sphere.
double prj_semi_minor(const PrjSpheroid& s);
// The spheroid whose axis and flattening a named datum's equal within rounding (PRJFEQ), in
// the identification table's order; -1 when none does.
int32_t prj_identify_spheroid(double a, double flattening);
