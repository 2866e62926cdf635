// The crossing test: relation and side of two segments, after orienting both in sweep order.
#include "cross/cross.h"
#include "cross/crsfail.h"

#include <algorithm>

#include "mobase/mes.h"

namespace {

// True when P comes before Q in sweep order (larger y, then smaller x).
bool before(double px, double py, double qx, double qy) { return py > qy || (py == qy && px < qx); }

// Codes 1, 2 and 3 for left, equal and right; CROSS joins two of them into a two-digit case key.
int32_t cls(double a, double b) { return a < b ? 1 : (a == b ? 2 : 3); }

}  // namespace

void CRSCUT(double& xa, double& ya, const double& xb, const double& yb, const double& ynew) {
  // x must change before ya, since the slope formula reads the old height. From (0, 10) towards
  // (10, 0), height 4 gives x = 6. Vertical segments keep their exact x, and the test on y avoids
  // a division by zero.
  if (xb != xa && yb != ya) xa = xa + (ynew - ya) * (xb - xa) / (yb - ya);
  ya = ynew;
}

void CRSHH(const double& l1, const double& r1, const double& l2, const double& r2, int32_t& side,
           int32_t& relation) {
  // Needs l <= r for both pairs. Touching ends still get a side: 0..4 against 4..9 gives a shared
  // end and side -1.
  if (l2 > r1) {
    relation = kCrossNone, side = -1;
  } else if (l1 > r2) {
    relation = kCrossNone, side = 1;
  } else if (l2 == r1) {
    relation = kCrossSharedEnd, side = -1;
  } else if (l1 == r2) {
    relation = kCrossSharedEnd, side = 1;
  } else {
    relation = kCrossOverlap, side = 0;
  }
}

void CRSHOR(const double& l, const double& r, const double& h, const double* lower, const double* upper,
            double& xp, int32_t& side, int32_t& relation) {
  if (lower[1] == upper[1]) {
    CRSHH(l, r, std::min(lower[0], upper[0]), std::max(lower[0], upper[0]), side, relation);
    // With both segments horizontal the point is the middle of the first one, whatever the
    // relation.
    xp = (l + r) / 2;
    return;
  }
  int32_t e;
  // An end at height h supplies its own x, free of interpolation rounding, so the equality tests
  // below can recognise it. e is 1 for the lower end, 2 for between and 3 for the upper end.
  if (upper[1] == h) {
    xp = upper[0], e = 3;
  } else if (lower[1] == h) {
    xp = lower[0], e = 1;
  } else {
    xp = lower[0] + (h - lower[1]) * (upper[0] - lower[0]) / (upper[1] - lower[1]);
    e = 2;
  }
  int32_t g;
  if (xp < l) {
    g = 1, side = 1;
  } else if (xp == l) {
    g = 2, side = 1;
  } else if (xp < r) {
    g = 3, side = 0;
  } else if (xp == r) {
    g = 4, side = -1;
  } else {
    g = 5, side = -1;
  }
  // Rows follow where the contact lies along l..r (before, at l, inside, at r, beyond), columns
  // follow e. Inside with e = 2 gives 4, a true crossing; at l with e = 2 gives 3, an end of the
  // horizontal segment on the other.
  static constexpr int32_t table[5][3] = {{1, 1, 1}, {6, 3, 6}, {2, 4, 2}, {6, 3, 6}, {1, 1, 1}};
  relation = table[g - 1][e - 1];
}

int32_t CROSS(const double& x1, const double& y1, const double& x2, const double& y2, const double& x3,
              const double& y3, const double& x4, const double& y4, double& x, double& y, int32_t& side) {
  x = 0, y = 0;
  // A to B and C to D, each first point first in sweep order.
  double a[2] = {x1, y1}, b[2] = {x2, y2}, c[2] = {x3, y3}, d[2] = {x4, y4};
  // From here on a and c are the upper ends, or the left ends of horizontal segments; the calls
  // and height tests below rely on it.
  if (before(b[0], b[1], a[0], a[1])) std::swap(a, b);
  if (before(d[0], d[1], c[0], c[1])) std::swap(c, d);
  side = 0;

  // Disjoint heights leave side at 0; separate x ranges settle the side without any arithmetic.
  // Ranges that merely touch go on.
  if (std::max(a[1], b[1]) < std::min(c[1], d[1]) || std::min(a[1], b[1]) > std::max(c[1], d[1])) return kCrossNone;
  if (std::max(a[0], b[0]) < std::min(c[0], d[0])) {
    side = -1;
    return kCrossNone;
  }
  if (std::min(a[0], b[0]) > std::max(c[0], d[0])) {
    side = 1;
    return kCrossNone;
  }

  int32_t relation = kCrossNone;
  if (a[1] == b[1]) {
    double xp;
    CRSHOR(a[0], b[0], a[1], d, c, xp, side, relation);
    x = xp, y = a[1];
    return relation;
  }
  if (c[1] == d[1]) {
    double xp;
    int32_t s;
    CRSHOR(c[0], d[0], c[1], b, a, xp, s, relation);
    x = xp, y = c[1];
    // The roles were exchanged for this call, so the side changes sign and codes 2 and 3 trade
    // places; the other codes are symmetric.
    side = -s;
    if (relation == kCrossEnd2On1)
      relation = kCrossEnd1On2;
    else if (relation == kCrossEnd1On2)
      relation = kCrossEnd2On1;
    return relation;
  }
  // Segment 1 ends at the height where segment 2 begins, so only these two ends can meet and their
  // x decides.
  if (b[1] == c[1]) {
    if (b[0] < c[0]) {
      side = -1;
      return kCrossNone;
    }
    if (b[0] > c[0]) {
      side = 1;
      return kCrossNone;
    }
    x = b[0], y = b[1];
    return kCrossSharedEnd;
  }
  if (a[1] == d[1]) {
    if (a[0] < d[0]) {
      side = -1;
      return kCrossNone;
    }
    if (a[0] > d[0]) {
      side = 1;
      return kCrossNone;
    }
    x = a[0], y = a[1];
    return kCrossSharedEnd;
  }

  // General case: both segments cut to their common band of heights.
  int32_t k1 = kCrossSharedEnd, k2 = kCrossSharedEnd;
  // The segment that reaches higher is cut to the other's top. k1 records whose end then bounds
  // the band there, k2 does the same at the bottom; equal heights keep the shared end.
  if (a[1] < c[1]) {
    CRSCUT(c[0], c[1], d[0], d[1], a[1]);
    k1 = kCrossEnd1On2;
  } else if (a[1] > c[1]) {
    CRSCUT(a[0], a[1], b[0], b[1], c[1]);
    k1 = kCrossEnd2On1;
  }
  if (b[1] > d[1]) {
    CRSCUT(d[0], d[1], c[0], c[1], b[1]);
    k2 = kCrossEnd1On2;
  } else if (b[1] < d[1]) {
    CRSCUT(b[0], b[1], a[0], a[1], d[1]);
    k2 = kCrossEnd2On1;
  }
  int32_t t = cls(a[0], c[0]), bc = cls(b[0], d[0]);
  auto crossing = [&] {
    double dt = c[0] - a[0], db = d[0] - b[0];
    // Used only when the order of the segments differs between top and bottom, so dt and db have
    // opposite signs and f lies between 0 and 1: dt = 2 and db = -6 give f = 0.25.
    double f = dt / (dt - db);
    x = a[0] - (a[0] - b[0]) * f;
    y = a[1] - (a[1] - b[1]) * f;
    constexpr double eps = 5e-10;
    auto inside = [&](double v, double p, double q) {
      return v >= std::min(p, q) - eps && v <= std::max(p, q) + eps;
    };
    if (!inside(x, a[0], b[0]) || !inside(x, c[0], d[0]) || !inside(y, a[1], b[1]) || !inside(y, c[1], d[1]))
      cross_fail(nullptr, "BAD INTERSECTION POINT (CROSS)");
  };
  auto middle = [](double p, double q, double r, double s) {
    double hi = std::max({p, q, r, s}), lo = std::min({p, q, r, s});
    // The mean of the two middle values. Both cut segments coincide in case 22, so x values 2, 6,
    // 2, 6 give (16 - 6 - 2) / 2 = 4, the centre of the common piece.
    return (p + q + r + s - hi - lo) / 2;
  };
  // Tens stand for the order at the top of the band, units for the bottom: 13 and 31 change sides
  // and cross, while a 2 means contact at that end. The default is 33, right at both.
  switch (t * 10 + bc) {
    case 11: side = -1; return kCrossNone;
    case 12: side = -1; x = b[0], y = b[1]; return k2;
    case 13: side = 0; crossing(); return kCrossInterior;
    case 21: side = -1; x = a[0], y = a[1]; return k1;
    case 22:
      side = 0;
      x = middle(a[0], b[0], c[0], d[0]);
      y = middle(a[1], b[1], c[1], d[1]);
      return kCrossOverlap;
    case 23: side = 1; x = a[0], y = a[1]; return k1;
    case 31: side = 0; crossing(); return kCrossInterior;
    case 32: side = 1; x = b[0], y = b[1]; return k2;
    default: side = 1; return kCrossNone;
  }
}
