// The control-point fit of the digitizer transformation: affine, projective and similarity
// fits given back from exact points, least-squares fits and their residuals against a direct
// computation on noisy points, the translation and uniform-scale shortcuts, the point sets that
// cannot determine a fit (nothing stored then), and the affine fit against GDAL's first-order
// fit of the same control points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dgsys/dgsys.h"

namespace {

using Points = std::vector<double>;

// A point through a matrix in storage order (M11, M21, M12, M22, M13, M23, M14, M24).
void carry(const double* m, int kind, double x, double y, double& X, double& Y) {
  // X uses elements 0, 2 and 4 because the matrix is stored by columns. With kAffine, (10, 5)
  // gives X = 8 - 2 + 1000 = 1006 and Y = 3 + 6 + 2000 = 2009.
  X = m[0] * x + m[2] * y + m[4];
  Y = m[1] * x + m[3] * y + m[5];
  if (kind == 2) {
    // The last matrix element is fixed at 1. With kProjective, (10, 5) gives w = 0.04 - 0.03 + 1 =
    // 1.01. A point with w = 0 has no image, so the test points must stay away from that line.
    const double w = m[6] * x + m[7] * y + 1;
    X /= w;
    Y /= w;
  }
}

// Points lie flat as x, y pairs, hence the step of 2. The result is sized beforehand because carry
// writes through references.
Points carried(const double* m, int kind, const Points& p) {
  Points out(p.size());
  for (size_t k = 0; k < p.size(); k += 2) carry(m, kind, p[k], p[k + 1], out[k], out[k + 1]);
  return out;
}

// Gives twelve points, 4 by 3, with small cross terms that tilt the rows and columns. For i = 1
// and j = 2 the point is (14.74, 20.79).
Points grid() {
  Points p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      p.push_back(3.0 + 11.0 * i + 0.37 * j);
      p.push_back(2.0 + 9.5 * j - 0.21 * i);
    }
  return p;
}

// Shifts each coordinate on its own by up to the given amount. The fixed seed repeats the same
// noise on every run, so a failure can be reproduced.
Points noisy(Points p, double amount, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-amount, amount);
  for (double& v : p) v += d(gen);
  return p;
}

// The starting values 9 and -1 are markers: an output that DGTRAN leaves alone keeps its marker,
// which the similarity and failure checks depend on.
struct Fit {
  int32_t status = 9;
  double scale = -1, table_rms = -1, map_rms = -1;
  std::vector<double> table_res, map_res;
  double m[8] = {};
  int32_t kind = 0;
};

// Runs DGTRAN and then reads the stored transformation back through DGMATX. After a failed fit, m
// and kind therefore show whatever was stored before the call. The map points come before the
// table points, unlike the order of most names in the tests.
Fit fit(int32_t kind, const Points& map, const Points& table) {
  Fit f;
  const int32_t n = static_cast<int32_t>(table.size() / 2);
  f.table_res.assign(n, -1);
  f.map_res.assign(n, -1);
  DGTRAN(n, map.data(), table.data(), kind, f.scale, f.table_rms, f.map_rms, f.table_res.data(), f.map_res.data(),
         f.status);
  DGMATX(2, f.kind, f.m);
  return f;
}

std::vector<double> distances(const Points& a, const Points& b) {
  std::vector<double> d;
  for (size_t k = 0; k < a.size(); k += 2) d.push_back(std::hypot(a[k] - b[k], a[k + 1] - b[k + 1]));
  return d;
}
// Divides by the number of points, not of coordinates: distances 3 and 4 give sqrt(25 / 2), about
// 3.54. An empty list would give 0 / 0.
double rms(const std::vector<double>& d) {
  double s = 0;
  for (double v : d) s += v * v;
  return std::sqrt(s / static_cast<double>(d.size()));
}

// The least-squares affine from `from` onto `to`, computed on centred coordinates.
void affine_ls(const Points& from, const Points& to, double* m) {
  const size_t n = from.size() / 2;
  double mx = 0, my = 0, mu = 0, mv = 0;
  for (size_t k = 0; k < n; ++k) {
    mx += from[2 * k];
    my += from[2 * k + 1];
    mu += to[2 * k];
    mv += to[2 * k + 1];
  }
  // Taking the means off separates the translation from the linear part, which leaves two 2 by 2
  // systems and keeps large coordinates from drowning the sums.
  mx /= n, my /= n, mu /= n, mv /= n;
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (size_t k = 0; k < n; ++k) {
    const double x = from[2 * k] - mx, y = from[2 * k + 1] - my, u = to[2 * k] - mu, v = to[2 * k + 1] - mv;
    sxx += x * x, sxy += x * y, syy += y * y, sxu += x * u, syu += y * u, sxv += x * v, syv += y * v;
  }
  // This is 0 when the source points are collinear, so callers must pass points that span the
  // plane.
  const double det = sxx * syy - sxy * sxy;
  // Cramer's rule on the normal equations sxx M11 + sxy M12 = sxu and sxy M11 + syy M12 = syu; M21
  // and M22 follow the same way from v.
  m[0] = (sxu * syy - syu * sxy) / det;  // M11
  m[2] = (syu * sxx - sxu * sxy) / det;  // M12
  m[1] = (sxv * syy - syv * sxy) / det;  // M21
  m[3] = (syv * sxx - sxv * sxy) / det;  // M22
  // A least-squares affine carries the mean of the source onto the mean of the target, which fixes
  // the translation.
  m[4] = mu - m[0] * mx - m[2] * my;
  m[5] = mv - m[1] * mx - m[3] * my;
  m[6] = m[7] = 0;
}

// The table point of a map point under a projective matrix: (x, y, 1) solved from H (x, y, 1)
// = w (X, Y, 1) by elimination.
void projective_back(const double* m, double X, double Y, double& x, double& y) {
  // Rows: (M11 - M14 X) x + (M12 - M24 X) y = X - M13, likewise for Y.
  const double a = m[0] - m[6] * X, b = m[2] - m[7] * X, c = X - m[4];
  const double d = m[1] - m[6] * Y, e = m[3] - m[7] * Y, f = Y - m[5];
  // Cramer's rule again. As a check, kProjective sends (0, 0) to (50, 80); for that map point c
  // and f are 0, so (0, 0) comes back.
  const double det = a * e - b * d;
  x = (c * e - b * f) / det;
  y = (a * f - c * d) / det;
}

const double kAffine[8] = {0.8, 0.3, -0.4, 1.2, 1000, 2000, 0, 0};
// Over grid() the divisor stays between about 0.89 and 1.14, so no test point comes near the line
// where it is 0.
const double kProjective[8] = {1.1, 0.1, 0.2, 0.9, 50, 80, 0.004, -0.006};
// Has the form (a, -b, b, a) with a = 1.5 and b = 0.5, so its scale is hypot(1.5, 0.5), about
// 1.58.
const double kSimilarity[8] = {1.5, -0.5, 0.5, 1.5, 300, -400, 0, 0};
// Indexed by kind, which starts at 1; element 0 is only a filler and must not be used.
const double* const kKnown[4] = {nullptr, kAffine, kProjective, kSimilarity};

TEST(ControlPointFit, ExactPointsGiveTheTransformationBack) {
  for (int32_t kind = 1; kind <= 3; ++kind) {
    const Points table = grid(), map = carried(kKnown[kind], kind, table);
    const Fit f = fit(kind, map, table);
    ASSERT_EQ(f.status, 0) << kind;
    EXPECT_EQ(f.kind, kind);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(f.m[i], kKnown[kind][i], 1e-9) << kind << " " << i;
    EXPECT_LT(f.map_rms, 1e-9) << kind;
    EXPECT_LT(f.table_rms, 1e-9) << kind;
    for (double r : f.map_res) EXPECT_LT(r, 1e-9) << kind;
    if (kind != 3) {
      for (double r : f.table_res) EXPECT_LT(r, 1e-9) << kind;
    } else {
      for (double r : f.table_res) EXPECT_EQ(r, -1) << "a similarity writes no table residuals";
    }
  }
  // The fit is stored globally, so each test here ends with DGTRST and does not leave its own
  // transformation behind.
  DGTRST();
}

TEST(ControlPointFit, NoisyPointsAgainstADirectComputation) {
  for (int32_t kind = 1; kind <= 3; ++kind) {
    // The seed changes with the kind, so the three fits see different noise.
    const Points table = grid(), map = noisy(carried(kKnown[kind], kind, table), 0.05, 7 + kind);
    const Fit f = fit(kind, map, table);
    ASSERT_EQ(f.status, 0) << kind;
    // The map residuals and RMS are those of the stored transformation.
    const std::vector<double> on_map = distances(carried(f.m, kind, table), map);
    for (size_t k = 0; k < on_map.size(); ++k) EXPECT_NEAR(f.map_res[k], on_map[k], 1e-12) << kind << " " << k;
    EXPECT_NEAR(f.map_rms, rms(on_map), 1e-12) << kind;
    EXPECT_GT(f.map_rms, 1e-3) << "noise leaves residuals";
    if (kind == 1) {
      // The fit is the least-squares affine; the table residuals are those of the reverse one.
      double direct[8], back[8];
      affine_ls(table, map, direct);
      for (int i = 0; i < 8; ++i) EXPECT_NEAR(f.m[i], direct[i], 1e-9) << i;
      // The reverse is a fit of its own from map to table, not the inverse of m. With noisy points
      // the two differ, so inverting m would give other residuals.
      affine_ls(map, table, back);
      const std::vector<double> on_table = distances(carried(back, 1, map), table);
      for (size_t k = 0; k < on_table.size(); ++k) EXPECT_NEAR(f.table_res[k], on_table[k], 1e-9) << k;
      EXPECT_NEAR(f.table_rms, rms(on_table), 1e-9);
      // The scale is the square root of the area factor. For kAffine itself the determinant is
      // 0.96 + 0.12 = 1.08, which gives about 1.04.
      EXPECT_NEAR(f.scale, std::sqrt(std::fabs(f.m[0] * f.m[3] - f.m[2] * f.m[1])), 1e-12);
    } else if (kind == 2) {
      Points back(table.size());
      for (size_t k = 0; k < table.size(); k += 2) projective_back(f.m, map[k], map[k + 1], back[k], back[k + 1]);
      const std::vector<double> on_table = distances(back, table);
      for (size_t k = 0; k < on_table.size(); ++k) EXPECT_NEAR(f.table_res[k], on_table[k], 1e-9) << k;
      EXPECT_NEAR(f.table_rms, rms(on_table), 1e-9);
      double ratios = 0;
      // The projective scale is the mean ratio of map to table distances, measured from the first
      // point. The loop starts at the second point because the first would give 0 / 0, so the mean
      // is over 11 ratios.
      for (size_t k = 2; k < table.size(); k += 2) {
        ratios += std::hypot(map[k] - map[0], map[k + 1] - map[1]) / std::hypot(table[k] - table[0], table[k + 1] - table[1]);
      }
      EXPECT_NEAR(f.scale, ratios / static_cast<double>(table.size() / 2 - 1), 1e-12);
    } else {
      // The least-squares similarity in closed form, on centred coordinates.
      const size_t n = table.size() / 2;
      double mx = 0, my = 0, mX = 0, mY = 0;
      for (size_t k = 0; k < n; ++k) mx += table[2 * k], my += table[2 * k + 1], mX += map[2 * k], mY += map[2 * k + 1];
      mx /= n, my /= n, mX /= n, mY /= n;
      // With X = a x + b y and Y = -b x + a y, the sum of xX + yY is a times q and the sum of yX -
      // xY is b times q. Dividing by q gives both parameters.
      double q = 0, sa = 0, sb = 0;
      for (size_t k = 0; k < n; ++k) {
        const double x = table[2 * k] - mx, y = table[2 * k + 1] - my, X = map[2 * k] - mX, Y = map[2 * k + 1] - mY;
        q += x * x + y * y;
        sa += x * X + y * Y;
        sb += y * X - x * Y;
      }
      const double a = sa / q, b = sb / q;
      const double want[6] = {a, -b, b, a, mX - a * mx - b * my, mY + b * mx - a * my};
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.m[i], want[i], 1e-9) << i;
      EXPECT_NEAR(f.scale, std::hypot(a, b), 1e-12);
      // A similarity stretches all directions alike, so the table RMS is the map RMS divided by
      // the scale, although no table residuals are written per point.
      EXPECT_NEAR(f.table_rms, f.map_rms / f.scale, 1e-12);
    }
  }
  DGTRST();
}

TEST(ControlPointFit, Shortcuts) {
  const Points table = {3, 4, 10, -2, 7, 7, -5, 1};
  Points moved, scaled;
  for (size_t k = 0; k < table.size(); k += 2) {
    moved.push_back(table[k] + 5), moved.push_back(table[k + 1] - 3);
    // Factor and offsets are exact in binary, so no rounding enters the points: (3, 4) becomes
    // (107.5, 210).
    scaled.push_back(2.5 * table[k] + 100), scaled.push_back(2.5 * table[k + 1] + 200);
  }
  for (int32_t kind : {1, 3}) {
    Fit f = fit(kind, moved, table);
    ASSERT_EQ(f.status, 0);
    const double translation[6] = {1, 0, 0, 1, 5, -3};
    // Compared exactly, unlike the general fits: the shortcut must return the plain values,
    // without the rounding a least-squares solution could bring.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.m[i], translation[i]) << kind << " " << i;
    EXPECT_EQ(f.map_rms, 0);
    EXPECT_EQ(f.scale, 1);
    f = fit(kind, scaled, table);
    ASSERT_EQ(f.status, 0);
    const double uniform[6] = {2.5, 0, 0, 2.5, 100, 200};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.m[i], uniform[i]) << kind << " " << i;
    EXPECT_EQ(f.scale, 2.5);
    // One control point: a pure translation.
    f = fit(kind, {110, 220}, {10, 20});
    ASSERT_EQ(f.status, 0);
    const double one[6] = {1, 0, 0, 1, 100, 200};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.m[i], one[i]) << kind << " " << i;
    EXPECT_EQ(f.map_rms, 0);
    EXPECT_EQ(f.table_rms, 0);
  }
  // Three points and their affine, solved.
  const Fit f = fit(1, {10, 20, 12, 21, 9, 23}, {0, 0, 1, 0, 0, 1});
  ASSERT_EQ(f.status, 0);
  // The image of (0, 0) is the translation (10, 20). The image of (1, 0) less that gives the first
  // column (2, 1), and that of (0, 1) gives the second, (-1, 3).
  const double want[6] = {2, 1, -1, 3, 10, 20};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.m[i], want[i], 1e-12) << i;
  for (double r : f.map_res) EXPECT_LT(r, 1e-12);
  DGTRST();
}

TEST(ControlPointFit, PointsThatDetermineNothingLeaveTheTransformation) {
  const struct {
    const char* what;
    int32_t kind;
    // Here the table comes first and the map second, the reverse of the arguments of fit. The
    // first case lies on y = 0.7 x + 1.3, whose coordinates are not exact in binary, so its
    // determinant may come out tiny instead of 0.
    Points table, map;
  } cases[] = {
      {"collinear (up to rounding)", 1, {1, 2.0, 2, 2.7, 5, 4.8, 9, 7.6}, {5, 5, 6, 9, 11, 2, 3, 8}},
      {"coincident", 1, {4, 4, 4, 4}, {10, 20, 30, 40}},
      {"two points", 1, {0, 0, 1, 1}, {10, 20, 30, 50}},
      {"map points on a line (no reverse)", 1, {0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 2, 0, 3, 0}},
      {"three points", 2, {0, 0, 1, 0, 0, 1}, {10, 20, 12, 21, 9, 23}},
      {"collinear", 2, {0, 0, 0.1, 0.3, 0.7, 2.1, 1.3, 3.9, 2.2, 6.6}, {5, 5, 6, 9, 11, 2, 3, 8, 1, 1}},
      {"coincident", 3, {4, 4, 4, 4, 4, 4}, {10, 20, 30, 40, 50, 60}},
      {"one map point for all (scale 0)", 3, {0, 0, 1, 0, 0, 1}, {7, 7, 7, 7, 7, 7}},
  };
  for (const auto& c : cases) {
    double before[8] = {2, 0.5, -1, 3, 10, 20, 0, 0};
    int32_t kind = 1;
    // Stores a known transformation before each attempt, so the comparisons below can tell an
    // untouched one from one that was overwritten or reset.
    DGMATX(1, kind, before);
    Points table = c.table, map = c.map;
    const Fit f = fit(c.kind, map, table);
    EXPECT_EQ(f.status, -1) << c.what << " " << c.kind;
    EXPECT_EQ(f.kind, 1) << c.what;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.m[i], before[i]) << c.what << " " << i;
    // Still the marker from Fit, so the failed call wrote no scale; the RMS and residual checks
    // work the same way.
    EXPECT_EQ(f.scale, -1) << c.what;
    EXPECT_EQ(f.map_rms, -1) << c.what;
    EXPECT_EQ(f.map_res[0], -1) << c.what;
    EXPECT_EQ(table, c.table) << c.what;
    EXPECT_EQ(map, c.map) << c.what;
  }
  DGTRST();
}

// What a program prints for a command line.
std::string output_of(const std::string& command) {
  // Stays empty when the command cannot be started. The exit status is dropped, so callers can
  // judge by the printed text only.
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(ControlPointFit, AffineAgreesWithGdal) {
  // The shell prints where the program is found and nothing otherwise, so a missing program stops
  // the test here with a clear reason.
  ASSERT_NE(output_of("command -v gdaltransform"), "") << "gdaltransform (gdal-bin) is needed for this test";
  // Control points on a map of large coordinates, with noise, and 100 test points.
  const Points table = grid();
  const double utm[8] = {25.4, -0.8, 0.9, 25.1, 500000.5, 4100000.25, 0, 0};
  const Points map = noisy(carried(utm, 1, table), 0.3, 42);
  const Fit f = fit(1, map, table);
  ASSERT_EQ(f.status, 0);
  // One hundred points between -5 and 45 in each direction, so some fall outside the control
  // points and extrapolation is compared too.
  const Points tests = noisy(Points(200, 20.0), 25.0, 5);
  char dir[] = "/tmp/morvane-gdal-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string input = std::string(dir) + "/points.txt";
  {
    // The enclosing block ends the stream's life, so the file is written out before gdaltransform
    // reads it.
    std::ofstream in(input);
    // Seventeen significant digits carry a double through text unchanged; with fewer, the two fits
    // would not start from the same points.
    in.precision(17);
    for (size_t k = 0; k < tests.size(); k += 2) in << tests[k] << " " << tests[k + 1] << "\n";
  }
  std::ostringstream cmd;
  cmd.precision(17);
  // Order 1 asks for the affine polynomial, and -output_xy leaves out the height, so the reading
  // loop can take the numbers in pairs.
  cmd << "gdaltransform -order 1 -output_xy";
  for (size_t k = 0; k < table.size(); k += 2) cmd << " -gcp " << table[k] << " " << table[k + 1] << " " << map[k] << " " << map[k + 1];
  // Error text joins the output, where it ends the number loop early and shows up as a wrong count
  // at the end.
  cmd << " < " << input << " 2>&1";
  std::istringstream out(output_of(cmd.str()));
  std::remove(input.c_str());
  ::rmdir(dir);
  size_t k = 0;
  double gx, gy;
  // Answers come in input order, so the nth pair belongs to the nth test point. Reading stops at
  // the first thing that is not a number.
  while (out >> gx >> gy) {
    ASSERT_LT(k, tests.size());
    double mx = 0, my = 0;
    DGXFRM(tests[k], tests[k + 1], mx, my);
    EXPECT_NEAR(mx, gx, 1e-6) << k / 2;
    EXPECT_NEAR(my, gy, 1e-6) << k / 2;
    k += 2;
  }
  // k counts coordinates, so all 100 answers make 200. Without this check an empty output would
  // pass.
  EXPECT_EQ(k, tests.size()) << "gdaltransform answered every point";
  DGTRST();
}

}  // namespace
