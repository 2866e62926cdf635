// The numbers the projection toolkit carries against PROJ's own: the spheroid table against
// the ellipsoids of `cs2cs -le`, and the forward and reverse affines of the run initialisation
// against `cct +proj=affine` forward and inverse on the same points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "projectsys/prj.h"
#include "projectsys/prjsph.h"
#include "shell.h"

namespace {

// A tool's output; it must succeed.
std::string run(const std::string& cmd) {
  const prjshell::Ran r = prjshell::run(cmd);
  EXPECT_EQ(r.code, 0) << cmd << " failed (PROJ's command-line tools, package proj-bin, are needed)";
  return r.out;
}

struct Ellipsoid {
  double a = 0, rf = 0, b = 0;  // rf 0 when the list gives b
};

// The ellipsoids PROJ lists: "name a=... rf=..." or "name a=... b=...".
std::map<std::string, Ellipsoid> proj_ellipsoids() {
  std::map<std::string, Ellipsoid> out;
  std::istringstream in(run("cs2cs -le"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string name, a, second;
    if (!(w >> name >> a >> second) || a.rfind("a=", 0) != 0) continue;
    Ellipsoid e;
    e.a = std::stod(a.substr(2));
    if (second.rfind("rf=", 0) == 0) e.rf = std::stod(second.substr(3));
    else if (second.rfind("b=", 0) == 0) e.b = std::stod(second.substr(2));
    out[name] = e;
  }
  return out;
}

TEST(AgainstProj, SpheroidTable) {
  const auto proj = proj_ellipsoids();
  ASSERT_GT(proj.size(), 40u);
  // Our spheroid number, PROJ's ellipsoid, and whether both know the same numbers. The
  // deliberate differences are the table's own values, which stored definitions rely on.
  struct Case {
    int32_t number;
    const char* ellipsoid;
    bool same;
  };
  const Case cases[] = {
      {0, "clrk66", true},      {1, "clrk80", false},    // rf 293.465 here, 293.4663 there
      {2, "bessel", false},                               // rf 299.1528015136719 here, 299.1528128 there
      {3, "new_intl", true},    {4, "intl", true},       {5, "WGS72", true},    {6, "evrst30", true},
      {7, "WGS66", true},       {8, "GRS80", true},      {9, "airy", true},     {10, "evrst48", true},
      {11, "mod_airy", false},                            // rf 299.3249646 here, b 6356034.446 there
      {12, "walbeck", true},   {13, "SEasia", true},  {14, "aust_SA", true},
      {15, "krass", true},      {16, "hough", true},     {17, "fschr60", true}, {18, "fschr68", true},
      {19, "sphere", false},                              // radius 6370997.2 here, 6370997.0 there
      {22, "fschr60", false},   {23, "fschr68", false},  // rf 298.25 here, 298.3 there
      {24, "helmert", true},    {25, "fschr60m", true},  {26, "aust_SA", true}, {27, "WGS84", true},
      {28, "WGS84", true},      {34, "clrk66", true},    {35, "clrk66", true},
      {36, "evrst56", false},   {37, "evrst69", false},  {38, "evrstSS", false},  // rf 300.801, 300.8017 there
  };
  int32_t count = 0;
  prj_spheroids(count);
  int compared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.ellipsoid);
    const PrjSpheroid* s = prj_spheroid(c.number);
    ASSERT_NE(s, nullptr);
    auto it = proj.find(c.ellipsoid);
    ASSERT_NE(it, proj.end());
    const Ellipsoid& e = it->second;
    const double ours_b = prj_semi_minor(*s);
    const double their_b = e.rf > 0 ? e.a * (1 - 1 / e.rf) : (e.b > 0 ? e.b : e.a);
    const bool same_a = std::fabs(s->a - e.a) <= 1e-9;
    const bool same_b = std::fabs(ours_b - their_b) <= 1e-4;  // 0.1 mm: the list rounds b
    EXPECT_EQ(same_a && same_b, c.same) << "a " << s->a << " / " << e.a << ", b " << ours_b << " / " << their_b;
    ++compared;
  }
  // Every spheroid of the table with a PROJ counterpart was compared.
  EXPECT_EQ(compared, count - 2);  // 20 and 21 are the sphere again
}

struct Point {
  double x, y;
};

// Applies one matrix of the common (rows of a x + b y + c).
Point apply(const double m[2][3], Point p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

std::vector<Point> cct(const double m[2][3], const std::vector<Point>& points, bool inverse) {
  char def[512];
  std::snprintf(def, sizeof def, "+proj=affine +xoff=%.17g +yoff=%.17g +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g",
                m[0][2], m[1][2], m[0][0], m[0][1], m[1][0], m[1][1]);
  char name[] = "/tmp/prjcct.XXXXXX";
  const int fd = ::mkstemp(name);
  std::FILE* f = ::fdopen(fd, "w");
  for (const Point& p : points) std::fprintf(f, "%.17g %.17g 0 0\n", p.x, p.y);
  std::fclose(f);
  const std::string out = run(std::string("cct -d 12 ") + (inverse ? "-I " : "") + def + " < " + name);
  std::remove(name);
  std::vector<Point> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    Point p;
    if (w >> p.x >> p.y) r.push_back(p);
  }
  return r;
}

TEST(AgainstProj, RunAffinesForwardAndInverse) {
  struct Case {
    const char* what;
    int32_t flip, quadrant, units, side;
    double xshift, yshift;
  };
  const Case cases[] = {
      {"flip, NW, shifts", 1, 4, 2, 1, 100, 200},
      {"SE, shifts", 2, 2, 2, 2, -3.5, 1e6},
      {"SW", 2, 3, 2, 1, 0, 0},
      {"DM on side 1", 2, 1, 5, 1, 12.25, -7.5},
      {"DM on side 2, flipped", 1, 3, 5, 2, 12.25, -7.5},
  };
  const std::vector<Point> points = {{0, 0}, {1.5, -2.25}, {500000.125, 4999999.875}, {-1e5, 3e5}, {0.001, -0.001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prjcmn = ProjectionCommon();
    double p[kPrjParameters] = {};
    int32_t st = 0;
    PRJINI(c.flip, c.xshift, c.yshift, c.quadrant, 3, 0, c.units, 0.0, 0, 0.0, Fstr(" "), 0, p, 0, 0.0, 0, 0.0, c.side,
           0, st);
    const auto& forward = prjcmn.matrix[c.side - 1];
    const auto& reverse = prjcmn.matrix[c.side + 1];
    const std::vector<Point> fwd = cct(forward, points, false);
    ASSERT_EQ(fwd.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const Point ours = apply(forward, points[i]);
      EXPECT_NEAR(ours.x, fwd[i].x, 1e-9 * (1 + std::fabs(ours.x)));
      EXPECT_NEAR(ours.y, fwd[i].y, 1e-9 * (1 + std::fabs(ours.y)));
    }
    // The reverse matrix against PROJ's inverse of the forward one, on the forward points.
    const std::vector<Point> inv = cct(forward, fwd, true);
    ASSERT_EQ(inv.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const Point ours = apply(reverse, fwd[i]);
      EXPECT_NEAR(ours.x, inv[i].x, 1e-9 * (1 + std::fabs(ours.x)));
      EXPECT_NEAR(ours.y, inv[i].y, 1e-9 * (1 + std::fabs(ours.y)));
      EXPECT_NEAR(ours.x, points[i].x, 1e-6 * (1 + std::fabs(points[i].x)));
      EXPECT_NEAR(ours.y, points[i].y, 1e-6 * (1 + std::fabs(points[i].y)));
    }
  }
}

}  // namespace
