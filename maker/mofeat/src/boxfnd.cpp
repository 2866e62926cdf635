// The box of a set of points.
#include <algorithm>

#include "mofeat/box.h"

// Finds the least and greatest x and y of n points, stored as x, y pairs, in one pass seeded by
// the first point; no points give zeros.
void BOXFND(const double* points, const int32_t& n, double* box) {
  if (!box) return;
  box[0] = box[1] = box[2] = box[3] = 0;
  if (!points || n < 1) return;
  box[0] = box[2] = points[0];
  box[1] = box[3] = points[1];
  for (int32_t i = 1; i < n; ++i) {
    const double x = points[2 * i], y = points[2 * i + 1];
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
  }
}
