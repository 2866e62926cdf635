// Orientation and in-circle tests with exact signs: a filtered double evaluation, and an exact
// one in expansions when the filter cannot decide.
//
// An expansion is a sum of doubles ordered by increasing magnitude, no two of which overlap in
// their bits; it holds any sum or product of doubles without rounding, and its sign is the sign
// of its largest component. The error-free steps (two_sum, two_product) rest on round-to-nearest
// IEEE double arithmetic; this file is compiled without contraction into fused multiply-adds.
#include <cmath>
#include <vector>

#include "tinio/exact.h"

namespace {

using Expansion = std::vector<double>;

constexpr double kEps = 0x1p-53;            // the unit roundoff of a double
constexpr double kSplitter = 134217729.0;   // 2^27 + 1: splits a double into two 26-bit halves
// Bounds on the rounding error of the double evaluations, relative to the sum of the
// magnitudes of their terms.
constexpr double kOrientBound = (3.0 + 16.0 * kEps) * kEps;
constexpr double kCircleBound = (10.0 + 96.0 * kEps) * kEps;

// a + b = x + y exactly, x the rounded sum.
inline void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a, av = x - bv;
  y = (a - av) + (b - bv);
}

// The same when |a| >= |b|.
inline void fast_two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  y = b - (x - a);
}

// a - b = x + y exactly.
inline void two_diff(double a, double b, double& x, double& y) {
  x = a - b;
  const double bv = a - x, av = x + bv;
  y = (a - av) + (bv - b);
}

inline void split(double a, double& hi, double& lo) {
  const double c = kSplitter * a;
  hi = c - (c - a);
  lo = a - hi;
}

// a * b = x + y exactly.
inline void two_product(double a, double b, double& x, double& y) {
  x = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  y = al * bl - (((x - ah * bh) - al * bh) - ah * bl);
}

// e + b, zero components dropped.
Expansion grow(const Expansion& e, double b) {
  Expansion h;
  h.reserve(e.size() + 1);
  double q = b;
  for (double c : e) {
    double s, t;
    two_sum(q, c, s, t);
    q = s;
    if (t != 0) h.push_back(t);
  }
  if (q != 0 || h.empty()) h.push_back(q);
  return h;
}

Expansion sum(Expansion e, const Expansion& f) {
  for (double c : f) e = grow(e, c);
  return e;
}

// e * b, zero components dropped.
Expansion scale(const Expansion& e, double b) {
  Expansion h;
  h.reserve(2 * e.size());
  double q, t;
  two_product(e[0], b, q, t);
  if (t != 0) h.push_back(t);
  for (size_t i = 1; i < e.size(); ++i) {
    double p1, p0, s, u;
    two_product(e[i], b, p1, p0);
    two_sum(q, p0, s, u);
    if (u != 0) h.push_back(u);
    fast_two_sum(p1, s, q, u);
    if (u != 0) h.push_back(u);
  }
  if (q != 0 || h.empty()) h.push_back(q);
  return h;
}

Expansion product(const Expansion& e, const Expansion& f) {
  Expansion h = scale(e, f[0]);
  for (size_t i = 1; i < f.size(); ++i) h = sum(std::move(h), scale(e, f[i]));
  return h;
}

Expansion negate(Expansion e) {
  for (double& c : e) c = -c;
  return e;
}

// a - b as an expansion of one or two components.
Expansion difference(double a, double b) {
  double x, y;
  two_diff(a, b, x, y);
  if (y == 0) return {x};
  return {y, x};
}

// The value of an expansion rounded, with the sign of its largest component.
double value(const Expansion& e) {
  double v = 0;
  for (double c : e) v += c;
  const double top = e.back();
  if ((top > 0 && !(v > 0)) || (top < 0 && !(v < 0))) return top;
  return top == 0 ? 0.0 : v;
}

double orient_exact(const double* a, const double* b, const double* c) {
  const Expansion acx = difference(a[0], c[0]), bcy = difference(b[1], c[1]);
  const Expansion acy = difference(a[1], c[1]), bcx = difference(b[0], c[0]);
  return value(sum(product(acx, bcy), negate(product(acy, bcx))));
}

double circle_exact(const double* a, const double* b, const double* c, const double* d) {
  const Expansion adx = difference(a[0], d[0]), ady = difference(a[1], d[1]);
  const Expansion bdx = difference(b[0], d[0]), bdy = difference(b[1], d[1]);
  const Expansion cdx = difference(c[0], d[0]), cdy = difference(c[1], d[1]);
  auto cross = [](const Expansion& ux, const Expansion& uy, const Expansion& vx, const Expansion& vy) {
    return sum(product(ux, vy), negate(product(uy, vx)));
  };
  auto lift = [](const Expansion& x, const Expansion& y) { return sum(product(x, x), product(y, y)); };
  Expansion det = product(lift(adx, ady), cross(bdx, bdy, cdx, cdy));
  det = sum(std::move(det), product(lift(bdx, bdy), cross(cdx, cdy, adx, ady)));
  det = sum(std::move(det), product(lift(cdx, cdy), cross(adx, ady, bdx, bdy)));
  return value(det);
}

}  // namespace

double TIN_Orient2(const double* a, const double* b, const double* c) {
  const double left = (a[0] - c[0]) * (b[1] - c[1]);
  const double right = (a[1] - c[1]) * (b[0] - c[0]);
  const double det = left - right;
  // Terms of opposite signs (or a zero term) cannot cancel: the rounded sign is right.
  if ((left > 0 && right <= 0) || (left < 0 && right >= 0) || left == 0) {
    if (std::isfinite(det)) return det;
  }
  const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
  if (std::fabs(det) > bound && std::isfinite(det)) return det;
  if (!std::isfinite(bound)) return det;
  return orient_exact(a, b, c);
}

double TIN_InCircle(const double* a, const double* b, const double* c, const double* d) {
  const double adx = a[0] - d[0], ady = a[1] - d[1];
  const double bdx = b[0] - d[0], bdy = b[1] - d[1];
  const double cdx = c[0] - d[0], cdy = c[1] - d[1];
  const double bc1 = bdx * cdy, bc2 = cdx * bdy;
  const double ca1 = cdx * ady, ca2 = adx * cdy;
  const double ab1 = adx * bdy, ab2 = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bc1 - bc2) + blift * (ca1 - ca2) + clift * (ab1 - ab2);
  const double permanent = (std::fabs(bc1) + std::fabs(bc2)) * alift + (std::fabs(ca1) + std::fabs(ca2)) * blift +
                           (std::fabs(ab1) + std::fabs(ab2)) * clift;
  const double bound = kCircleBound * permanent;
  if (!std::isfinite(bound)) return det;
  if (std::fabs(det) > bound) return det;
  return circle_exact(a, b, c, d);
}
