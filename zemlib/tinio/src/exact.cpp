// Orientation and in-circle tests with exact signs: a filtered double evaluation, and an exact
// one in expansions when the filter cannot decide.
//
// An expansion is a sum of doubles ordered by increasing magnitude, no two of which overlap in
// their bits; it holds any sum or product of doubles without rounding, and its sign is the sign
// of its largest component. The error-free steps (two_sum, two_product) rest on round-to-nearest
// IEEE double arithmetic; this file is compiled without contraction into fused multiply-adds.
#include <algorithm>
#include <cmath>

#include "tinio/exact.h"

namespace {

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

// Expansions live in caller's arrays (a pointer and a length): the exact path of a test makes
// no allocation. The largest, the in-circle determinant, has at most 1,536 components.
constexpr int kMost = 1536;
constexpr int kProductMost = 512;  // 16 components by 16

// h = e + b, zero components dropped; h has room for n + 1 (and may not be e).
int grow(const double* e, int n, double b, double* h) {
  int k = 0;
  double q = b;
  for (int i = 0; i < n; ++i) {
    double s, t;
    two_sum(q, e[i], s, t);
    q = s;
    if (t != 0) h[k++] = t;
  }
  if (q != 0 || k == 0) h[k++] = q;
  return k;
}

// h = e + f; h has room for ne + nf, and `spare` as much again.
int sum(const double* e, int ne, const double* f, int nf, double* h, double* spare) {
  double* from = spare;
  double* to = h;
  // The result of the last step must end in h: start in whichever buffer makes it so.
  if (nf % 2 == 0) std::swap(from, to);
  std::copy(e, e + ne, from);
  int n = ne;
  for (int i = 0; i < nf; ++i) {
    n = grow(from, n, f[i], to);
    std::swap(from, to);
  }
  if (from != h) std::copy(from, from + n, h);
  return n;
}

// h = e * b, zero components dropped; h has room for 2 n.
int scale(const double* e, int n, double b, double* h) {
  int k = 0;
  double q, t;
  two_product(e[0], b, q, t);
  if (t != 0) h[k++] = t;
  for (int i = 1; i < n; ++i) {
    double p1, p0, s, u;
    two_product(e[i], b, p1, p0);
    two_sum(q, p0, s, u);
    if (u != 0) h[k++] = u;
    fast_two_sum(p1, s, q, u);
    if (u != 0) h[k++] = u;
  }
  if (q != 0 || k == 0) h[k++] = q;
  return k;
}

// h = e * f; h has room for 2 ne nf, at most kProductMost (no product of the tests is larger).
int product(const double* e, int ne, const double* f, int nf, double* h) {
  double acc[kProductMost], part[kProductMost], next[kProductMost], spare[kProductMost];
  int n = scale(e, ne, f[0], acc);
  for (int i = 1; i < nf; ++i) {
    const int m = scale(e, ne, f[i], part);
    n = sum(acc, n, part, m, next, spare);
    std::copy(next, next + n, acc);
  }
  std::copy(acc, acc + n, h);
  return n;
}

void negate(double* e, int n) {
  for (int i = 0; i < n; ++i) e[i] = -e[i];
}

// a - b as an expansion of one or two components.
int difference(double a, double b, double* h) {
  double x, y;
  two_diff(a, b, x, y);
  if (y == 0) {
    h[0] = x;
    return 1;
  }
  h[0] = y;
  h[1] = x;
  return 2;
}

// The value of an expansion rounded, with the sign of its largest component.
double value(const double* e, int n) {
  double v = 0;
  for (int i = 0; i < n; ++i) v += e[i];
  const double top = e[n - 1];
  if ((top > 0 && !(v > 0)) || (top < 0 && !(v < 0))) return top;
  return top == 0 ? 0.0 : v;
}

struct Diff {
  double v[2];
  int n;
  Diff(double a, double b) { n = difference(a, b, v); }
};

// ux vy - uy vx of two-component differences: at most 16 components.
int cross(const Diff& ux, const Diff& uy, const Diff& vx, const Diff& vy, double* h) {
  double p[8], q[8], spare[16];
  const int np = product(ux.v, ux.n, vy.v, vy.n, p);
  const int nq = product(uy.v, uy.n, vx.v, vx.n, q);
  negate(q, nq);
  return sum(p, np, q, nq, h, spare);
}

// x^2 + y^2: at most 16 components.
int lift(const Diff& x, const Diff& y, double* h) {
  double p[8], q[8], spare[16];
  const int np = product(x.v, x.n, x.v, x.n, p);
  const int nq = product(y.v, y.n, y.v, y.n, q);
  return sum(p, np, q, nq, h, spare);
}

double orient_exact(const double* a, const double* b, const double* c) {
  const Diff acx(a[0], c[0]), bcy(b[1], c[1]), acy(a[1], c[1]), bcx(b[0], c[0]);
  double h[16];
  return value(h, cross(acx, acy, bcx, bcy, h));
}

double circle_exact(const double* a, const double* b, const double* c, const double* d) {
  const Diff adx(a[0], d[0]), ady(a[1], d[1]), bdx(b[0], d[0]), bdy(b[1], d[1]), cdx(c[0], d[0]), cdy(c[1], d[1]);
  double l[16], x[16], term[kProductMost], det[kMost], next[kMost], spare[kMost];
  int n = 0;
  const Diff* rows[3][6] = {{&adx, &ady, &bdx, &bdy, &cdx, &cdy},
                            {&bdx, &bdy, &cdx, &cdy, &adx, &ady},
                            {&cdx, &cdy, &adx, &ady, &bdx, &bdy}};
  for (const auto& r : rows) {
    const int nl = lift(*r[0], *r[1], l);
    const int nx = cross(*r[2], *r[3], *r[4], *r[5], x);
    const int nt = product(l, nl, x, nx, term);
    if (n == 0) {
      std::copy(term, term + nt, det);
      n = nt;
    } else {
      n = sum(det, n, term, nt, next, spare);
      std::copy(next, next + n, det);
    }
  }
  return value(det, n);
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
