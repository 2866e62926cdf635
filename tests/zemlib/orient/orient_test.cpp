// The solvers and the shortcut steps of the control-point fits: row exchanges where a pivot is
// zero, refusal of systems that are singular up to rounding, the translation and uniform-scale
// shortcuts, and point sets given back untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "orient/orient.h"

namespace {

TEST(OrientSolvers, RowExchangesAndNearSingularSystems) {
  // A regular system whose first pivot is 0: solved by exchanging rows.
  {
    double a[9] = {0, 1, 2, 1, 0, 3, 4, -3, 8};
    // x = (1, 2, 3): right-hand sides for it and for 2x.
    double b[6] = {8, 16, 10, 20, 22, 44};
    int32_t st = 9;
    ORNSL3(a, b, st);
    ASSERT_EQ(st, 0);
    const double want[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b[2 * i], want[i], 1e-12) << i;
      EXPECT_NEAR(b[2 * i + 1], 2 * want[i], 1e-12) << i;
    }
  }
  // The third row is the sum of the others up to rounding (0.1 + 0.7 is not 0.8): no pivot is
  // exactly 0, and the system is refused all the same.
  {
    double a[9] = {1, 0.1, 0.3, 0.1, 0.7, 0.2, 1.1, 0.8, 0.5};
    double b[6] = {1, 1, 1, 1, 2, 2};
    int32_t st = 9;
    ORNSL3(a, b, st);
    EXPECT_EQ(st, -1);
  }
  // A zero row.
  {
    double a[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
    double b[4] = {1, 2, 3, 4};
    int32_t st = 9;
    ORNSL4(a, b, st);
    EXPECT_EQ(st, -1);
  }
  // Eight unknowns of very different sizes: solved to the rounding of the data.
  {
    double a[64], b[8], x[8];
    for (int i = 0; i < 8; ++i) x[i] = (i + 1) * std::pow(10.0, i - 4);
    for (int i = 0; i < 8; ++i) {
      b[i] = 0;
      for (int j = 0; j < 8; ++j) {
        a[i * 8 + j] = (i == j ? 10.0 : 1.0 / (1 + i + j)) * std::pow(10.0, 4 - j);
        b[i] += a[i * 8 + j] * x[j];
      }
    }
    int32_t st = 9;
    ORNSL8(a, b, st);
    ASSERT_EQ(st, 0);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(b[i], x[i], 1e-12 * std::fabs(x[i])) << i;
  }
}

TEST(OrientShortcuts, TranslationAndUniformScale) {
  const struct {
    std::vector<double> source, target;
    int32_t status;
    double f;  // the result's M11 and M22 (1 for the translation)
  } cases[] = {
      {{0, 0, 1, 2, 3, -4}, {0, 0, 1, 2, 3, -4}, 0, 1.0},
      {{0, 0, 1, 2, 3, -4}, {0, 0, 2.5, 5, 7.5, -10}, 0, 2.5},
      {{0, 0, 0, 2}, {0, 0, 0, -3}, 0, -1.5},
      {{0, 0, 1, 2, 3, -4}, {0, 0, 2.5, 5, 7.5, -10.001}, -1, 0},
      {{0, 0, 1, 0}, {0, 0, 1, 1e-10}, -1, 0},  // a zero source coordinate must stay zero
      {{0, 0, 0, 0}, {0, 0, 1, 1}, -1, 0},      // all source coordinates zero
  };
  for (const auto& c : cases) {
    double r[6] = {7, 7, 7, 7, 7, 7};
    int32_t st = 9;
    const int32_t n = static_cast<int32_t>(c.source.size() / 2);
    ORNSHC(n, c.source.data(), c.target.data(), r, st);
    EXPECT_EQ(st, c.status) << c.f;
    if (st == 0) {
      const double want[6] = {c.f, 0, 0, c.f, 0, 0};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], want[i]) << c.f << " " << i;
    } else {
      for (double v : r) EXPECT_EQ(v, 7) << "nothing written";
    }
  }
}

TEST(OrientShifts, ThereAndBack) {
  double s[4] = {10, 20, 13, 24}, t[4] = {100, 200, 106, 208};
  double sx0, sy0, tx0, ty0;
  ORNCEN(2, s, t, sx0, sy0, tx0, ty0);
  EXPECT_EQ(sx0, 10);
  EXPECT_EQ(ty0, 200);
  EXPECT_EQ(s[2], 3);
  EXPECT_EQ(t[3], 8);
  // The shifted fit X = 2x, Y = 2y becomes X = 2x + 80, Y = 2y + 160.
  double r[6] = {2, 0, 0, 2, 0, 0};
  ORNSHB(2, s, t, sx0, sy0, tx0, ty0, r);
  EXPECT_EQ(s[2], 13);
  EXPECT_EQ(t[3], 208);
  EXPECT_EQ(r[4], 80);
  EXPECT_EQ(r[5], 160);
}

TEST(OrientFits, PointsComeBackUntouched) {
  // Coordinates whose shift by the first point and back would change their last bits.
  const std::vector<double> table = {1e8 + 0.3, 5e7 + 0.7, 0.1, 0.2, 3e7 + 0.1, 9e7 + 0.3, 7e7, 0.9};
  std::vector<double> map(table.size());
  for (size_t k = 0; k < table.size(); k += 2) {
    map[k] = 0.5 * table[k] - 0.25 * table[k + 1] + 12.3;
    map[k + 1] = 0.2 * table[k] + 0.75 * table[k + 1] - 4.1;
  }
  const std::vector<double> t0 = table, m0 = map;
  double r6[6], r4[4];
  int32_t st = 9;
  ORNAFF(4, map.data(), table.data(), r6, st);
  EXPECT_EQ(st, 0);
  ORNSIM(4, map.data(), table.data(), r4, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::memcmp(table.data(), t0.data(), table.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(map.data(), m0.data(), map.size() * sizeof(double)), 0);
}

}  // namespace
