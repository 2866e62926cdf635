// Point location: cursors walked over the Delaunay triangulation of 10,000 random points made
// by qdelaunay, with and without a battery, checked by brute force; the tie rules on nodes and
// sides, points beyond the hull, masked triangles, bounces, the walk limit, stale cursors and
// relocation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "support.h"
#include "tinio/cursor.h"
#include "tinio/edges.h"
#include "tinio/records.h"

namespace {

using namespace tintest;

// The triangulation of the oracle, written into a TIN in memory.
struct Oracle {
  std::vector<tinfix::Node> nodes;
  std::vector<std::array<int32_t, 3>> triangles;  // clockwise, node numbers from 1
  std::string error;
};

// 10,000 points in a box twice as wide as high, triangulated by "qdelaunay Qt i".
const Oracle& oracle() {
  static Oracle o = [] {
    Oracle r;
    std::mt19937_64 rng(20240607);
    std::uniform_real_distribution<double> ux(0, 2000), uy(0, 1000);
    char in[] = "/tmp/tinio_qh_in.XXXXXX";
    const int fd = ::mkstemp(in);
    std::string text = "2\n10000\n";
    for (int i = 0; i < 10000; ++i) {
      char line[80];
      std::snprintf(line, sizeof line, "%.17g %.17g\n", ux(rng), uy(rng));
      text += line;
      double x = 0, y = 0;
      std::sscanf(line, "%lf %lf", &x, &y);
      r.nodes.push_back({x, y, static_cast<float>(i % 100)});
    }
    tinfix::spit(in, text);
    ::close(fd);
    FILE* p = ::popen((std::string("qdelaunay Qt i < ") + in + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = p ? ::pclose(p) : -1;
    ::unlink(in);
    if (rc != 0) {
      r.error = "qdelaunay (Debian package qhull-bin) did not run: " + out.substr(0, 200);
      return r;
    }
    std::istringstream s(out);
    size_t count = 0;
    s >> count;
    for (size_t i = 0; i < count; ++i) {
      std::array<int32_t, 3> t{};
      s >> t[0] >> t[1] >> t[2];
      for (auto& k : t) ++k;
      r.triangles.push_back(tinfix::clockwise(r.nodes, t));
    }
    if (r.triangles.size() < 19000) r.error = "qdelaunay gave " + std::to_string(r.triangles.size()) + " triangles";
    return r;
  }();
  return o;
}

// The triangles that hold a point (on their boundary included), found among all triangles
// through a grid of buckets over their boxes.
class BruteForce {
 public:
  explicit BruteForce(const Oracle& o) : o_(o), cells_(kCols * kRows) {
    for (size_t t = 0; t < o.triangles.size(); ++t) {
      double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
      for (int32_t k : o.triangles[t]) {
        const auto& p = o.nodes[static_cast<size_t>(k - 1)];
        lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
      }
      for (int c = col(lo[0]); c <= col(hi[0]); ++c)
        for (int r = row(lo[1]); r <= row(hi[1]); ++r) cells_[static_cast<size_t>(r * kCols + c)].push_back(t + 1);
    }
  }
  std::set<int32_t> holders(double x, double y) const {
    std::set<int32_t> h;
    if (x < 0 || x > 2000 || y < 0 || y > 1000) return h;
    for (size_t t : cells_[static_cast<size_t>(row(y) * kCols + col(x))])
      if (holds(static_cast<int32_t>(t), x, y)) h.insert(static_cast<int32_t>(t));
    return h;
  }
  // Whether the triangle holds the point: no signed area against a side below a tolerance.
  bool holds(int32_t t, double x, double y) const {
    const auto& v = o_.triangles[static_cast<size_t>(t - 1)];
    for (int s = 0; s < 3; ++s) {
      const auto& a = o_.nodes[static_cast<size_t>(v[static_cast<size_t>(s)] - 1)];
      const auto& b = o_.nodes[static_cast<size_t>(v[static_cast<size_t>((s + 1) % 3)] - 1)];
      // Clockwise: the inside lies to the right of each side a -> b.
      const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
      if (cross > 1e-7 * std::hypot(b.x - a.x, b.y - a.y)) return false;
    }
    return true;
  }

 private:
  static constexpr int kCols = 100, kRows = 50;
  static int col(double x) { return std::clamp(static_cast<int>(x / 20), 0, kCols - 1); }
  static int row(double y) { return std::clamp(static_cast<int>(y / 20), 0, kRows - 1); }
  const Oracle& o_;
  std::vector<std::vector<size_t>> cells_;
};

class TinLocate : public ::testing::Test {
 protected:
  void SetUp() override {
    const Oracle& o = oracle();
    ASSERT_TRUE(o.error.empty()) << o.error;
    tinfix::Desc d;
    d.nodes = o.nodes;
    d.triangles = o.triangles;
    d.keep_order = true;
    tin = new_tin(tmp / "random");
    ASSERT_NE(tin, nullptr);
    tinfix::write(tin, d);
  }
  void TearDown() override {
    if (tin) TIN_CloseTin(tin);
  }
  // The two nodes of side s of a cursor's triangle.
  static std::set<int32_t> side_nodes(const TinCursor* c, int32_t s) {
    return {c->nodes[s - 1], c->nodes[(s + 1) % 3]};
  }
  TempDir tmp;
  TinContext* tin = nullptr;
};

TEST_F(TinLocate, RandomPointsAgainstBruteForceWithAndWithoutBattery) {
  const Oracle& o = oracle();
  const BruteForce brute(o);
  for (const bool battery : {false, true}) {
    SCOPED_TRACE(battery ? "battery of 9" : "cursor A");
    if (battery) {
      tin->battery_size = 9;
      ASSERT_EQ(TIN_CreateBattery(tin), 0);
      ASSERT_EQ(TIN_SeedBattery(tin), 0);
      EXPECT_EQ(tin->battery->rows, 2);
      EXPECT_EQ(tin->battery->columns, 4);
      EXPECT_EQ(tin->locate, &TIN_LocateByBattery);
    }
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> ux(-200, 2200), uy(-100, 1100);
    int inside = 0, outside = 0, wrong = 0;
    for (int i = 0; i < 100000; ++i) {
      const double p[2] = {ux(rng), uy(rng)};
      const TinCursor* c = TIN_Locate(tin, p);
      const std::set<int32_t> h = brute.holders(p[0], p[1]);
      bool ok;
      if (!h.empty()) {
        ++inside;
        ok = !c->outside && c->exit_side == 0 && h.count(c->triangle) == 1;
      } else {
        ++outside;
        // Outside across a hull side of the triangle facing the point, beyond that side.
        const int32_t s = c->exit_side;
        const double opposite = s == 1 ? c->coord[kTinW2] : s == 2 ? c->coord[kTinW3] : c->coord[kTinW1];
        ok = c->outside && s >= 1 && s <= 3 && TIN_Neighbor(tin, c->triangle, s).triangle == 0 && opposite < 0;
      }
      if (!ok && ++wrong <= 5)
        ADD_FAILURE() << "point " << p[0] << " " << p[1] << ": triangle " << c->triangle << " outside "
                      << int(c->outside) << " exit " << c->exit_side << ", brute force " << h.size() << " holders";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 65000);
    EXPECT_GT(outside, 25000);
  }
}

TEST_F(TinLocate, TieRulesOnNodesAndSides) {
  const Oracle& o = oracle();
  // On a node: that position, exact weights, the point moved onto the node.
  for (int32_t k = 1; k <= 10000; k += 37) {
    const auto& n = o.nodes[static_cast<size_t>(k - 1)];
    const double p[2] = {n.x, n.y};
    const TinCursor* c = TIN_Locate(tin, p);
    ASSERT_GE(c->position, 1) << k;
    EXPECT_EQ(c->nodes[c->position - 1], k);
    EXPECT_EQ(c->side, 0);
    EXPECT_EQ(c->point[0], n.x);
    EXPECT_EQ(c->point[1], n.y);
    const int slot[4] = {0, kTinW1, kTinW2, kTinW3};
    EXPECT_EQ(c->weight[slot[c->position]], 1.0);
    EXPECT_FALSE(c->outside);
  }
  // At the middle of a side: on that side (a hull side may be reached from outside).
  int checked = 0;
  for (int32_t t = 1; t <= static_cast<int32_t>(o.triangles.size()); t += 13) {
    for (int32_t s = 1; s <= 3; ++s) {
      const auto& v = o.triangles[static_cast<size_t>(t - 1)];
      const int32_t a = v[static_cast<size_t>(s - 1)], b = v[static_cast<size_t>((s + 1) % 3)];
      const auto &pa = o.nodes[static_cast<size_t>(a - 1)], &pb = o.nodes[static_cast<size_t>(b - 1)];
      const double p[2] = {(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
      const bool hull = TIN_Neighbor(tin, t, s).triangle == 0;
      const TinCursor* c = TIN_Locate(tin, p);
      ASSERT_GE(c->side, 1) << t << " " << s;
      EXPECT_EQ(side_nodes(c, c->side), (std::set<int32_t>{a, b})) << t << " " << s;
      EXPECT_EQ(c->position, 0);
      if (!hull) EXPECT_FALSE(c->outside);
      else EXPECT_TRUE(!c->outside || c->exit_side == c->side);
      ++checked;
    }
  }
  EXPECT_GT(checked, 4000);
}

TEST_F(TinLocate, BatteryCellsOfATwoToOneBox) {
  tin->battery_size = 9;
  ASSERT_EQ(TIN_CreateBattery(tin), 0);
  const TinBattery* b = tin->battery;
  ASSERT_EQ(b->rows, 2);
  ASSERT_EQ(b->columns, 4);
  ASSERT_EQ(b->cursors.size(), 16u);
  struct Case {
    const char* name;
    double x, y;
    int32_t index;
  };
  const double x0 = b->x0, y0 = b->y0, w = b->width, h = b->height;
  const Case cases[] = {
      {"first cell", x0, y0, 0},
      {"second row", x0 + 1, y0 + h * 0.75, 1},
      {"right edge: the last column", x0 + w, y0 + h / 4, 0 + 3 * 2},
      {"top right corner", x0 + w, y0 + h, 1 + 3 * 2},
      {"left-below", x0 - 1, y0 - 1, 8},
      {"left", x0 - 1, y0 + 1, 9},
      {"left-above", x0 - 1, y0 + h + 1, 10},
      {"below", x0 + 1, y0 - 1, 11},
      {"above", x0 + 1, y0 + h + 1, 12},
      {"right-below", x0 + w + 1, y0 - 1, 13},
      {"right", x0 + w + 1, y0 + 1, 14},
      {"right-above", x0 + w + 1, y0 + h + 1, 15},
  };
  for (const Case& c : cases) {
    const double p[2] = {c.x, c.y};
    EXPECT_EQ(TIN_BatteryCell(b, p), c.index) << c.name;
  }
  // The box reaches 5.5 % beyond the low sides and 4.5 % beyond the high ones.
  const double width = tin->box[2] - tin->box[0], height = tin->box[3] - tin->box[1];
  EXPECT_DOUBLE_EQ(x0, tin->box[0] - 0.055 * width);
  EXPECT_DOUBLE_EQ(x0 + w, tin->box[2] + 0.045 * width);
  EXPECT_DOUBLE_EQ(y0 + h, tin->box[3] + 0.045 * height);
  // A box without area: no battery for a TIN with triangles.
  TinContext flat;
  flat.triangles = 1;
  std::string held = messages_of([&] { EXPECT_EQ(TIN_CreateBattery(&flat), -2); });
  EXPECT_NE(held.find("Invalid Tin-Box"), std::string::npos);
  flat.triangles = 0;
  EXPECT_EQ(TIN_CreateBattery(&flat), 0);
  EXPECT_EQ(flat.battery, nullptr);
}

// The square of the file-set tests, in memory, for the cases of single points.
class TinSquareWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    tin = new_tin(tmp / "sq");
    ASSERT_NE(tin, nullptr);
    tinfix::write(tin, tinfix::square());
  }
  void TearDown() override { TIN_CloseTin(tin); }
  const TinCursor* at(double x, double y) {
    const double p[2] = {x, y};
    return TIN_Locate(tin, p);
  }
  TempDir tmp;
  TinContext* tin = nullptr;
};

TEST_F(TinSquareWalk, EdgeCasesOfSinglePoints) {
  struct Case {
    const char* name;
    double start[2];  // where the cursor stands first
    double x, y;
    int32_t triangle, position, side, exit_side, outside;
  };
  const Case cases[] = {
      {"on node 4", {2, 8}, 10, 0, 2, 3, 0, 0, 0},
      {"inside", {2, 8}, 7, 3, 2, 0, 0, 0, 0},
      {"on the shared side", {7, 3}, 5, 5, 2, 0, 2, 0, 0},
      {"just outside the shared side: found in the neighbour", {7, 3}, 5, 5 + 5e-8, 1, 0, 1, 0, 0},
      {"just outside a hull side", {7, 3}, 5, -5e-8, 2, 0, 1, 1, 1},
      {"on a hull side", {2, 8}, 0, 5, 1, 0, 2, 0, 0},
      {"beyond the hull", {2, 8}, 5, -20, 2, 0, 0, 1, 1},
      {"beyond the hull at the right", {2, 8}, 30, 5, 2, 0, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at(c.start[0], c.start[1]);
    const TinCursor* k = at(c.x, c.y);
    EXPECT_EQ(k->triangle, c.triangle);
    EXPECT_EQ(k->position, c.position);
    EXPECT_EQ(k->side, c.side);
    EXPECT_EQ(k->exit_side, c.exit_side);
    EXPECT_EQ(k->outside, c.outside);
  }
  // On a node: weights (1, 0, 0) in its slot and the point equal to the node.
  const TinCursor* k = at(10 - 1e-12, 0);
  EXPECT_EQ(k->position, 3);
  EXPECT_EQ(k->point[0], 10.0);
  EXPECT_EQ(k->weight[kTinW3], 1.0);
  EXPECT_EQ(k->weight[kTinW1], 0.0);
  // Heights of the triangle found.
  k = at(7, 3);
  EXPECT_EQ(k->z[0], 100.0f);
  EXPECT_EQ(k->z[2], 105.5f);
}

TEST_F(TinSquareWalk, MaskedTrianglesAreOutsideTheSurface) {
  TIN_SetMask(tin, 2, 1);
  const TinCursor* k = at(7, 3);
  EXPECT_EQ(k->triangle, 2);
  EXPECT_EQ(k->outside, 1);
  EXPECT_EQ(k->exit_side, 0);
  // On the side shared with an unmasked triangle the point is on the surface.
  k = at(5, 5);
  EXPECT_EQ(k->outside, 0);
  // A node of a masked triangle that an unmasked one shares is on the surface; node 4 is not.
  k = at(10, 0);
  EXPECT_EQ(k->position, 3);
  EXPECT_EQ(k->outside, 1);
  k = at(0, 0);
  EXPECT_EQ(k->outside, 0);
  const double p[2] = {10, 0};
  TinCursor* c = TIN_Locate(tin, p);
  EXPECT_EQ(TIN_VertexVisible(c, 3), 0);
  EXPECT_EQ(TIN_VertexVisible(c, 1), 1);
}

TEST_F(TinSquareWalk, StaleCursorsReloadAndRelocate) {
  // Cursor A stands in triangle 2; then the diagonal is swapped to 2-4.
  EXPECT_EQ(at(7, 3)->triangle, 2);
  TIN_WalkCursorB(tin, (const double[]){0, 0}, (const double[]){8, 1});
  EXPECT_EQ(tin->cursor_b->triangle, 2);
  tinfix::Desc swapped = tinfix::square();
  swapped.triangles = {{1, 2, 4}, {2, 3, 4}};
  swapped.marks.clear();
  tinfix::write(tin, swapped);
  const double box[4] = {0, 0, 10, 10};
  TIN_InvalidateCursors(tin, box, 1, 2);
  EXPECT_EQ(tin->cursor_a->stale, 1);
  // Cursor B walked again at once, from the new triangle 2 to its point, now in triangle 1.
  EXPECT_EQ(tin->cursor_b->triangle, 1);
  const TinCursor* k = at(8, 1);
  EXPECT_EQ(k->triangle, 1);
  EXPECT_EQ(k->loaded, 1);
  EXPECT_EQ(k->nodes[2], 4);
  // Without the invalidation the cursor would keep the old vertices.
  tinfix::write(tin, tinfix::square());
  EXPECT_EQ(at(8, 1)->triangle, 1);  // stale data: the point seems to lie in the old triangle 1
  TIN_InvalidateAllCursors(tin);
  EXPECT_EQ(at(8, 1)->triangle, 2);

  // Relocation takes the found cursor's place, keeping its own point and box.
  TinCursor* mine = TIN_CreateCursor(tin);
  mine->anchor[0] = 2;
  mine->anchor[1] = 8;
  mine->point[0] = 99;
  ASSERT_EQ(TIN_RelocateCursor(mine), 0);
  EXPECT_EQ(mine->triangle, 1);
  EXPECT_EQ(mine->point[0], 99);
  EXPECT_EQ(mine->stale, 0);
  TIN_FreeCursor(mine);
  EXPECT_EQ(TIN_RelocateCursor(nullptr), -1);
}

// Records the triangles a walk steps through.
std::vector<int32_t> g_steps;
int32_t record_step(TinCursor* c, int32_t*, const double*, int32_t, int32_t) {
  g_steps.push_back(c->triangle);
  return 1;
}

TEST_F(TinSquareWalk, PointsOnASkewSideDoNotBounceForever) {
  // A skew diagonal from node 1 to node 3, where rounding puts a few points of the side
  // outside both triangles: their walks bounce between the two until the side is taken as hit.
  const double y0 = 0.7;
  char desc[400];
  std::snprintf(desc, sizeof desc,
                "node 0.1 %.17g 1\nnode 0.2 %.17g 1\nnode 9.9 %.17g 1\nnode 9.6 %.17g 1\ntri 1 2 3\ntri 1 3 4\n",
                y0 + 0.3, y0 + 9.7, y0 + 10.3, y0 + 0.1);
  tinfix::write(tin, tinfix::parse(desc));
  TIN_SetWalkRoutines(tin, nullptr, &record_step, nullptr);
  int forced = 0;
  for (int i = 1; i < 200000; ++i) {
    const double t = i / 200000.0;
    const double p[2] = {0.1 + t * 9.8, y0 + 0.3 + t * 10.0};
    const double from[2] = {i % 2 ? 2.0 : 8.0, i % 2 ? 8.0 : 2.0};
    TIN_WalkCursorB(tin, from, from);
    g_steps.clear();
    const TinCursor* c = TIN_WalkCursorB(tin, from, p);
    // Three steps across and back, the fourth ends on the side.
    ASSERT_LE(g_steps.size(), 4u) << i;
    ASSERT_EQ(c->outside, 0) << i;
    if (g_steps.size() == 4) {
      ++forced;
      EXPECT_TRUE(c->position != 0 || c->side == (c->triangle == 1 ? 1 : 2)) << i;
    }
  }
  EXPECT_GT(forced, 0);
}

TEST_F(TinSquareWalk, AWalkRoundARingOfTrianglesIsStopped) {
  // A strip whose ends are linked to each other: a walk to the right never arrives.
  tinfix::write(tin, tinfix::parse("node 0 0 1\nnode 0 10 1\nnode 10 10 1\nnode 10 0 1\nnode 20 10 1\nnode 20 0 1\n"
                                   "tri 1 2 3\ntri 1 3 4\ntri 4 3 5\ntri 4 5 6\n"));
  int32_t e1[3], e4[3];
  TIN_GetTriEdges(tin, 1, e1);
  TIN_GetTriEdges(tin, 4, e4);
  e1[1] = TIN_MakeEdgeCode(4, 3);  // left side of triangle 1
  e4[2] = TIN_MakeEdgeCode(1, 2);  // right side of triangle 4
  TIN_PutTriEdges(tin, 1, e1);
  TIN_PutTriEdges(tin, 4, e4);
  const TinCursor* c = nullptr;
  int32_t st = 0;
  const std::string held = messages_of([&] {
    const double p[2] = {30, 5};
    TinCursor* a = tin->cursor_a;
    st = TIN_MoveCursor(a, p);
    c = a;
  });
  EXPECT_EQ(st, -1);
  EXPECT_EQ(c->outside, 1);
  EXPECT_NE(held.find("was stopped after 12 steps"), std::string::npos) << held;
  // A TIN without triangles: nothing to walk.
  TinContext* empty = new_tin(tmp / "empty");
  const double p[2] = {1, 1};
  EXPECT_EQ(TIN_MoveCursor(empty->cursor_a, p), -1);
  EXPECT_EQ(empty->cursor_a->outside, 1);
  TIN_CloseTin(empty);
}

}  // namespace
