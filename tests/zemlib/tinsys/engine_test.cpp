// The triangulation engine on small TINs: the exact signs of its tests, the edge test, the
// circle ratio, the cases of a point insertion at three scales, the first triangle, and the
// bounds that stop a swap pass or a hull turn that would not end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../tinio/support.h"
#include "tincheck.h"
#include "tinio/edges.h"
#include "tinio/exact.h"
#include "tinio/records.h"
#include "tinsys/edgetest.h"
#include "tinsys/insert.h"
#include "tinsys/swap.h"

namespace {

using namespace tintest;

// ---- Exact signs -------------------------------------------------------------------------------

int sign128(__int128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Points a few units of the last place away from the line through (12, 12) and (24, 24): the
// rounded determinant gets many of their signs wrong. Every coordinate is an integer multiple
// of 2^-53, so the exact sign comes from 128-bit integers.
TEST(TinExactSigns, OrientationNearALine) {
  const double u = std::ldexp(1.0, -53);
  const auto scaled = [](double v) { return static_cast<__int128>(std::ldexp(v, 53)); };
  int wrong_rounded = 0;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const double a[2] = {0.5 + i * u, 0.5 + j * u}, b[2] = {12, 12}, c[2] = {24, 24};
      const __int128 exact = (scaled(a[0]) - scaled(c[0])) * (scaled(b[1]) - scaled(c[1])) -
                             (scaled(a[1]) - scaled(c[1])) * (scaled(b[0]) - scaled(c[0]));
      const double rounded = (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
      if (sign(rounded) != sign128(exact)) ++wrong_rounded;
      ASSERT_EQ(sign(TIN_Orient2(a, b, c)), sign128(exact)) << i << " " << j;
      // The doubled area of the TIN's clockwise triangles is the same test, the other way round.
      ASSERT_EQ(sign(TIN_DoubledArea(a, c, b)), sign128(exact)) << i << " " << j;
    }
  EXPECT_GT(wrong_rounded, 0) << "the fixture no longer needs the exact evaluation";
}

// Four points on the circle of radius 5^12 about an offset centre: their lifted coordinates do
// not fit a double, so the rounded in-circle determinant is not 0; moved by one unit a point
// is strictly inside or outside.
TEST(TinExactSigns, InCircleOfLatticePointsOnALargeCircle) {
  const int64_t m = 48828125, r = 5 * m, o = 1 << 20;  // 5^11, 5^12
  const int64_t p[4][2] = {{o + r, o}, {o + 3 * m, o + 4 * m}, {o, o + r}, {o - 4 * m, o - 3 * m}};
  auto exact = [](const int64_t* a, const int64_t* b, const int64_t* c, const int64_t* d) {
    const __int128 adx = a[0] - d[0], ady = a[1] - d[1], bdx = b[0] - d[0], bdy = b[1] - d[1], cdx = c[0] - d[0],
                   cdy = c[1] - d[1];
    return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
           (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
  };
  struct Case {
    int64_t dx, dy;
    int expected;  // counterclockwise a, b, c: inside positive
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {1, 0, 1}, {0, -1, -1}};
  for (const Case& k : cases) {
    const int64_t d[2] = {p[3][0] + k.dx, p[3][1] + k.dy};
    ASSERT_EQ(sign128(exact(p[0], p[1], p[2], d)), k.expected);
    const double a[2] = {double(p[0][0]), double(p[0][1])}, b[2] = {double(p[1][0]), double(p[1][1])},
                 c[2] = {double(p[2][0]), double(p[2][1])}, dd[2] = {double(d[0]), double(d[1])};
    EXPECT_EQ(sign(TIN_InCircle(a, b, c, dd)), k.expected) << k.dx << " " << k.dy;
    EXPECT_EQ(sign(TIN_InCircle(a, c, b, dd)), -k.expected) << "clockwise " << k.dx << " " << k.dy;
  }
}

// ---- Small TINs ----------------------------------------------------------------------------------

struct Tin {
  TempDir dir;
  TinContext* tin = nullptr;
  explicit Tin(const std::string& desc = "") {
    tin = new_tin(dir / "t");
    if (tin && !desc.empty()) tinfix::write(tin, tinfix::parse(desc));
  }
  ~Tin() {
    if (tin) TIN_CloseTin(tin);
  }
  // The triangle holding the three nodes (any order), 0 when none does.
  int32_t triangle_of(int32_t a, int32_t b, int32_t c) const {
    for (int32_t t = 1; t <= tin->triangles; ++t) {
      int32_t n[3];
      TIN_GetTriNodes(tin, t, n);
      int hits = 0;
      for (int32_t k : n) hits += k == a || k == b || k == c;
      if (hits == 3) return t;
    }
    return 0;
  }
  // The side of triangle t whose opposite node is `apex`.
  int32_t side_facing(int32_t t, int32_t apex) const {
    int32_t n[3];
    TIN_GetTriNodes(tin, t, n);
    for (int32_t s = 1; s <= 3; ++s)
      if (n[s % 3] == apex) return s;
    return 0;
  }
  int32_t masked() const {
    int32_t m = 0;
    for (int32_t t = 1; t <= tin->triangles; ++t) m += TIN_IsVisible(tin, t) ? 0 : 1;
    return m;
  }
  // The hull entries equal to a value.
  int32_t hull_entries(TinEdgeCode v) const {
    int32_t count = 0;
    for (int32_t t = 1; t <= tin->triangles; ++t) {
      int32_t e[3];
      TIN_GetTriEdges(tin, t, e);
      for (int32_t c : e) count += c == v;
    }
    return count;
  }
};

// ---- The edge test -----------------------------------------------------------------------------

// C(0,0), A(2,0), B(1,-2) and D(1, y): D lies on the circle through C, A, B for y = 0.5.
TEST(TinEdgeTest, CircleMarksMaskAndLineMode) {
  struct Case {
    const char* what;
    double dy;
    bool mark;         // a kind-3 mark on C-A
    bool mask_d;       // the triangle of D is masked
    bool nodata_b;     // B has no height
    int32_t line_mode;
    int32_t keep;
  };
  const Case cases[] = {
      {"D on the circle", 0.5, false, false, false, 0, 1},
      {"D inside", 0.4, false, false, false, 0, 0},
      {"D outside", 0.6, false, false, false, 0, 1},
      {"D inside, line mode, no mark", 0.4, false, false, false, 1, 0},
      {"marked side, default mode", 0.4, true, false, false, 0, 0},
      {"marked side, line mode", 0.4, true, false, false, 1, 1},
      {"mask boundary, line mode", 0.4, false, true, false, 1, 1},
      {"mask boundary, unmasked vertex without height", 0.4, false, true, true, 1, 0},
  };
  for (const Case& k : cases) {
    char desc[512];
    std::snprintf(desc, sizeof desc, "node 0 0 1\nnode 2 0 1\nnode 1 -2 %s\nnode 1 %.17g 1\ntri 1 2 3\ntri 1 4 2\n%s",
                  k.nodata_b ? "nodata" : "1", k.dy, k.mark ? "mark 1 2 3\n" : "");
    Tin t(desc);
    ASSERT_NE(t.tin, nullptr);
    t.tin->line_mode = k.line_mode;
    if (k.mask_d) TIN_SetMask(t.tin, t.triangle_of(1, 2, 4), 1);
    const int32_t tri = t.triangle_of(1, 2, 3);
    TinEdgeCursor* e = TIN_QueueEdge(t.tin, TinEdgeRef{tri, t.side_facing(tri, 3)});
    ASSERT_EQ(TIN_PopEdge(t.tin), e);
    EXPECT_EQ(TIN_TestEdge(e), k.keep) << k.what;
    EXPECT_EQ(e->keep, k.keep) << k.what;
    EXPECT_EQ(e->node[3], 4) << k.what;
    TIN_FreeEdge(e);
  }
}

TEST(TinEdgeQueue, LastInFirstOutAndTheMissingCursor) {
  Tin t("node 0 0 1\nnode 2 0 1\nnode 1 -2 1\nnode 1 0.5 1\ntri 1 2 3\ntri 1 4 2\n");
  TinEdgeCursor* a = TIN_QueueEdge(t.tin, TinEdgeRef{1, 1});
  TinEdgeCursor* b = TIN_QueueEdge(t.tin, TinEdgeRef{1, 2});
  TinEdgeCursor* c = TIN_QueueEdge(t.tin, TinEdgeRef{2, 3});
  EXPECT_EQ(TIN_PopEdge(t.tin), c);
  EXPECT_EQ(TIN_PopEdgeFirst(t.tin), a);
  EXPECT_EQ(TIN_PopEdge(t.tin), b);
  EXPECT_EQ(TIN_PopEdge(t.tin), nullptr);
  for (TinEdgeCursor* e : {a, b, c}) TIN_FreeEdge(e);
  const std::string said = messages_of([] { EXPECT_EQ(TIN_LoadEdgeCursor(nullptr), -1); });
  EXPECT_NE(said.find("Invalid Edge cursor"), std::string::npos) << said;
}

// ---- The circle ratio ----------------------------------------------------------------------------

TEST(TinCircleRatio, SecondMeetingOfTheCircleAndTheLine) {
  struct Case {
    TinVec2 u, v, w;
    double s;
  };
  const Case cases[] = {
      {{2, 0}, {0, 2}, {1, 1}, 2.0},       // the circle about (1, 1) meets the diagonal at (2, 2)
      {{2, 0}, {0, 2}, {2, 2}, 1.0},
      {{1, 0}, {3, 0}, {0, 1}, 0.5},       // u and v collinear: no circle
      {{2, 0}, {0, 2}, {0, 0}, 0.5},       // w zero
      {{1e300, 0}, {0, 1e300}, {1e-300, 1e-300}, 0.5},  // not finite
  };
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(TIN_CircleRatio(k.u, k.v, k.w), k.s) << k.w.x << " " << k.w.y;
}

// ---- Insertion cases at three scales -------------------------------------------------------------

struct Scale {
  const char* name;
  double x0, y0, spacing;
};
const Scale kScales[] = {{"unit", 0, 0, 1}, {"utm", 5e5, 5e6, 0.01}, {"degrees", -122.4, 47.6, 1e-4}};

// The unit square (0,0) (0,1) (1,1) (1,0) at a scale: triangles (1,2,3) and (1,3,4) share the
// diagonal 1-3.
std::string square_at(const Scale& s) {
  std::string d;
  const double uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (const auto& p : uv) {
    char line[128];
    std::snprintf(line, sizeof line, "node %.17g %.17g 10\n", s.x0 + s.spacing * p[0], s.y0 + s.spacing * p[1]);
    d += line;
  }
  return d + "tri 1 2 3\ntri 1 3 4\n";
}

TEST(TinAddPoint, WhereThePointFallsAtEveryScale) {
  enum Setup { kPlain, kMarkedBottom, kMaskedBoth };
  struct Case {
    const char* what;
    double u, v;
    int ulps_right;          // the point moved this many units of the last place in x
    Setup setup;
    int32_t node;            // the result: 0 a new node
    int32_t triangles;
    int32_t masked;
  };
  const Case cases[] = {
      {"on a node", 1, 1, 0, kPlain, 3, 2, 0},
      {"just outside the shared side", 0.5, 0.5, 3, kPlain, 0, 4, 0},
      {"inside", 0.7, 0.2, 0, kPlain, 0, 4, 0},
      {"beyond the hull, a fan of two", 1.5, 1.5, 0, kPlain, 0, 4, 0},
      {"beyond the hull, collinear with the next hull side", 2, 0, 0, kPlain, 0, 3, 0},
      {"on a hull side", 0.5, 0, 0, kMarkedBottom, 0, 3, 0},
      {"inside a masked triangle", 0.25, 0.7, 0, kMaskedBoth, 0, 4, 4},
  };
  for (const Scale& sc : kScales)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(sc.name) + ": " + k.what);
      Tin t(square_at(sc));
      ASSERT_NE(t.tin, nullptr);
      int32_t bottom = 0, bottom_side = 0;
      if (k.setup == kMarkedBottom) {
        bottom = t.triangle_of(1, 3, 4);
        bottom_side = t.side_facing(bottom, 3);
        int32_t e[3];
        TIN_GetTriEdges(t.tin, bottom, e);
        e[bottom_side - 1] = kTinHullMarked3;
        TIN_PutTriEdges(t.tin, bottom, e);
      }
      // Both triangles masked: no mask boundary, whose edges would be split rather than swapped.
      if (k.setup == kMaskedBoth)
        for (int32_t tri : {1, 2}) TIN_SetMask(t.tin, tri, 1);
      const int32_t build_nodes = t.tin->build_nodes, build_triangles = t.tin->build_triangles;
      TinPoint p{sc.x0 + sc.spacing * k.u, sc.y0 + sc.spacing * k.v, 55};
      for (int i = 0; i < k.ulps_right; ++i) p.x = std::nextafter(p.x, 1e308);
      if (k.ulps_right) {
        double a[2], c[2];
        TIN_GetXY(t.tin, 1, a);
        TIN_GetXY(t.tin, 3, c);
        const double q[2] = {p.x, p.y};
        ASSERT_NE(TIN_Orient2(a, c, q), 0) << "the point lies on the side";
      }
      const int32_t got = TIN_AddPoint(t.tin, p);
      EXPECT_EQ(got, k.node ? k.node : 5);
      EXPECT_EQ(t.tin->nodes, k.node ? 4 : 5);
      EXPECT_EQ(t.tin->triangles, k.triangles);
      EXPECT_EQ(tincheck::faults(t.tin), "");
      EXPECT_EQ(t.masked(), k.masked);
      float z = 0;
      TIN_GetZ(t.tin, got, &z);
      EXPECT_EQ(z, k.node ? 10.0f : 55.0f) << "the height of the node";
      if (k.setup == kMarkedBottom) {
        EXPECT_EQ(t.hull_entries(kTinHullMarked3), 2) << "both halves keep the hull value";
      }
      if (k.setup == kMaskedBoth) {
        EXPECT_EQ(t.tin->build_nodes, build_nodes);
        EXPECT_EQ(t.tin->build_triangles, build_triangles);
      }
      // The cursor stands on the new node.
      if (!k.node) {
        const TinCursor* c = t.tin->cursor_a;
        ASSERT_NE(c, nullptr);
        ASSERT_GE(c->position, 1);
        EXPECT_EQ(c->nodes[c->position - 1], got);
      }
    }
}

// A marked edge split by a point on it stays marked, with the same kind on both halves and on
// both sides of each.
TEST(TinAddPoint, SplittingAMarkedEdgeKeepsItsKind) {
  for (int32_t kind : {3, 4}) {
    Tin t("node 0 0 1\nnode 0 10 1\nnode 10 10 1\nnode 10 0 1\ntri 1 2 3\ntri 1 3 4\nmark 1 3 " + std::to_string(kind) +
          "\n");
    EXPECT_EQ(TIN_AddPoint(t.tin, TinPoint{5, 5, 1}), 5);
    EXPECT_EQ(tincheck::faults(t.tin), "");
    int32_t marked = 0;
    for (int32_t tri = 1; tri <= t.tin->triangles; ++tri)
      for (int32_t s = 1; s <= 3; ++s) {
        int32_t k = 1;
        TIN_NeighborKind(t.tin, tri, s, &k);
        if (k != 1) {
          EXPECT_EQ(k, kind);
          ++marked;
        }
      }
    EXPECT_EQ(marked, 4) << "two halves, each seen from both sides";
  }
}

// A marked diagonal that fails the edge test after an insertion: outside line mode split points
// on it are inserted until every edge passes (the halves stay marked, their heights follow the
// line); in line mode the edge stays as it is.
TEST(TinAddPoint, MarkedEdgeThatFailsTheTest) {
  for (int32_t line_mode : {0, 1}) {
    SCOPED_TRACE(line_mode ? "line mode" : "default mode");
    Tin t("node 0 0 0\nnode 0 10 4\nnode 10 10 10\nnode 10 0 4\ntri 1 2 3\ntri 1 3 4\nmark 1 3 3\n");
    t.tin->line_mode = line_mode;
    ASSERT_EQ(TIN_AddPoint(t.tin, TinPoint{3, 5, 4}), 5);
    // The marked edges, each by its two nodes.
    int32_t marked = 0;
    for (int32_t tri = 1; tri <= t.tin->triangles; ++tri) {
      int32_t n[3];
      TIN_GetTriNodes(t.tin, tri, n);
      for (int32_t s = 1; s <= 3; ++s) {
        int32_t kind = 1;
        TIN_NeighborKind(t.tin, tri, s, &kind);
        if (kind == 1) continue;
        EXPECT_EQ(kind, 3);
        ++marked;
        for (int32_t node : {n[s - 1], n[(s + 1) % 3]}) {
          double xy[2];
          float z;
          TIN_GetXY(t.tin, node, xy);
          TIN_GetZ(t.tin, node, &z);
          EXPECT_DOUBLE_EQ(xy[0], xy[1]) << "a marked edge off the diagonal, at node " << node;
          EXPECT_NEAR(z, xy[0], 1e-4) << "the height of node " << node << " on the line";
        }
      }
    }
    // Each marked edge is seen from both of its triangles.
    const int32_t on_line = t.tin->nodes - 3;  // the nodes 1, 3 and those added on the diagonal
    EXPECT_EQ(marked, 2 * (on_line - 1));
    if (line_mode) {
      EXPECT_EQ(t.tin->nodes, 5);
    } else {
      EXPECT_GT(t.tin->nodes, 5);
      EXPECT_EQ(tincheck::faults(t.tin), "") << "every edge passes the test once the edge is split";
    }
  }
}

// ---- The first triangle --------------------------------------------------------------------------

TEST(TinAddPoint, PointsWaitForTheFirstTriangle) {
  Tin t;
  struct Step {
    double x, y;
    int32_t node, triangles;
  };
  const Step steps[] = {
      {0, 0, 1, 0}, {0, 0, 1, 0},  // the same point again is the waiting node
      {1, 1, 2, 0}, {3, 3, 3, 0}, {2, 2, 4, 0},  // collinear: they wait
      {1, 1, 2, 0},
      {0, 5, 5, 3},  // triangle 1 and the waiting nodes: 5 nodes, 4 on one hull line
      {3, 3, 3, 3},  // on an existing node
      {2, 0, 6, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.x) + " " + std::to_string(s.y));
    EXPECT_EQ(TIN_AddPoint(t.tin, TinPoint{s.x, s.y, 0}), s.node);
    EXPECT_EQ(t.tin->triangles, s.triangles);
    EXPECT_EQ(tincheck::faults(t.tin), "");
  }
  int32_t n[3];
  TIN_GetTriNodes(t.tin, 1, n);
  double a[2], b[2], c[2];
  TIN_GetXY(t.tin, n[0], a);
  TIN_GetXY(t.tin, n[1], b);
  TIN_GetXY(t.tin, n[2], c);
  EXPECT_GT(TIN_DoubledArea(a, b, c), 0) << "triangle 1 is clockwise";
  EXPECT_EQ(t.tin->box[0], 0);
  EXPECT_EQ(t.tin->box[3], 5);
}

TEST(TinAddPoint, PointsWithoutFiniteCoordinatesAreRefused) {
  Tin t(square_at(kScales[0]));
  const std::string said = messages_of([&] {
    EXPECT_EQ(TIN_AddPoint(t.tin, TinPoint{std::nan(""), 0.5, 0}), 0);
    EXPECT_EQ(TIN_AddPoint(t.tin, TinPoint{0.5, INFINITY, 0}), 0);
  });
  EXPECT_NE(said.find("no finite coordinates"), std::string::npos) << said;
  EXPECT_EQ(t.tin->nodes, 4);
  EXPECT_EQ(t.tin->triangles, 2);
}

// ---- Bounds --------------------------------------------------------------------------------------

// An edge test that never settles: every inner side is to be swapped, and the diagonal that
// the swap made is queued at the next call, to be swapped back.
TinEdgeRef pending_diagonal{};
int32_t always_swap(void* edge) {
  auto* e = static_cast<TinEdgeCursor*>(edge);
  if (pending_diagonal.triangle) TIN_QueueEdge(e->tin, pending_diagonal);
  pending_diagonal = TinEdgeRef{};
  if (e->needs_loading) TIN_LoadEdgeCursor(e);
  if (!e->neighbor || !TIN_EdgeIsConvex(e)) return 1;
  // The swap leaves the diagonal B-D on the triangle's side after the one tested.
  pending_diagonal = TinEdgeRef{e->triangle, TIN_NextSide(e->side)};
  return 0;
}

// Such a test would keep the pass going for ever: the pass stops with a warning and the
// records stay a valid triangulation.
TEST(TinSwapPass, StopsWhenTheTestNeverSettles) {
  Tin t(square_at(kScales[0]));
  t.tin->edge_test = always_swap;
  std::string said = messages_of([&] { EXPECT_EQ(TIN_AddPoint(t.tin, TinPoint{0.6, 0.3, 0}), 5); });
  EXPECT_NE(said.find("The swap pass was stopped after"), std::string::npos) << said;
  t.tin->edge_test = nullptr;
  const std::string f = tincheck::faults(t.tin);
  // The topology is intact; only the empty-circle property may be lost.
  EXPECT_EQ(f.find("not clockwise"), std::string::npos) << f;
  EXPECT_EQ(f.find("name it back"), std::string::npos) << f;
  EXPECT_EQ(t.tin->edge_test, nullptr);
  EXPECT_EQ(t.tin->lists[kTinListEdges].first, nullptr) << "the edge-test list is empty after the pass";
}

// A turn to the hull around an interior node never reaches it: it stops after 3 x triangles
// steps with a message instead of turning for ever.
TEST(TinFanToHull, StopsAroundAnInteriorNode) {
  Tin t(square_at(kScales[0]));
  ASSERT_EQ(TIN_AddPoint(t.tin, TinPoint{0.5, 0.4, 0}), 5);
  // A side ending at a node: side s of (N1, N2, N3) runs from node s - 1 to node s.
  auto side_ending_at = [&](int32_t node) {
    for (int32_t k = 1; k <= t.tin->triangles; ++k) {
      int32_t n[3];
      TIN_GetTriNodes(t.tin, k, n);
      for (int32_t s = 1; s <= 3; ++s)
        if (n[s - 1] == node) return TinEdgeRef{k, s};
    }
    return TinEdgeRef{};
  };
  const TinEdgeRef inner = side_ending_at(5);
  ASSERT_NE(inner.triangle, 0);
  TinEdgeRef r{};
  std::string said = messages_of([&] { r = TIN_FanToHullNext(t.tin, inner.triangle, inner.side); });
  EXPECT_EQ(r, (TinEdgeRef{0, -1}));
  EXPECT_NE(said.find("no hull side was reached"), std::string::npos) << said;
  // The next side of the same triangle starts at node 5.
  said = messages_of([&] { r = TIN_FanToHullPrev(t.tin, inner.triangle, TIN_NextSide(inner.side)); });
  EXPECT_EQ(r, (TinEdgeRef{0, -1}));
  EXPECT_NE(said.find("no hull side was reached"), std::string::npos) << said;
  // Around a hull node the turn ends on a hull side through it.
  const TinEdgeRef outer = side_ending_at(1);
  const TinEdgeRef h = TIN_FanToHullNext(t.tin, outer.triangle, outer.side);
  ASSERT_GE(h.triangle, 1);
  int32_t n[3], e[3];
  TIN_GetTriNodes(t.tin, h.triangle, n);
  TIN_GetTriEdges(t.tin, h.triangle, e);
  EXPECT_TRUE(TIN_IsHullCode(e[h.side - 1]));
  EXPECT_TRUE(n[h.side - 1] == 1 || n[(h.side + 1) % 3] == 1);
}

}  // namespace
