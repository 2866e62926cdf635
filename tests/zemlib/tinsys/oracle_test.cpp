// TINs built by `tintool build` from point files and exported, against two peers: for random
// points in general position the triangle set equals CGAL's Delaunay triangulation (tincgal)
// and qdelaunay's; for degenerate sets (grids, cocircular points, collinear runs, duplicates),
// where the triangulation is not unique, the invariants hold, the empty-circle test of every
// interior edge passes CGAL's exact predicate, the hull equals CGAL's convex hull and the areas
// add up to the hull's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../tinio/support.h"
#include "tincheck.h"

namespace {

using namespace tintest;

using XY = std::pair<double, double>;
using Triple = std::array<XY, 3>;

// The status stays -1 when the command could not be started or did not exit normally, so a test
// for 0 also catches those cases.
struct Output {
  int status = -1;
  std::string text;
};

// Runs the line through the shell with stderr folded into stdout, so that the text can explain a
// failure. The pipe is read to its end before pclose waits for the child; otherwise a child with
// much output would block on a full pipe.
Output run(const std::string& line) {
  Output o;
  FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (!p) return o;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.text.append(buf, n);
  const int st = ::pclose(p);
  // An exit code can be read only after a normal exit; a shell killed by a signal gives -1.
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

const std::string kTincgal = std::string(MORVANE_BIN_DIR) + "/tincgal";

// The peers: a message naming the missing package, or empty.
std::string peers_missing() {
  std::string missing;
  if (!fs::exists(kTincgal)) missing += kTincgal + " is not built: CGAL (Debian package libcgal-dev) was not found. ";
  // The shell itself exits with 127 when it finds no such program, so a missing qdelaunay shows up
  // as a nonzero status.
  if (run("qdelaunay -V").status != 0) missing += "qdelaunay (Debian package qhull-bin) does not run.";
  return missing;
}

// Seventeen significant digits bring every finite double back bit for bit. The comparisons of
// triangles rest on this, as they match coordinates with == and no tolerance.
std::string points_text(const std::vector<XY>& pts) {
  std::string t;
  char line[96];
  for (const XY& p : pts) {
    std::snprintf(line, sizeof line, "%.17g %.17g\n", p.first, p.second);
    t += line;
  }
  return t;
}

// Puts the corners in order of x, then y, so that the same triangle compares equal whichever
// corner or direction a program starts from.
Triple sorted(Triple t) {
  std::sort(t.begin(), t.end());
  return t;
}

// A built and exported TIN: its nodes and triangles (node numbers from 1).
struct Built {
  // Empty when the build, the invariants and the export all succeeded. Broken invariants fill it
  // too, yet nodes and triangles are still read then.
  std::string error;
  std::vector<XY> nodes;
  std::vector<std::array<int, 3>> triangles;
  // Stays empty until the export has succeeded, so it tells whether there is a file to check.
  std::string export_path;
  // Node k is nodes[k - 1]. The result is sorted because first_difference needs sorted input.
  std::vector<Triple> triples() const {
    std::vector<Triple> r;
    for (const auto& t : triangles)
      r.push_back(sorted({nodes[static_cast<size_t>(t[0] - 1)], nodes[static_cast<size_t>(t[1] - 1)],
                          nodes[static_cast<size_t>(t[2] - 1)]}));
    std::sort(r.begin(), r.end());
    return r;
  }
};

// Writes the points, builds the TIN, checks its invariants and parses its export. A failed build,
// open or export returns early with the error set.
Built build(const TempDir& dir, const std::vector<XY>& pts, int battery) {
  Built b;
  const std::string in = dir / "points.txt", tin = dir / "tin";
  tinfix::spit(in, points_text(pts));
  const ToolRun made = tintool({"build", in, tin, std::to_string(battery)});
  // The exit status alone is not enough: a build that reports a point as not inserted counts as
  // failed as well.
  if (made.status != 0 || made.out.find("not inserted") != std::string::npos) {
    b.error = "tintool build: " + made.out;
    return b;
  }
  // The invariants, read through the store.
  TinContext* t = open_read(tin);
  if (!t) {
    b.error = "the built TIN does not open";
    return b;
  }
  // No return here: the export still runs on a faulty triangulation, so the peer can give its
  // verdict too. A later export error is appended to these faults.
  b.error = tincheck::faults(t);
  TIN_CloseTin(t);
  const ToolRun ex = tintool({"export", tin});
  if (ex.status != 0) {
    b.error += "tintool export: " + ex.out.substr(0, 200);
    return b;
  }
  b.export_path = dir / "export.txt";
  tinfix::spit(b.export_path, ex.out);
  std::istringstream s(ex.out);
  std::string line;
  while (std::getline(s, line)) {
    std::istringstream l(line);
    std::string w;
    l >> w;
    if (w == "node") {
      int k;
      XY p;
      // The number k is read only to step over it. Nodes are stored in the order of their lines,
      // so the export has to list them as 1, 2, 3 and so on for triples() to find the right
      // corners.
      l >> k >> p.first >> p.second;
      b.nodes.push_back(p);
    } else if (w == "tri") {
      int t;
      std::array<int, 3> n{};
      l >> t >> n[0] >> n[1] >> n[2];
      b.triangles.push_back(n);
    }
  }
  return b;
}

std::vector<Triple> cgal_triples(const TempDir& dir, const std::vector<XY>& pts) {
  const std::string in = dir / "cgal.txt";
  tinfix::spit(in, points_text(pts));
  const Output o = run(kTincgal + " delaunay " + in);
  std::vector<Triple> r;
  std::istringstream s(o.text);
  std::string w;
  // Each record is one word followed by six coordinates; the word is consumed by the loop
  // condition and not looked at.
  while (s >> w) {
    Triple t;
    for (XY& p : t) s >> p.first >> p.second;
    r.push_back(sorted(t));
  }
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<Triple> qhull_triples(const TempDir& dir, const std::vector<XY>& pts) {
  const std::string in = dir / "qhull.txt";
  // Qhull input starts with the dimension and the number of points.
  tinfix::spit(in, "2\n" + std::to_string(pts.size()) + "\n" + points_text(pts));
  // Option i prints the number of facets and then the point indices of each; Qt splits facets with
  // more than three corners into triangles.
  const Output o = run("qdelaunay Qt i < " + in);
  std::vector<Triple> r;
  std::istringstream s(o.text);
  size_t count = 0;
  s >> count;
  for (size_t i = 0; i < count; ++i) {
    size_t a, b, c;
    s >> a >> b >> c;
    // These indices count from 0 in input order, unlike the node numbers of the export, so they
    // index pts directly.
    r.push_back(sorted({pts[a], pts[b], pts[c]}));
  }
  std::sort(r.begin(), r.end());
  return r;
}

// Both lists must be sorted. Repeats count: a triangle twice in one list and once in the other is
// a difference. An empty string means the lists are equal.
std::string first_difference(const std::vector<Triple>& a, const std::vector<Triple>& b) {
  std::vector<Triple> only_a, only_b;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
  if (only_a.empty() && only_b.empty()) return "";
  char line[256];
  const Triple& t = only_a.empty() ? only_b[0] : only_a[0];
  std::snprintf(line, sizeof line, "%zu of ours and %zu of theirs differ; first (%.17g %.17g) (%.17g %.17g) (%.17g %.17g)",
                only_a.size(), only_b.size(), t[0].first, t[0].second, t[1].first, t[1].second, t[2].first,
                t[2].second);
  return line;
}

// ---- General position ----------------------------------------------------------------------------

struct RandomCase {
  int n;
  int seed;
  bool sorted_order;
  int battery;
};

// All four parameters go into the name because test names in a suite must be unique, for example
// N10_seed1_shuffled_battery1.
std::string name_of(const testing::TestParamInfo<RandomCase>& i) {
  return "N" + std::to_string(i.param.n) + "_seed" + std::to_string(i.param.seed) +
         (i.param.sorted_order ? "_sorted" : "_shuffled") + "_battery" + std::to_string(i.param.battery);
}

// 3 sizes, 3 seeds, 2 orders and 2 battery values give 36 cases.
std::vector<RandomCase> random_cases() {
  std::vector<RandomCase> c;
  for (int n : {10, 1000, 100000})
    for (int seed : {1, 2, 3})
      for (bool s : {false, true})
        for (int b : {1, 9}) c.push_back({n, seed, s, b});
  return c;
}

class TinAgainstPeers : public testing::TestWithParam<RandomCase> {};

TEST_P(TinAgainstPeers, TriangleSetsAreEqual) {
  const std::string missing = peers_missing();
  ASSERT_EQ(missing, "");
  const RandomCase& k = GetParam();
  // Order and battery are left out of the seed, so the four cases with the same n and seed
  // triangulate the same points and must all match the peers. For n = 10 and seed 1 the generator
  // starts from 7929.
  std::mt19937_64 rng(static_cast<uint64_t>(k.seed) * 7919 + static_cast<uint64_t>(k.n));
  std::uniform_real_distribution<double> ux(-500, 1500), uy(2000, 3000);
  std::vector<XY> pts(static_cast<size_t>(k.n));
  // Braces evaluate left to right, so x is always drawn before y.
  for (XY& p : pts) p = {ux(rng), uy(rng)};
  std::shuffle(pts.begin(), pts.end(), rng);
  if (k.sorted_order) std::sort(pts.begin(), pts.end());
  TempDir dir;
  const Built b = build(dir, pts, k.battery);
  ASSERT_EQ(b.error, "");
  // Checked before the triangles are compared, so that a lost or merged point is reported as such.
  ASSERT_EQ(b.nodes.size(), pts.size());
  const std::vector<Triple> ours = b.triples();
  EXPECT_EQ(first_difference(ours, cgal_triples(dir, pts)), "") << "against CGAL";
  EXPECT_EQ(first_difference(ours, qhull_triples(dir, pts)), "") << "against qdelaunay";
}

INSTANTIATE_TEST_SUITE_P(Random, TinAgainstPeers, testing::ValuesIn(random_cases()), name_of);

// ---- Degenerate sets -----------------------------------------------------------------------------

struct DegenerateCase {
  const char* name;
  // A function rather than a list, so the points are made only when the case runs.
  std::vector<XY> (*points)();
  // The count after equal points have been merged, which can be less than the size of the list.
  size_t distinct;  // nodes expected
};

// A lattice at an origin and spacing, in row order or shuffled.
std::vector<XY> lattice(int cols, int rows, double x0, double y0, double d, bool shuffled) {
  std::vector<XY> p;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) p.push_back({x0 + c * d, y0 + r * d});
  // The fixed seed gives the same order on each call; the duplicates case relies on two calls
  // returning equal lists.
  if (shuffled) std::shuffle(p.begin(), p.end(), std::mt19937_64(11));
  return p;
}

// The lattice points on the circle x^2 + y^2 = 5^6 about a centre: every one on one circle.
std::vector<XY> circle_points(double cx, double cy, double scale) {
  std::vector<XY> p;
  // 15625 = 5^6 is the radius, so the squared radius is 5^12, and 4 * (12 + 1) = 52 lattice points
  // lie on that circle: the count expected in the table.
  const int64_t r2 = 15625LL * 15625LL;
  for (int64_t x = -15625; x <= 15625; ++x) {
    const int64_t y2 = r2 - x * x;
    const int64_t y = static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(y2))));
    // Squaring the rounded root in integers makes the test exact. For x = 1 the root of 244140624
    // rounds to 15625, whose square is 244140625, so that x is skipped.
    if (y * y != y2) continue;
    p.push_back({cx + x * scale, cy + y * scale});
    // At x = -15625 and x = 15625 y is 0 and its mirror image would be the same point again.
    if (y != 0) p.push_back({cx + x * scale, cy - y * scale});
  }
  std::shuffle(p.begin(), p.end(), std::mt19937_64(5));
  return p;
}

// Large origins with small steps round the coordinates, so those sets are only nearly collinear or
// cocircular, which is harder on the predicates than exact ties.
const DegenerateCase kDegenerate[] = {
    {"grid in row order", [] { return lattice(30, 20, 0, 0, 1, false); }, 600},
    {"grid shuffled", [] { return lattice(30, 20, 0, 0, 1, true); }, 600},
    {"grid at UTM scale", [] { return lattice(25, 25, 5e5, 5e6, 0.01, true); }, 625},
    {"grid in degrees", [] { return lattice(25, 25, -122.4, 47.6, 1e-4, true); }, 625},
    {"every point on one circle", [] { return circle_points(0, 0, 1); }, 52},
    {"one circle at UTM scale", [] { return circle_points(5e5, 5e6, 1e-6); }, 52},
    {"circles about one centre",
     [] {
       std::vector<XY> p;
       for (int ring = 1; ring <= 4; ++ring)
         for (int k = 0; k < 16; ++k) {
           // Steps of 22.5 degrees: 4 rings of 16 points and the centre make 65. Sine and cosine
           // round, so the rings are circles only nearly.
           const double a = k * M_PI / 8;
           p.push_back({ring * std::cos(a), ring * std::sin(a)});
         }
       p.push_back({0, 0});
       return p;
     },
     65},
    {"collinear runs",
     [] {
       std::vector<XY> p;
       for (int i = 0; i < 40; ++i) p.push_back({i * 0.5, 0});
       for (int i = 0; i < 40; ++i) p.push_back({i * 0.5, i * 0.5});
       // Starts at 1 because the origin is already in both runs above: 40 + 40 + 39 points, less
       // one repeated origin, leave 118.
       for (int i = 1; i < 40; ++i) p.push_back({0, i * 0.25});
       return p;
     },
     118},
    {"collinear first, then one off the line",
     [] {
       std::vector<XY> p;
       // 17 and 50 have no common factor, so the remainders 0, 17, 34, 1, 18 and so on visit each
       // of 0 to 49 once, out of order along y = 2x. No triangle is possible before the last point
       // of the list.
       for (int i = 0; i < 50; ++i) p.push_back({(i * 17) % 50 * 1.0, (i * 17) % 50 * 2.0});
       p.push_back({10, -3});
       return p;
     },
     51},
    {"duplicates",
     [] {
       std::vector<XY> p = lattice(12, 12, 3, 4, 0.5, true);
       const std::vector<XY> again = lattice(12, 12, 3, 4, 0.5, true);
       p.insert(p.end(), again.begin(), again.end());
       // Mixes the copies, so equal points come at varying distances: 288 points, 144 of them
       // distinct.
       std::shuffle(p.begin(), p.end(), std::mt19937_64(3));
       return p;
     },
     144},
};

class TinDegenerate : public testing::TestWithParam<size_t> {};

TEST_P(TinDegenerate, InvariantsHold) {
  const std::string missing = peers_missing();
  ASSERT_EQ(missing, "");
  const DegenerateCase& k = kDegenerate[GetParam()];
  SCOPED_TRACE(k.name);
  const std::vector<XY> pts = k.points();
  TempDir dir;
  const Built b = build(dir, pts, 9);
  // Not fatal, so the peer's check below still runs on a faulty TIN; only a missing export ends
  // the test.
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.nodes.size(), k.distinct);
  ASSERT_FALSE(b.export_path.empty());
  const Output c = run(kTincgal + " check " + b.export_path);
  EXPECT_EQ(c.status, 0) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Sets, TinDegenerate, testing::Range<size_t>(0, std::size(kDegenerate)),
                         [](const testing::TestParamInfo<size_t>& i) {
                           // Test names may hold only letters, digits and underscores, so spaces
                           // and commas are replaced.
                           std::string n = kDegenerate[i.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
