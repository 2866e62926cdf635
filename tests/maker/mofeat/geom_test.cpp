// Geometry helpers: significant digits, weeding, distances and arc portions.
#include "mofeat/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(MofeatGeom, SignificantDigits) {
  struct Case {
    double v;
    int digits;
    double want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (auto c : {Case{25.000000123, 7, 25.0}, Case{123456.789, 3, 123000.0}, Case{-0.000123456, 2, -0.00012},
                 Case{1234567.8912345678, 12, 1234567.89123}, Case{0.0, 5, 0.0}, Case{9.99999, 3, 10.0},
                 Case{inf, 4, inf}, Case{3.14159, 0, 3.14159}, Case{3.14159, 18, 3.14159}}) {
    EXPECT_EQ(d_sigdig(c.v, c.digits), c.want) << c.v << " " << c.digits;
  }
}

TEST(MofeatGeom, WeedKeepsEndsAndCompactsPositions) {
  // A straight run of cell centres with one real bend.
  std::vector<double> xy{0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3.00001, 3};
  std::vector<float> pos{0, 10, 20, 30, 40, 50, 100};
  int32_t n = 7;
  DWEED(xy.data(), n, pos.data(), 0.001);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<double>(xy.begin(), xy.begin() + 6), (std::vector<double>{0, 0, 3, 0, 3.00001, 3}));
  EXPECT_EQ(std::vector<float>(pos.begin(), pos.begin() + 3), (std::vector<float>{0, 30, 100}));

  // No positions to carry: the -1 stays where it is.
  std::vector<double> line{0, 0, 1, 1, 2, 2};
  std::vector<float> none{-1, 7, 7};
  n = 3;
  DWEED(line.data(), n, none.data(), 0.1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(none[1], 7);
  // A closed loop keeps its corners; two points are left alone.
  std::vector<double> loop{0, 0, 5, 0, 5, 5, 0, 0};
  n = 4;
  DWEED(loop.data(), n, nullptr, 0.1);
  EXPECT_EQ(n, 4);
  n = 2;
  DWEED(line.data(), n, nullptr, 100);
  EXPECT_EQ(n, 2);
  // A long arc needs no deep recursion: a half circle of 200000 vertices, all of them kept.
  std::vector<double> arc;
  for (int i = 0; i < 200000; ++i)
    arc.insert(arc.end(), {std::cos(i * 1.5e-5) * 1e6, std::sin(i * 1.5e-5) * 1e6});
  n = 200000;
  DWEED(arc.data(), n, nullptr, 1e-6);
  EXPECT_EQ(n, 200000);
}

TEST(MofeatGeom, ReduceByDistanceFromLastKept) {
  std::vector<double> xy{0, 0, 0.05, 0, 1, 0, 1.05, 0, 2, 0, 2.01, 0};
  int32_t n = 0;
  REDBND(xy.data(), 6, 0.1, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<double>(xy.begin(), xy.begin() + 6), (std::vector<double>{0, 0, 1, 0, 2.01, 0}));
}

TEST(MofeatGeom, PointToSegmentDistance) {
  double d = -1;
  PSDIST(1, 1, 0, 0, 2, 0, d);
  EXPECT_EQ(d, 1);
  PSDIST(-3, 4, 0, 0, 2, 0, d);  // beyond an end: to the end point
  EXPECT_EQ(d, 25);
  PSDIST(1, 1, 0, 0, 0, 0, d);  // a segment of no length
  EXPECT_EQ(d, 2);
}

TEST(MofeatGeom, ArcPortion) {
  const double xy[] = {0, 0, 10, 0, 10, 10};
  double out[10];
  int32_t n = 0;
  APORTN(xy, 3, 25, 75, out, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{5, 0, 10, 0, 10, 5}));
  APORTN(xy, 3, 75, 25, out, n);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{10, 5, 10, 0, 5, 0}));
  APORTN(xy, 3, -10, 200, out, n);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>(xy, xy + 6)));
  APORTN(xy, 3, 10, 20, out, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{2, 0, 4, 0}));
  const double dot[] = {1, 1, 1, 1};
  APORTN(dot, 2, 0, 100, out, n);
  EXPECT_EQ(n, 1);
  APORTN(dot, 0, 0, 100, out, n);
  EXPECT_EQ(n, 0);
}

}  // namespace
