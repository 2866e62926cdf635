// The clipping of pieces to the unit cell in batches (tovclp), with wide vectors and without,
// against the clipping written out plainly: the same length, bit for bit, for every piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tovran/tovswp.h"

namespace {

// Cohen-Sutherland clipping as first written for the sweep (in double precision): each round
// computes the crossing with the side boundary and with the lower or upper one, and keeps the
// one it needs.
int32_t outcode(double u, double v) { return (u < 0.0) + 2 * (u > 1.0) + 4 * (v < 0.0) + 8 * (v > 1.0); }

double plain_length(double u1, double v1, double u2, double v2) {
  for (int32_t round = 0;; ++round) {
    const int32_t c1 = outcode(u1, v1), c2 = outcode(u2, v2);
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0) return 0.0;
    if (round == 8) {
      u1 = std::clamp(u1, 0.0, 1.0);
      v1 = std::clamp(v1, 0.0, 1.0);
      u2 = std::clamp(u2, 0.0, 1.0);
      v2 = std::clamp(v2, 0.0, 1.0);
      break;
    }
    const bool first = c1 != 0;
    const int32_t c = first ? c1 : c2;
    const double u = first ? u1 : u2, v = first ? v1 : v2;
    const double du = (first ? u2 : u1) - u, dv = (first ? v2 : v1) - v;
    const double bu = (c & 1) ? 0.0 : 1.0;
    const double bv = (c & 4) ? 0.0 : 1.0;
    const bool side = (c & 3) != 0;
    const double nv = v + (bu - u) * dv / du;
    const double nu = u + (bv - v) * du / dv;
    const double ru = side ? bu : nu, rv = side ? nv : bv;
    if (first) {
      u1 = ru;
      v1 = rv;
    } else {
      u2 = ru;
      v2 = rv;
    }
  }
  if (v1 == 1.0 && v2 == 1.0) return 0.0;
  const double dv = v2 - v1, du = u2 - u1;
  return std::sqrt(dv * dv + du * du);
}

struct Pieces {
  std::vector<double> u1, v1, u2, v2;
  void add(double a, double b, double c, double d) {
    u1.push_back(a);
    v1.push_back(b);
    u2.push_back(c);
    v2.push_back(d);
  }
  size_t size() const { return u1.size(); }
};

// Equal bits; any NaN equals any NaN (a NaN length is ignored like a zero one).
bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return x == y;
}

// Pieces of every kind the sweep makes: points around the cell, on its boundaries and
// corners, lines through the corners (several rounds of clipping), horizontal and vertical
// pieces, equal points, and points far away.
Pieces make_pieces() {
  Pieces p;
  std::mt19937 gen(9110);
  std::uniform_real_distribution<double> near(-3.0, 4.0), dir(-2.0, 3.0), reach(0.5, 3.0);
  const double marks[] = {0.0, 1.0, 0.5, -1.0, 2.0, 0.25, std::nextafter(1.0, 2.0), std::nextafter(0.0, -1.0)};
  for (double a : marks)
    for (double b : marks)
      for (double c : marks)
        for (double d : marks) p.add(a, b, c, d);
  for (int i = 0; i < 20000; ++i) {
    const double a = near(gen), b = near(gen), c = near(gen), d = near(gen);
    p.add(a, b, c, d);
    p.add(a, b, c, b);  // horizontal
    p.add(a, b, a, d);  // vertical
    // Through a corner of the cell, from both sides.
    const double cx = static_cast<double>(i & 1), cy = static_cast<double>((i >> 1) & 1);
    const double dx = dir(gen), dy = dir(gen), k = reach(gen), m = reach(gen);
    p.add(cx + k * dx, cy + k * dy, cx - m * dx, cy - m * dy);
    // Far away, as segments that leave the grid.
    p.add(a * 1e4, b, c, d * 1e4);
    p.add(a * 1e30, b * 1e30, c, d);
  }
  p.add(0.5, 0.5, 0.5, 0.5);
  p.add(3e38, -3e38, -3e38, 3e38);
  return p;
}

TEST(TovranClip, BatchesMeasureLikeThePlainClipping) {
  const Pieces p = make_pieces();
  const size_t n = p.size();
  std::vector<double> want(n);
  for (size_t k = 0; k < n; ++k) want[k] = plain_length(p.u1[k], p.v1[k], p.u2[k], p.v2[k]);
  for (bool vector : {true, false}) {
    std::vector<double> got(n, -1.0);
    tovclp(p.u1.data(), p.v1.data(), p.u2.data(), p.v2.data(), got.data(), static_cast<int32_t>(n), vector);
    int bad = 0;
    for (size_t k = 0; k < n && bad < 10; ++k)
      if (!same(got[k], want[k])) {
        ADD_FAILURE() << (vector ? "vector" : "plain") << " piece " << k << " (" << p.u1[k] << ", " << p.v1[k]
                      << ") - (" << p.u2[k] << ", " << p.v2[k] << "): " << got[k] << " instead of " << want[k];
        ++bad;
      }
  }
}

// Batches of every length up to a few blocks: the pieces after the last full block, and
// nothing written beyond the batch.
TEST(TovranClip, EveryBatchLength) {
  const Pieces p = make_pieces();
  for (int32_t n = 0; n <= 70; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const size_t at = static_cast<size_t>(n) * 13;  // a different stretch of pieces each time
    std::vector<double> got(static_cast<size_t>(n) + 1, -1.0);
    tovclp(&p.u1[at], &p.v1[at], &p.u2[at], &p.v2[at], got.data(), n);
    for (int32_t k = 0; k < n; ++k) {
      const size_t j = at + static_cast<size_t>(k);
      EXPECT_TRUE(same(got[static_cast<size_t>(k)], plain_length(p.u1[j], p.v1[j], p.u2[j], p.v2[j]))) << k;
    }
    EXPECT_EQ(got[static_cast<size_t>(n)], -1.0);
  }
}

}  // namespace
