// The spheroid tables.
#include "projectsys/prjsph.h"

#include <iterator>

#include "projectsys/prj.h"

namespace {

// The axes and inverse flattenings of SPHEROID, in number order.
const PrjSpheroid kSpheroids[] = {
    {0, 6378206.4, 294.9786982},        {1, 6378249.145, 293.465},
    {2, 6377397.155, 299.1528015136719}, {3, 6378157.5, 298.24961539},
    {4, 6378388.0, 297.0},              {5, 6378135.0, 298.26},
    {6, 6377276.345, 300.8017},         {7, 6378145.0, 298.25},
    {8, 6378137.0, 298.257222101},      {9, 6377563.396, 299.3249646},
    {10, 6377304.063, 300.8017},        {11, 6377340.189, 299.3249646},
    {12, 6376896.0, 302.78},            {13, 6378155.0, 298.3},
    {14, 6378160.0, 298.25},            {15, 6378245.0, 298.3},
    {16, 6378270.0, 297.0},             {17, 6378166.0, 298.3},
    {18, 6378150.0, 298.3},             {19, 6370997.2, 0.0},
    {20, 6370997.2, 0.0},               {21, 6370997.2, 0.0},
    {22, 6378166.0, 298.25},            {23, 6378150.0, 298.25},
    {24, 6378200.0, 298.3},             {25, 6378155.0, 298.3},
    {26, 6378160.0, 298.25},            {27, 6378137.0, 298.257223563},
    {28, 6378137.0, 298.257223563},     {34, 6378206.4, 294.9786982},
    {35, 6378206.4, 294.9786982},       {36, 6377301.243, 300.801},
    {37, 6377295.664, 300.801},         {38, 6377298.556, 300.801},
};

// The identification table of named datums, in the order of testing: Bessel and the Everest
// variants carry other inverse flattenings here than in SPHEROID.
const PrjSpheroid kIdentification[] = {
    {0, 6378206.4, 294.9786982},   {1, 6378249.145, 293.465},    {2, 6377397.155, 299.1528128},
    {4, 6378388.0, 297.0},         {5, 6378135.0, 298.26},       {6, 6377276.345, 300.8017},
    {8, 6378137.0, 298.257222101}, {9, 6377563.396, 299.3249646}, {10, 6377304.063, 300.8017},
    {11, 6377340.189, 299.3249646}, {15, 6378245.0, 298.3},      {16, 6378270.0, 297.0},
    {24, 6378200.0, 298.3},        {25, 6378155.0, 298.3},       {26, 6378160.0, 298.25},
    {27, 6378137.0, 298.257223563}, {36, 6377301.243, 300.80169677734375},
    {37, 6377295.664, 300.80169677734375}, {38, 6377298.556, 300.80169677734375},
};

}  // namespace

// The table is searched because a number is not a position: numbers jump from 28 to 34, so
// spheroid 34 sits at index 29. The pointer returned refers to the static table and must not be
// freed.
const PrjSpheroid* prj_spheroid(int32_t number) {
  for (const PrjSpheroid& s : kSpheroids)
    if (s.number == number) return &s;
  // Reached for a number in the gap, such as 30, so callers must test for null.
  return nullptr;
}

// Callers walk the entries by position from 0 to count - 1 and read each entry's own number.
const PrjSpheroid* prj_spheroids(int32_t& count) {
  count = static_cast<int32_t>(std::size(kSpheroids));
  return kSpheroids;
}

double prj_semi_minor(const PrjSpheroid& s) {
  // An inverse flattening of 0 marks a sphere, as in spheroids 19 to 21; the test avoids dividing
  // by zero and makes both axes equal. For spheroid 4, f is 1 / 297 and the result is about
  // 6356911.946.
  const double f = s.inverse_flattening == 0.0 ? 0.0 : 1.0 / s.inverse_flattening;
  return (1.0 - f) * s.a;
}

// Takes the flattening itself, not its inverse, so each table value is inverted before comparing.
// The first entry where both values match wins. The table has no spheres, so the division is never
// by zero. Spheroids 28, 34 and 35 repeat the values of 27 and 0 and are not listed, so their
// numbers are never returned.
int32_t prj_identify_spheroid(double a, double flattening) {
  for (const PrjSpheroid& s : kIdentification)
    if (PRJFEQ(a, s.a) == 1 && PRJFEQ(flattening, 1.0 / s.inverse_flattening) == 1) return s.number;
  // No match gives -1, because 0 is a valid spheroid number.
  return -1;
}
