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

// Cohen-Sutherland clipping as first written for the sweep: each round computes the crossing
// with the side boundary and with the lower or upper one, and keeps the one it needs.
int32_t outcode(float u, float v) { return (u < 0.0f) + 2 * (u > 1.0f) + 4 * (v < 0.0f) + 8 * (v > 1.0f); }

float plain_length(float u1, float v1, float u2, float v2) {
  for (int32_t round = 0;; ++round) {
    const int32_t c1 = outcode(u1, v1), c2 = outcode(u2, v2);
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0) return 0.0f;
    if (round == 8) {
      u1 = std::clamp(u1, 0.0f, 1.0f);
      v1 = std::clamp(v1, 0.0f, 1.0f);
      u2 = std::clamp(u2, 0.0f, 1.0f);
      v2 = std::clamp(v2, 0.0f, 1.0f);
      break;
    }
    const bool first = c1 != 0;
    const int32_t c = first ? c1 : c2;
    const float u = first ? u1 : u2, v = first ? v1 : v2;
    const float du = (first ? u2 : u1) - u, dv = (first ? v2 : v1) - v;
    const float bu = (c & 1) ? 0.0f : 1.0f;
    const float bv = (c & 4) ? 0.0f : 1.0f;
    const bool side = (c & 3) != 0;
    const float nv = v + (bu - u) * dv / du;
    const float nu = u + (bv - v) * du / dv;
    const float ru = side ? bu : nu, rv = side ? nv : bv;
    if (first) {
      u1 = ru;
      v1 = rv;
    } else {
      u2 = ru;
      v2 = rv;
    }
  }
  if (v1 == 1.0f && v2 == 1.0f) return 0.0f;
  const float dv = v2 - v1, du = u2 - u1;
  return std::sqrt(dv * dv + du * du);
}

struct Pieces {
  std::vector<float> u1, v1, u2, v2;
  void add(float a, float b, float c, float d) {
    u1.push_back(a);
    v1.push_back(b);
    u2.push_back(c);
    v2.push_back(d);
  }
  size_t size() const { return u1.size(); }
};

// Equal bits; any NaN equals any NaN (a NaN length is ignored like a zero one).
bool same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

// Pieces of every kind the sweep makes: points around the cell, on its boundaries and
// corners, lines through the corners (several rounds of clipping), horizontal and vertical
// pieces, equal points, and points far away.
Pieces make_pieces() {
  Pieces p;
  std::mt19937 gen(9110);
  std::uniform_real_distribution<float> near(-3.0f, 4.0f), dir(-2.0f, 3.0f), reach(0.5f, 3.0f);
  const float marks[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, 0.25f, std::nextafter(1.0f, 2.0f), std::nextafter(0.0f, -1.0f)};
  for (float a : marks)
    for (float b : marks)
      for (float c : marks)
        for (float d : marks) p.add(a, b, c, d);
  for (int i = 0; i < 20000; ++i) {
    const float a = near(gen), b = near(gen), c = near(gen), d = near(gen);
    p.add(a, b, c, d);
    p.add(a, b, c, b);  // horizontal
    p.add(a, b, a, d);  // vertical
    // Through a corner of the cell, from both sides.
    const float cx = static_cast<float>(i & 1), cy = static_cast<float>((i >> 1) & 1);
    const float dx = dir(gen), dy = dir(gen), k = reach(gen), m = reach(gen);
    p.add(cx + k * dx, cy + k * dy, cx - m * dx, cy - m * dy);
    // Far away, as segments that leave the grid.
    p.add(a * 1e4f, b, c, d * 1e4f);
    p.add(a * 1e30f, b * 1e30f, c, d);
  }
  p.add(0.5f, 0.5f, 0.5f, 0.5f);
  p.add(3e38f, -3e38f, -3e38f, 3e38f);
  return p;
}

TEST(TovranClip, BatchesMeasureLikeThePlainClipping) {
  const Pieces p = make_pieces();
  const size_t n = p.size();
  std::vector<float> want(n);
  for (size_t k = 0; k < n; ++k) want[k] = plain_length(p.u1[k], p.v1[k], p.u2[k], p.v2[k]);
  for (bool vector : {true, false}) {
    std::vector<float> got(n, -1.0f);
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
    std::vector<float> got(static_cast<size_t>(n) + 1, -1.0f);
    tovclp(&p.u1[at], &p.v1[at], &p.u2[at], &p.v2[at], got.data(), n);
    for (int32_t k = 0; k < n; ++k) {
      const size_t j = at + static_cast<size_t>(k);
      EXPECT_TRUE(same(got[static_cast<size_t>(k)], plain_length(p.u1[j], p.v1[j], p.u2[j], p.v2[j]))) << k;
    }
    EXPECT_EQ(got[static_cast<size_t>(n)], -1.0f);
  }
}

}  // namespace
