// The builder's tables and steps one by one: arc weights, point lists and splices, the
// turned-round active entries, event order, the angle order around a point, node values,
// label points as events, overlay rules, and the limits that end the command.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/nodpol.h"
#include "build/segtab.h"
#include "build/sweep.h"
#include "cross/anc.h"
#include "mobase/scr.h"
#include "recorder.h"

namespace {

// The tables as the KORVEL worker sets them up, with the recording stand-ins as hooks.
void fresh(std::vector<rec::Segment> input = {}) {
  rec::sort_input(input);
  rec::install(std::move(input));
  CNTINI(0, 0);
  HEPINI(1, kHeapArea);
  NODINI(" ", " ", "t", 1);
  ARCRIN(0, 0, kArcBase, kArcArea, kArcCapacity);
}

std::vector<std::pair<double, double>> points_of(int32_t arc) {
  std::vector<std::pair<double, double>> v;
  int32_t p = ARCFLD(arc, kArcFirst, "TEST");
  while (p) {
    double xy[2];
    int32_t next = 0;
    PNTGET(p, xy, next);
    v.emplace_back(xy[0], xy[1]);
    p = next;
  }
  return v;
}

std::vector<int32_t> ancestors_of(int32_t arc) {
  // Reading releases the list; give the arc a copy back.
  int32_t head = ARCFLD(arc, kArcAncestors, "TEST");
  std::vector<int32_t> v(kAncestorMax);
  int32_t n = 0;
  ANCGET(head, kAncestorMax, v.data(), n);
  v.resize(static_cast<size_t>(n));
  int32_t again = 0;
  ANCPTR(again);
  for (int32_t x : v) ANCADD(again, x);
  ARCFLD(arc, kArcAncestors, "TEST") = again;
  return v;
}

using Pts = std::vector<std::pair<double, double>>;

TEST(BuildArcTable, WeightTable) {
  struct {
    int32_t points, from, to, in_use, weight;
  } cases[] = {
      {3, 5, 6, 0, 3},           // both ends at nodes
      {3, -1, 6, 0, 5},          // one open end
      {3, -1, -2, 0, 7},         // two open ends
      {3, 0, 6, 0, 5},           // an end not yet set counts as open
      {3, -1, 6, 30400, 5},      // r = 0.95: not above it
      {3, -1, 6, 31000, 50},     // r = 0.96875: x (trunc(9.375) + 1)
      {3, -1, 6, 32000, 130},    // r = 1: x 26
  };
  for (auto& c : cases) {
    fresh();
    for (int32_t i = 0; i < c.in_use; ++i) {
      int32_t p = 0;
      const double xy[2] = {1.0 * i, 0};
      PNTPUT(p, xy, 0);
    }
    int32_t arc = 0, w = 0;
    ARCNEW(arc, 1, c.from, c.to);
    ARCFLD(arc, kArcPoints, "TEST") = c.points;
    ARCWGT(arc, w);
    EXPECT_EQ(w, c.weight) << "in use " << c.in_use;
    ARCWGT(-arc, w);
    EXPECT_EQ(w, c.weight) << "negative id";
  }
}

TEST(BuildArcTable, ExtendingAnArc) {
  fresh();
  int32_t arc = 0;
  ARCNEW(arc, 9, -4, 0);
  const double a[2] = {1, 1}, b[2] = {2, 0};
  // Growing at the from end: points go in front.
  ARCPNT(arc, a, -5, 3);
  ARCPNT(arc, b, -6, 4);
  EXPECT_EQ(points_of(arc), (Pts{{2, 0}, {1, 1}}));
  // The point equal to the current end changes the end field and the ancestors only.
  ARCPNT(arc, b, 7, 8);
  EXPECT_EQ(ARCFLD(arc, kArcFrom, "T"), 7);
  EXPECT_EQ(ARCFLD(arc, kArcPoints, "T"), 2);
  EXPECT_EQ(ancestors_of(arc), (std::vector<int32_t>{-3, -4, -8}));
  // Growing at the to end while it is not set: no point, the vertex comes from the other end.
  ARCPNT(-arc, a, -9, 5);
  EXPECT_EQ(ARCFLD(arc, kArcTo, "T"), -9);
  EXPECT_EQ(ARCFLD(arc, kArcPoints, "T"), 2);
  // Once set, the to end appends (the equal last point is not stored twice).
  const double c[2] = {0, -1};
  ARCPNT(-arc, a, -10, 6);
  ARCPNT(-arc, c, -11, 6);
  EXPECT_EQ(points_of(arc), (Pts{{2, 0}, {1, 1}, {0, -1}}));
  double last[2];
  int32_t next = -1;
  PNTGET(ARCFLD(arc, kArcLast, "T"), last, next);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[1], -1);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(ancestors_of(arc), (std::vector<int32_t>{-3, -4, -8, 5, 6}));
  ARCCHK(arc, 0);
}

TEST(BuildArcTable, SplicesByTheSignsOfTheIds) {
  const double p22[2] = {2, 2}, p11[2] = {1, 1}, p02[2] = {0, 2};
  const int32_t pair[2] = {3, 4};
  // a1 grows at its from end, a2 at its to end, or the other way round.
  auto from_arc = [&](int32_t to, const double* q1, const double* q2, int32_t anc) {
    int32_t a = 0;
    ARCNEW(a, 1, 0, to);
    ARCPNT(a, q1, 1, anc);
    if (q2) ARCPNT(a, q2, 1, anc + 1);
    return a;
  };
  auto to_arc = [&](int32_t from, const double* q1, const double* q2, int32_t anc) {
    int32_t a = 0;
    ARCNEW(a, 1, from, -9);
    ARCPNT(-a, q1, 1, anc);
    if (q2) ARCPNT(-a, q2, 1, anc + 1);
    return a;
  };
  struct Case {
    const char* what;
    int32_t s1, s2;  // signs of the ids handed to ARCJON
    int32_t seq;
    Pts points;
    int32_t from, to, left, right;
    std::vector<int32_t> ancestry;
  };
  const Case cases[] = {
      {"+ -: a2's points then a1's", 1, -1, 7, {{0, 2}, {1, 1}, {2, 2}}, 6, 5, 3, 4, {-10, -11, 20, 7}},
      {"+ +: a1 reversed then a2 (a1's old last first, a2's old last last)", 1, 1, -7,
       {{2, 2}, {1, 1}, {0, 2}}, 5, 6, 4, 3, {10, 11, -20, 7}},
      {"- -: a1 then a2 reversed", -1, -1, -7, {{2, 2}, {1, 1}, {0, 2}}, 5, 6, 4, 3, {10, 11, -20, 7}},
      {"- +: a1 then a2", -1, 1, -7, {{2, 2}, {1, 1}, {0, 2}}, 5, 6, 4, 3, {10, 11, -20, 7}},
  };
  for (const Case& c : cases) {
    fresh();
    int32_t a1 = c.s1 > 0 ? from_arc(5, p22, p11, 10) : to_arc(5, p22, p11, 10);
    int32_t a2 = c.s2 > 0 ? from_arc(6, p02, nullptr, 20) : to_arc(6, p02, nullptr, 20);
    ARCJON(c.s1 * a1, c.s2 * a2, pair, 0, c.seq);
    ASSERT_EQ(rec::recorder.arcs.size(), 1u) << c.what;
    const rec::Arc& w = rec::recorder.arcs[0];
    EXPECT_EQ(w.points, c.points) << c.what;
    EXPECT_EQ(w.from, c.from) << c.what;
    EXPECT_EQ(w.to, c.to) << c.what;
    EXPECT_EQ(w.left, c.left) << c.what;
    EXPECT_EQ(w.right, c.right) << c.what;
    EXPECT_EQ(w.ancestry, c.ancestry) << c.what;
    // Records, points and ancestors all went back.
    EXPECT_EQ(bldws.at(kArcBase + 3), 0) << c.what;
    EXPECT_EQ(pntblk.inuse, 0) << c.what;
  }
}

TEST(BuildArcTable, SpliceWithOpenEndsRetellsTheSegments) {
  fresh();
  int32_t a1 = 0, a2 = 0;
  ARCNEW(a1, 1, 1, -4);   // from end joined here, to end carried by entry 4
  ARCNEW(a2, 1, -3, -9);  // from end carried by entry 3, to end joined here
  const double p[2] = {1, 1};
  ARCPNT(-a2, p, 1, 2);
  const int32_t pair[2] = {0, 0};
  ARCJON(a1, -a2, pair, 0, 1);
  EXPECT_TRUE(rec::recorder.arcs.empty());
  EXPECT_EQ(segblk.e[3].arc, a1);
  EXPECT_EQ(segblk.e[4].arc, -a1);
  EXPECT_EQ(ARCFLD(a1, kArcFrom, "T"), -3);
  EXPECT_EQ(ARCFLD(a1, kArcTo, "T"), -4);
  EXPECT_EQ(bldws.at(kArcBase + 3), 1);
}

TEST(BuildPointTable, ReverseLinksTheTail) {
  fresh();
  int32_t p1 = 0, p2 = 0, p3 = 0, t = 0;
  const double a[2] = {1, 0}, b[2] = {2, 0}, c[2] = {3, 0}, d[2] = {9, 9};
  PNTPUT(t, d, 0);
  PNTPUT(p3, c, 0);
  PNTPUT(p2, b, p3);
  PNTPUT(p1, a, p2);
  int32_t head = 0;
  PNTREV(p1, head, t);
  std::vector<double> xs;
  for (int32_t p = head; p;) {
    double xy[2];
    PNTGET(p, xy, p);
    xs.push_back(xy[0]);
  }
  EXPECT_EQ(xs, (std::vector<double>{3, 2, 1, 9}));
  PNTREV(0, head, t);
  EXPECT_EQ(head, t);
  EXPECT_EQ(PNTSTA(1), 4);
  EXPECT_EQ(PNTSTA(2), 32000);
  EXPECT_EQ(PNTSTA(3), 0);
  // The free list starts at 1, 7, 13, ... after PNTINI.
  PNTINI();
  PNTPUT(p1, a, 0);
  PNTPUT(p2, a, 0);
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(p2, 7);
}

TEST(BuildActiveTable, ReadsBackTurnedRound) {
  SEGINI();
  const double near_pt[2] = {1, 5}, key[2] = {2, 3}, len[2] = {10, 20};
  const int32_t pair[2] = {1, 2}, in1[2] = {3, 4}, in2[2] = {5, 6};
  int32_t e = 0;
  SEGNXT(e);
  int32_t expected = e;
  SEGPUT(e, near_pt, key, 77, 8, pair, in1, in2, len, 9, 10);
  EXPECT_EQ(e, expected);
  double n[2], f[2], l[2];
  int32_t arc, flag, p[2], i1[2], i2[2], side, seq;
  SEGGET(e, n, f, arc, flag, p, i1, i2, l, side, seq);
  EXPECT_EQ(n[0], 2); EXPECT_EQ(n[1], 3);
  EXPECT_EQ(f[0], 1); EXPECT_EQ(f[1], 5);
  EXPECT_EQ(arc, 77);
  EXPECT_EQ(flag, 8);
  EXPECT_EQ(p[0], 2); EXPECT_EQ(p[1], 1);
  EXPECT_EQ(i1[0], 4); EXPECT_EQ(i1[1], 3);
  EXPECT_EQ(i2[0], 6); EXPECT_EQ(i2[1], 5);
  EXPECT_EQ(l[0], 20); EXPECT_EQ(l[1], 10);
  EXPECT_EQ(side, -9);
  EXPECT_EQ(seq, -10);
  int32_t v = 0;
  SEGPTR(4, e, v);
  EXPECT_EQ(v, 77);
  v = -5;
  SEGPTR(3, e, v);
  SEGPTR(4, e, v);
  EXPECT_EQ(v, -5);
  SEGDLT(e);
  SEGFRE(v);
  EXPECT_EQ(v, e);
}

TEST(BuildEventHeap, SweepOrderOfFarEnds) {
  fresh();
  const double tops[3][2] = {{0, 9}, {3, 9}, {1, 9}};
  const double ends[3][2] = {{0, 5}, {3, 5}, {1, 7}};
  const int32_t zero[2] = {0, 0};
  const double len[2] = {0, 0};
  for (int i = 0; i < 3; ++i) HEPPUT(tops[i], ends[i], 0, 0, zero, zero, zero, len, 0, i);
  std::vector<std::pair<double, double>> seen;
  for (;;) {
    double x, y, n[2], f[2], l[2];
    int32_t empty, arc, flag, p[2], i1[2], i2[2], side, seq;
    HEPPEK(x, y, empty);
    if (empty) break;
    HEPGET(n, f, arc, flag, p, i1, i2, l, side, seq);
    EXPECT_EQ(n[0], x);
    EXPECT_EQ(n[1], y);
    seen.emplace_back(x, y);
  }
  EXPECT_EQ(seen, (Pts{{1, 7}, {0, 5}, {3, 5}}));
  EXPECT_EQ(segblk.inuse, 0);
}

TEST(BuildSweep, AngleOrderAroundAPoint) {
  // Slots leave the point; heap slots (source 2) arrive. West is 0 (2 pi for an arriving
  // segment), south pi/2, east pi, north 3 pi/2; equal angles keep their gathering order.
  struct {
    int32_t source;
    double far[2];
  } slots[] = {{1, {1, 0}}, {1, {0, -1}}, {2, {-1, 0}}, {2, {0, 1}}, {1, {-1, -1}}, {1, {-2, -2}}, {2, {1, 1}}};
  const int32_t n = 7;
  nodblk.n = n;
  for (int32_t i = 1; i <= n; ++i) {
    nodblk.slot[i] = NodeSlot{};
    nodblk.slot[i].source = slots[i - 1].source;
    nodblk.slot[i].far[0] = slots[i - 1].far[0];
    nodblk.slot[i].far[1] = slots[i - 1].far[1];
  }
  NODSRT(1);
  std::vector<int32_t> order(nodblk.order + 1, nodblk.order + n + 1);
  // SW (5, 6 in gathering order), S (2), E (1), NE (7), N (4), W arriving (3).
  EXPECT_EQ(order, (std::vector<int32_t>{5, 6, 2, 1, 7, 4, 3}));
  EXPECT_DOUBLE_EQ(nodblk.slot[1].angle, kPi);
  EXPECT_DOUBLE_EQ(nodblk.slot[3].angle, 2 * kPi);
  // Two slots from both sources: the input one first, whatever the angles.
  nodblk.n = 2;
  nodblk.slot[1].source = 1;
  nodblk.slot[1].far[0] = 1, nodblk.slot[1].far[1] = 0;
  nodblk.slot[2].source = 2;
  nodblk.slot[2].far[0] = -1, nodblk.slot[2].far[1] = 0;
  NODSRT(3);
  EXPECT_EQ(nodblk.order[1], 1);
  EXPECT_EQ(nodblk.order[2], 2);
}

TEST(BuildSweep, NodeValueFromFlags) {
  // Among flagged input segments the smallest decoded id gives the node value; ties go to
  // the smallest absolute sequence number.
  struct {
    std::vector<rec::Segment> segs;
    int32_t node_value;
  } cases[] = {
      {{{{0, 1}, {1, 0}, 5, 3, 11}, {{0, 1}, {-1, 0}, 4, 4, 12}, {{0, 1}, {0, 0}, 9, 5, 0}}, 12},
      {{{{0, 1}, {1, 0}, 4, -3, 11}, {{0, 1}, {-1, 0}, 4, 2, 12}, {{0, 1}, {0, 0}, 1, 5, 0}}, 12},
      {{{{0, 1}, {1, 0}, covid_encode(0, 1), 1, 11}, {{0, 1}, {-1, 0}, 3, 2, 12}}, 11},
  };
  for (auto& c : cases) {
    fresh(c.segs);
    double x, y;
    int32_t knext = 0, status = 0;
    SWPNXT(x, y, knext);
    NODGET(x, y, knext);
    NODSRT(knext);
    NODARC(knext, 0, 500, 0, 0, status);
    int32_t v = 0;
    NODVAL(1, v);
    EXPECT_EQ(v, c.node_value);
  }
}

TEST(BuildSweep, NodeNumbersAndStatistics) {
  fresh();
  int32_t a = 0, b = 0, v = 0;
  NODNID(5, 1, 2, a);
  NODNID(7, 2, 3, b);  // kind 2 stores the value negated
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  NODVAL(2, v);
  EXPECT_EQ(v, -7);
  int32_t again = 0;
  NODNID(-1, 1, 4, again);  // an existing node: its count becomes max(count, 1) + n
  EXPECT_EQ(again, 1);
  EXPECT_EQ(nodblk.counter, 3);
  NODSVL(1, 42);
  NODVAL(1, v);
  EXPECT_EQ(v, 42);
  nodblk.stats[0][2] = 3;  // one segment, source 3
  nodblk.stats[4][0] = 2;  // five or more, source 1
  float stats[20];
  NODEND(stats);
  EXPECT_EQ(stats[2 * 5 + 0], 3);
  EXPECT_EQ(stats[0 * 5 + 4], 2);
  EXPECT_EQ(nodblk.channel, 0);
}

TEST(BuildCoverId, EncodeAndDecode) {
  struct {
    int32_t id, cover, word;
  } cases[] = {{5, 1, 5}, {5, 2, -5}, {0, 1, 1 << 30}, {-3, 1, (1 << 30) + 3}, {-3, 2, -((1 << 30) + 3)}};
  for (auto& c : cases) {
    EXPECT_EQ(covid_encode(c.id, c.cover), c.word);
    EXPECT_EQ(covid_decode(c.word), c.id);
    EXPECT_EQ(covid_cover(c.word), c.cover);
  }
}

TEST(BuildLabels, InterleavedWithSegmentsInSweepOrder) {
  int32_t unit = 0, status = 0;
  SCRGET(unit, status);
  ASSERT_EQ(status, 0);
  const double lab[][2] = {{0, 2}, {5, 1}, {-1, 1}, {0, 0}, {0, 1}};
  // Written in sweep order, as the label sort leaves them.
  const int32_t order[] = {0, 2, 4, 1, 3};
  for (int32_t k : order) {
    int32_t w[kLabelWords];
    std::memcpy(w, &lab[k][0], sizeof(double));
    std::memcpy(w + 2, &lab[k][1], sizeof(double));
    w[4] = 100 + k;
    BWRITE(unit, kLabelWords, w, status);
  }
  BREWND(unit);
  fresh({{{0, 1}, {0, -1}, 1, 0}});
  CNTINI(1, unit);
  std::vector<std::string> events;
  for (;;) {
    double x, y;
    int32_t knext = 0;
    SWPNXT(x, y, knext);
    if (knext == 0) break;
    events.push_back(std::to_string(knext) + "@" + rec::num(x) + "," + rec::num(y));
    if (knext == kSweepLabel) {
      int32_t id = 0;
      double lx, ly;
      CNTGET(id, lx, ly);
      EXPECT_EQ(lx, x);
      EXPECT_EQ(ly, y);
      continue;
    }
    NODGET(x, y, knext);
    NODSRT(knext);
    NODARC(knext, 0, 500, 0, 0, status);
  }
  // Labels at y = 1 come from the smallest x; at exactly the segment's start (0, 1) the
  // segment comes first and the label there waits for the next call.
  EXPECT_EQ(events,
            (std::vector<std::string>{"4@0,2", "4@-1,1", "1@0,1", "4@0,1", "4@5,1", "4@0,0", "2@0,-1"}));
  SCRGIV(unit);
}

TEST(BuildOverlay, KeepRules) {
  struct {
    int32_t mode, s, l1, r1, l2, r2, keep;
  } cases[] = {
      {1, 1, 1, 1, 1, 1, 1},   {4, 2, 1, 1, 1, 1, 1},   {2, 2, 1, 1, 5, 6, 0}, {2, 1, 5, 6, 1, 1, 0},
      {2, 2, 5, 6, 1, 1, 0},   {2, 1, 5, 6, 7, 8, 1},   {3, 1, 5, 6, 7, 7, 0}, {3, 1, 5, 6, 1, 1, 1},
      {5, 1, 5, 6, 1, 1, 0},   {5, 2, 5, 6, 1, 1, 0},   {5, 2, 1, 1, 5, 6, 1}, {6, 2, 1, 1, 5, 6, 0},
      {7, 1, 5, 6, 7, 8, 0},   {7, 1, 5, 6, 1, 8, 1},   {8, 2, 1, 1, 7, 8, 0}, {8, 1, 5, 6, 1, 8, 1},
      {9, 2, 4, 4, 1, 8, 0},   {9, 2, 1, 1, 1, 8, 1},   {10, 1, 100, 120, 1, 1, 0}, {10, 1, 99, 120, 1, 1, 1},
  };
  for (auto& c : cases)
    EXPECT_EQ(ovrkep(c.mode, c.s, c.l1, c.r1, c.l2, c.r2), c.keep) << "mode " << c.mode;
  EXPECT_EQ(ovrcmb(1, 1), 1);
  EXPECT_EQ(ovrcmb(150, 1), 150);
  EXPECT_EQ(ovrcmb(20, 30), 1);
}

TEST(BuildOverlay, DroppedSegmentsLeaveTheBuild) {
  // Filter mode: a segment whose keep flag is 0 goes on the heap without an arc and is
  // dropped at its far end; the rest builds as usual.
  fresh({{{0, 1}, {0, 0}, 1, 3}, {{2, 1}, {2, 0}, 1, 4}});
  for (;;) {
    double x, y;
    int32_t knext = 0, status = 0;
    SWPNXT(x, y, knext);
    if (knext == 0) break;
    NODGET(x, y, knext);
    NODSRT(knext);
    for (int32_t i = 1; i <= nodblk.n; ++i)
      if (nodblk.slot[i].source == 1 && nodblk.slot[i].near[0] == 2) nodblk.slot[i].keep = 0;
    NODARC(knext, 1, 500, 0, 0, status);
  }
  ASSERT_EQ(rec::recorder.arcs.size(), 1u);
  EXPECT_EQ(rec::recorder.arcs[0].points, (Pts{{0, 1}, {0, 0}}));
  EXPECT_EQ(segblk.inuse, 0);
}

TEST(BuildOverlay, PolygonsHandedRoundANode) {
  // A segment of coverage 2 west of the point carries polygon 8 on its east side; the two
  // coverage-1 segments leaving the point learn their coverage-2 polygons from it.
  rec::Segment west{{-1, 2}, {-1, -2}, covid_encode(1, 2), 0};
  west.pair2[0] = 7, west.pair2[1] = 8;  // left, right in the input orientation
  rec::Segment s1{{0, 1}, {1, 0}, covid_encode(2, 1), 1};
  s1.pair1[0] = 3, s1.pair1[1] = 4;
  s1.pair2[0] = s1.pair2[1] = -1;
  rec::Segment s2{{0, 1}, {-0.5, 0}, covid_encode(3, 1), 2};
  s2.pair1[0] = 5, s2.pair1[1] = 3;
  s2.pair2[0] = s2.pair2[1] = -1;
  fresh({west, s1, s2});
  double x, y;
  int32_t knext = 0, status = 0;
  SWPNXT(x, y, knext);
  NODGET(x, y, knext);
  NODSRT(knext);
  NODARC(knext, 0, 500, 0, 0, status);  // the west segment becomes active
  SWPNXT(x, y, knext);
  ASSERT_EQ(y, 1);
  NODGET(x, y, knext);
  NODSRT(knext);
  NODPOL(5);
  ASSERT_EQ(nodblk.n, 2);
  for (int32_t i = 1; i <= nodblk.n; ++i) {
    EXPECT_EQ(nodblk.slot[i].in2[0], 7) << i;
    EXPECT_EQ(nodblk.slot[i].in2[1], 7) << i;
    EXPECT_EQ(nodblk.slot[i].keep, 1) << i;  // mode 5 drops coverage-1 segments only outside coverage 2
  }
  EXPECT_EQ(nodblk.slot[1].in1[0], 3);  // known polygons stay
  EXPECT_EQ(nodblk.slot[1].in1[1], 4);
  NODPOL(7);  // mode 7 drops coverage-1 segments inside coverage 2
  for (int32_t i = 1; i <= nodblk.n; ++i) EXPECT_EQ(nodblk.slot[i].keep, 0) << i;
  // The entry west of the point is the west segment's.
  int32_t e = 0;
  HEPNBR(x, y, e);
  ASSERT_NE(e, 0);
  EXPECT_EQ(segblk.e[e].in2[1], 7);  // stored second word first
}

// Limits and consistency checks end the command; each case runs in a child process whose
// output goes to standard error for the death test to read.
void child() {
  dup2(2, 1);
  rec::install_exit();
  fresh();
}

void active_full() {
  child();
  const double a[2] = {0, 1}, b[2] = {0, 0}, len[2] = {1, 1};
  const int32_t z[2] = {0, 0};
  for (int32_t i = 0; i <= kActiveCapacity; ++i) {
    int32_t e = 0;
    SEGPUT(e, a, b, 0, 0, z, z, z, len, 0, i);
  }
}

void points_full() {
  child();
  const double a[2] = {0, 1};
  for (int32_t i = 0; i <= kPointCapacity; ++i) {
    int32_t p = 0;
    PNTPUT(p, a, 0);
  }
}

void heap_empty() {
  child();
  double n[2], f[2], l[2];
  int32_t arc, flag, p[2], i1[2], i2[2], side, seq;
  HEPGET(n, f, arc, flag, p, i1, i2, l, side, seq);
}

void bad_knext() {
  child();
  NODGET(0, 0, 4);
}

void no_slots() {
  child();
  nodblk.n = 0;
  NODSRT(1);
}

void bad_kind() {
  child();
  NODINI(" ", " ", "t", 6);
}

void bad_arc_free() {
  child();
  ARCDLT(kArcBase, kArcBase + 5);
}

void bad_point() {
  child();
  double xy[2];
  int32_t next;
  PNTGET(2, xy, next);
}

void labels_past_end() {
  child();
  CNTINI(0, 0);
  int32_t id;
  double x, y;
  CNTGET(id, x, y);
}

void broken_arc() {
  child();
  int32_t arc = 0;
  ARCNEW(arc, 1, 5, 6);
  ARCFLD(arc, kArcPoints, "T") = 2;
  ARCCHK(arc, 1);
}

TEST(BuildDeath, LimitsAndChecks) {
  using ::testing::ExitedWithCode;
  EXPECT_EXIT(active_full(), ExitedWithCode(1),
              "Software limit encountered\\.\n Too many arcs in a scan line \\(SEGPUT\\)\ncompletion: ERROR");
  EXPECT_EXIT(points_full(), ExitedWithCode(1),
              "Software limit encountered\\.\n Too many points in a scan line \\(PNTPUT\\)\ncompletion: ERROR");
  EXPECT_EXIT(heap_empty(), ExitedWithCode(1), "HEAP FOUND EMPTY \\(HEPGET\\)\ncompletion: FATAL");
  EXPECT_EXIT(bad_knext(), ExitedWithCode(1), "BAD KNEXT \\(NODGET\\)\ncompletion: FATAL");
  EXPECT_EXIT(no_slots(), ExitedWithCode(1), "NEGATIVE LNODE \\(NODSRT\\)");
  EXPECT_EXIT(bad_kind(), ExitedWithCode(1), "6 is an illegal value for KIND\\.\ncompletion: FATAL");
  EXPECT_EXIT(bad_arc_free(), ExitedWithCode(1), "BAD JPTR \\(ARCDLT\\)");
  EXPECT_EXIT(bad_point(), ExitedWithCode(1), "BAD JPTR \\(PNTGET\\)");
  EXPECT_EXIT(labels_past_end(), ExitedWithCode(1), "READING PAST EOF \\(PNTGET\\)");
  EXPECT_EXIT(broken_arc(), ExitedWithCode(1), "NPNTS NOT SAME AS POINT LIST \\(ARCCHK\\)");
}

}  // namespace
