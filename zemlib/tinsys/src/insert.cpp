// Insertion of mass points and stored nodes: on a node, inside a triangle, on an edge, beyond
// the hull, and the first triangle of a TIN.
#include <algorithm>
#include <cmath>
#include <vector>

#include "internal.h"
#include "tinio/cursor.h"
#include "tinio/exact.h"
#include "tinsys/edgetest.h"
#include "tinsys/insert.h"

using namespace tinsys_impl;

namespace {

constexpr const char* kAddPoint = "TIN_AddPoint";

inline int32_t idx(int32_t i) { return (i % 3 + 3) % 3; }

struct Tri {
  int32_t n[3] = {0, 0, 0};
  int32_t e[3] = {0, 0, 0};
  void read(TinContext* tin, int32_t t) {
    TIN_GetTriNodes(tin, t, n);
    TIN_GetTriEdges(tin, t, e);
  }
};

void put(TinContext* tin, int32_t t, const Tri& r) {
  TIN_PutTriNodes(tin, t, r.n);
  TIN_PutTriEdges(tin, t, r.e);
}

void put_edges(TinContext* tin, int32_t t, const int32_t* e) { TIN_PutTriEdges(tin, t, e); }

// The entry of triangle t that names (from, side): made to name `to` with its kind kept.
void repoint_back(TinContext* tin, TinEdgeCode stored, int32_t to_triangle, int32_t to_side) {
  if (TIN_IsHullCode(stored)) return;
  const TinEdgeRef r = TIN_DecodeEdge(stored);
  if (r.triangle < 1) return;
  int32_t e[3];
  TIN_GetTriEdges(tin, r.triangle, e);
  TinEdgeCode& back = e[r.side - 1];
  back = TIN_MarkedCode(TIN_MakeEdgeCode(to_triangle, to_side), TIN_EdgeKind(back));
  put_edges(tin, r.triangle, e);
}

// The mark kind a hull value hands on to the links that replace it: 4 for 0xC000000x, 3 for
// 0x8000000x, 1 (no mark) for 0.
int32_t hull_kind(TinEdgeCode v) {
  if (v == kTinHullBoundary || v == kTinHullMarked4) return kTinEdgeMark4;
  if (v == kTinHullMarked3 || v == kTinHullMarked3b) return kTinEdgeMark3;
  return kTinEdgeOrdinary;
}

void grow_box(TinContext* tin, double x, double y) {
  if (tin->box[0] > x) tin->box[0] = x;
  if (x > tin->box[2]) tin->box[2] = x;
  if (tin->box[1] > y) tin->box[1] = y;
  if (tin->box[3] < y) tin->box[3] = y;
}

// A new node: the node count grows, x, y and the height are written. The z range follows the
// stored heights: the first node's sets it, a node without height leaves it.
int32_t new_node(TinContext* tin, double x, double y, float z) {
  const bool first = tin->nodes < 1;
  const int32_t p = ++tin->nodes;
  double xy[2] = {x, y};
  TIN_PutXY(tin, p, xy);
  TIN_PutZ(tin, p, &z);
  if (z != tin->nodata_z) {
    const float stored = tin->z_factor == 1.0f ? z : z / tin->z_factor;
    if (first) {
      tin->zmin = tin->zmax = stored;
    } else {
      if (tin->zmin > stored) tin->zmin = stored;
      if (tin->zmax < stored) tin->zmax = stored;
    }
  }
  return p;
}

// ---- Where a point falls ----------------------------------------------------------------------

enum class Kind { kNode, kInside, kEdge, kOutside };
struct Plan {
  Kind kind = Kind::kInside;
  int32_t triangle = 0;
  int32_t side = 0;  // the side split, or the hull side the point lies beyond
  int32_t node = 0;  // the node the point coincides with
};

// The signed doubled areas of the triangle with the node opposite side k replaced by P: all
// positive exactly when P lies strictly inside; o[k - 1] < 0 when P lies strictly beyond side k.
void side_tests(TinContext* tin, const Tri& t, const double* p, double* o) {
  double v[3][2];
  for (int k = 0; k < 3; ++k) node_xy(tin, t.n[k], v[k]);
  o[0] = TIN_DoubledArea(v[0], p, v[2]);  // side 1, opposite N2
  o[1] = TIN_DoubledArea(v[0], v[1], p);  // side 2, opposite N3
  o[2] = TIN_DoubledArea(p, v[1], v[2]);  // side 3, opposite N1
}

// The node shared by sides a and b (1 .. 3): sides 1, 2 meet at N1, 2, 3 at N2, 3, 1 at N3.
int32_t shared_node(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return a == 1 && b == 2 ? 1 : a == 2 ? 2 : 3;
}

// Where P lies, found by exact tests alone, walking from triangle t across a side P lies
// strictly beyond until none is left. Kind kNode with node 0 when the walk does not end.
Plan exact_plan(TinContext* tin, int32_t t, const double* p) {
  const int64_t most = std::max<int64_t>(3 * static_cast<int64_t>(tin->triangles), 8);
  int32_t came_from = 0;
  for (int64_t step = 0; step < most; ++step) {
    Tri r;
    r.read(tin, t);
    double o[3];
    side_tests(tin, r, p, o);
    int32_t leave = 0;
    for (int k = 0; k < 3 && !leave; ++k) {
      const int32_t s = idx(static_cast<int32_t>(step) + k) + 1;
      if (o[s - 1] < 0) {
        const TinEdgeRef n = TIN_Neighbor(tin, t, s);
        if (n.triangle != came_from || n.triangle == 0) leave = s;
      }
    }
    for (int s = 1; s <= 3 && !leave; ++s)
      if (o[s - 1] < 0) leave = s;
    if (leave) {
      const TinEdgeRef n = TIN_Neighbor(tin, t, leave);
      if (n.triangle <= 0) return Plan{Kind::kOutside, t, leave, 0};
      came_from = t;
      t = n.triangle;
      continue;
    }
    int32_t zero[3], zeros = 0;
    for (int s = 1; s <= 3; ++s)
      if (o[s - 1] == 0) zero[zeros++] = s;
    if (zeros >= 2) return Plan{Kind::kNode, t, 0, r.n[shared_node(zero[0], zero[1]) - 1]};
    if (zeros == 1) return Plan{Kind::kEdge, t, zero[0], 0};
    return Plan{Kind::kInside, t, 0, 0};
  }
  return Plan{Kind::kNode, t, 0, 0};
}

// Whether every triangle an edge split of side s of t at P makes has a positive area; sets
// `inside` when P lies strictly inside t.
bool edge_split_valid(TinContext* tin, const Tri& t, int32_t s, const double* p, bool& inside) {
  const int32_t i = s - 1;
  const int32_t A = t.n[i], B = t.n[idx(i + 1)], C = t.n[idx(i + 2)];
  double a[2], b[2], c[2];
  node_xy(tin, A, a);
  node_xy(tin, B, b);
  node_xy(tin, C, c);
  if (!(TIN_DoubledArea(a, b, p) > 0 && TIN_DoubledArea(p, b, c) > 0)) return false;
  double o[3];
  side_tests(tin, t, p, o);
  inside = o[i] > 0;
  const TinEdgeRef n = TIN_DecodeEdge(t.e[i]);
  if (TIN_IsHullCode(t.e[i]) || n.triangle < 1) return true;
  Tri m;
  m.read(tin, n.triangle);
  double d[2];
  node_xy(tin, m.n[n.side % 3], d);
  return TIN_DoubledArea(c, d, p) > 0 && TIN_DoubledArea(p, d, a) > 0;
}

// The plan of the cursor's results, checked by exact tests; where they do not hold (a point
// the rounded walk placed wrongly) the exact walk decides.
Plan plan_of(TinCursor* c, const double* p) {
  TinContext* tin = c->tin;
  const int32_t t = c->triangle;
  Tri r;
  r.read(tin, t);
  double o[3];
  side_tests(tin, r, p, o);
  if (c->exit_side != 0) {
    if (o[c->exit_side - 1] < 0) return Plan{Kind::kOutside, t, c->exit_side, 0};
  } else if (c->side != 0) {
    bool inside = false;
    if (edge_split_valid(tin, r, c->side, p, inside)) {
      const bool hull = TIN_IsHullCode(r.e[c->side - 1]);
      // A point strictly inside a hull triangle splits the triangle, not its hull side: the hull
      // stays convex.
      if (hull && inside) return Plan{Kind::kInside, t, 0, 0};
      return Plan{Kind::kEdge, t, c->side, 0};
    }
  } else if (o[0] > 0 && o[1] > 0 && o[2] > 0) {
    return Plan{Kind::kInside, t, 0, 0};
  }
  return exact_plan(tin, t, p);
}

// ---- The on-side confirmation -----------------------------------------------------------------

// A point the cursor places on side s is looked for in the triangle across it: on a hull side
// with the exit side set it counts as beyond the hull only when strictly beyond; on an inner side
// the walk goes on into the neighbour.
void confirm_side(TinCursor* c, const double* p) {
  TinContext* tin = c->tin;
  const int32_t s = c->side;
  if (c->exit_side != 0) {
    Tri r;
    r.read(tin, c->triangle);
    double o[3];
    side_tests(tin, r, p, o);
    if (!(o[c->exit_side - 1] < 0)) c->exit_side = 0;
    return;
  }
  const TinEdgeRef n = TIN_Neighbor(tin, c->triangle, s);
  if (n.triangle <= 0) return;
  // The point's weights carried across the side as a walk would carry them: node s' of the
  // neighbour takes the weight of the node before side s, the node before s' that of node s.
  auto before = [](int32_t k) { return k == 1 ? 3 : k - 1; };
  auto slot = [](int32_t k) { return k == 1 ? kTinW1 : k == 2 ? kTinW2 : kTinW3; };
  double w[3] = {0, 0, 0};
  w[slot(n.side)] = c->weight[slot(before(s))];
  w[slot(before(n.side))] = c->weight[slot(s)];
  for (int k = 0; k < 3; ++k) c->weight[k] = w[k];
  c->position = 0;
  c->entry_side = n.side;
  c->to_load = n.triangle;
  const TinWalkStep step = c->step;
  c->step = TIN_StopWalk;
  TIN_MoveCursor(c, p);
  c->step = step;
  if (c->to_load > 0) {
    // Not inside the neighbour: the walk goes on, and the point lies inside a triangle unless
    // the neighbour held it nearly (two coordinates above 0).
    int positive = 0;
    for (double v : c->coord) positive += v > 0.0 ? 1 : 0;
    TIN_MoveCursor(c, p);
    if (positive < 2) c->side = 0;
  }
}

// ---- The four insertions ----------------------------------------------------------------------

// Cursors after triangles a and b (and the nodes around them) changed.
void after_split(TinCursor* c, bool with_battery_rule, const int32_t* nodes, int count, int32_t a, int32_t b) {
  TinContext* tin = c->tin;
  c->stale = 1;
  if (with_battery_rule) {
    double box[4];
    box_of(tin, nodes, count, box);
    TIN_InvalidateCursors(tin, box, a, b);
    return;
  }
  for (TinCursor* k : {tin->cursor_a, tin->cursor_b})
    if (k && (k->triangle == a || k->triangle == b)) k->stale = 1;
}

void finish(TinCursor* c, int32_t P) {
  TIN_Retriangulate(c->tin);
  double xy[2];
  node_xy(c->tin, P, xy);
  TIN_MoveCursor(c, xy);
}

// Beyond hull side k of triangle T: a fan of triangles from P to every hull side it sees.
void add_outside(TinCursor* c, int32_t P, int32_t T, int32_t k, bool grow, double x, double y) {
  TinContext* tin = c->tin;
  if (grow) grow_box(tin, x, y);
  Tri t;
  t.read(tin, T);
  int32_t K = t.n[idx(k + 1)], J = t.n[k - 1];
  const TinEdgeCode first = t.e[k - 1];
  std::vector<int32_t> fan;
  // The mask state of the fan: the first unmarked hull side decides it, marked ones while it is
  // open (a last bit 1, or a masked triangle behind, settles it).
  bool settled = tin->build != 0;
  auto take = [&](TinEdgeCode v, int32_t behind, bool at_first) {
    const bool unmasked = TIN_IsVisible(tin, behind) != 0;
    if (v == kTinHullPlain) {
      if (at_first || !settled) {
        tin->build = unmasked ? 1 : 0;
        settled = true;
      }
    } else if (!settled) {
      tin->build = unmasked ? 1 : 0;
      if ((v & 1) != 0 || !unmasked) settled = true;
    }
  };

  const int32_t F1 = ++tin->triangles;
  const int32_t kind1 = hull_kind(first);
  Tri f;
  f.n[0] = K, f.n[1] = P, f.n[2] = J;
  f.e[0] = TIN_MarkedCode(TIN_MakeEdgeCode(T, k), kind1);
  put(tin, F1, f);
  t.e[k - 1] = TIN_MarkedCode(TIN_MakeEdgeCode(F1, 1), kind1);
  put_edges(tin, T, t.e);
  fan.push_back(F1);
  take(first, T, true);

  // One more fan triangle over hull side h of its triangle G, beside fan triangle F: (I, P, K)
  // turning backwards about K, (J, P, I) forwards about J, with I the far end of the hull side.
  // None (0) when that triangle would have no positive area: the fan ends there.
  auto fan_over = [&](TinEdgeRef h, int32_t F, bool forward) -> int32_t {
    if (h.triangle <= 0) return 0;
    Tri g;
    g.read(tin, h.triangle);
    const int32_t I = forward ? g.n[h.side - 1] : g.n[idx(h.side + 1)];
    if (!(forward ? area2_of(tin, J, P, I) > 0 : area2_of(tin, I, P, K) > 0)) return 0;
    const TinEdgeCode v = g.e[h.side - 1];
    const int32_t Fn = ++tin->triangles;
    Tri nf;
    nf.n[0] = forward ? J : I, nf.n[1] = P, nf.n[2] = forward ? I : K;
    nf.e[0] = TIN_MarkedCode(TIN_MakeEdgeCode(h.triangle, h.side), hull_kind(v));
    // The side shared with F: F's side 3 and the new side 2 forwards, F's 2 and the new 3 backwards.
    nf.e[forward ? 1 : 2] = TIN_MakeEdgeCode(F, forward ? 3 : 2);
    put(tin, Fn, nf);
    g.e[h.side - 1] = TIN_MarkedCode(TIN_MakeEdgeCode(Fn, 1), hull_kind(v));
    put_edges(tin, h.triangle, g.e);
    int32_t fe[3];
    TIN_GetTriEdges(tin, F, fe);
    fe[forward ? 2 : 1] = TIN_MakeEdgeCode(Fn, forward ? 2 : 3);
    put_edges(tin, F, fe);
    take(v, h.triangle, false);
    fan.push_back(Fn);
    (forward ? J : K) = I;
    return Fn;
  };
  // Around K, backwards along the hull, while the next triangle has area.
  for (int32_t F = F1;;) {
    TIN_QueueEdge(tin, TinEdgeRef{F, 1});
    F = fan_over(TIN_FanToHullPrev(tin, F, 2), F, false);
    if (!F) break;
  }
  // Around J, forwards.
  for (int32_t F = F1;;) {
    F = fan_over(TIN_FanToHullNext(tin, F, 3), F, true);
    if (!F) break;
    TIN_QueueEdge(tin, TinEdgeRef{F, 1});
  }
  if (!settled) tin->build = 0;
  if (tin->build) {
    ++tin->build_nodes;
    tin->build_triangles += static_cast<int32_t>(fan.size());
  } else {
    for (int32_t ft : fan) TIN_SetMask(tin, ft, 1);
  }
  std::sort(fan.begin(), fan.end());
  for (int32_t ft : fan) changed(tin, ft);
  c->stale = 1;
  finish(c, P);
}

// On side s of T (and of the neighbour N across it): T and N are each split in two.
void add_on_edge(TinCursor* c, int32_t P, int32_t T, int32_t s) {
  TinContext* tin = c->tin;
  Tri t;
  t.read(tin, T);
  const int32_t i = s - 1, iab = idx(i + 1), ibc = idx(i + 2);
  const int32_t A = t.n[i], B = t.n[iab], C = t.n[ibc];
  const TinEdgeCode old_ac = t.e[i], old_ab = t.e[iab];
  const TinEdgeRef across = TIN_IsHullCode(old_ac) ? TinEdgeRef{0, 0} : TIN_DecodeEdge(old_ac);
  const int32_t N = across.triangle;
  const bool t_masked = !TIN_IsVisible(tin, T);

  const int32_t H = ++tin->triangles;
  Tri h;
  h.n[0] = A, h.n[1] = B, h.n[2] = P;
  h.e[0] = old_ac;
  h.e[1] = old_ab;
  h.e[2] = TIN_MakeEdgeCode(T, iab + 1);
  const int32_t Jt = N ? ++tin->triangles : 0;
  t.n[i] = P;
  if (old_ac >= 1) t.e[i] = TIN_MakeEdgeCode(Jt, 1);
  else if (!TIN_IsHullCode(old_ac)) t.e[i] = TIN_MarkedCode(TIN_MakeEdgeCode(Jt, 1), TIN_EdgeKind(old_ac));
  t.e[iab] = TIN_MakeEdgeCode(H, 3);
  put(tin, T, t);
  put(tin, H, h);
  repoint_back(tin, old_ab, H, 2);
  if (!t_masked) {
    ++tin->build_triangles;
    ++tin->build_nodes;
  } else {
    TIN_SetMask(tin, H, 1);
  }

  int32_t D = 0, jda = 0;
  if (N) {
    Tri n;
    n.read(tin, N);
    const int32_t j = across.side - 1, jcd = idx(j + 1);
    jda = idx(j + 2);
    D = n.n[jcd];
    const TinEdgeCode old_nac = n.e[j], old_dc = n.e[jcd];
    Tri jr;
    jr.n[0] = C, jr.n[1] = D, jr.n[2] = P;
    jr.e[0] = old_nac;
    jr.e[1] = old_dc;
    jr.e[2] = TIN_MakeEdgeCode(N, jcd + 1);
    n.n[j] = P;
    n.e[j] = TIN_MarkedCode(TIN_MakeEdgeCode(H, 1), old_ac >= 1 ? kTinEdgeOrdinary : TIN_EdgeKind(old_ac));
    n.e[jcd] = TIN_MakeEdgeCode(Jt, 3);
    put(tin, N, n);
    put(tin, Jt, jr);
    repoint_back(tin, old_dc, Jt, 2);
    if (TIN_IsVisible(tin, N)) {
      ++tin->build_triangles;
      if (t_masked) ++tin->build_nodes;
    } else {
      TIN_SetMask(tin, Jt, 1);
    }
  }

  if (Jt) TIN_QueueEdge(tin, TinEdgeRef{Jt, 1});
  TIN_QueueEdge(tin, TinEdgeRef{H, 1});
  TIN_QueueEdge(tin, TinEdgeRef{T, ibc + 1});
  if (N) TIN_QueueEdge(tin, TinEdgeRef{N, jda + 1});
  TIN_QueueEdge(tin, TinEdgeRef{H, 2});
  TIN_QueueEdge(tin, TinEdgeRef{H, 3});
  if (Jt) {
    TIN_QueueEdge(tin, TinEdgeRef{Jt, 2});
    TIN_QueueEdge(tin, TinEdgeRef{Jt, 3});
  }
  changed(tin, T);
  changed(tin, H);
  if (N) {
    changed(tin, N);
    changed(tin, Jt);
  }
  const int32_t quad[4] = {A, B, C, D};
  after_split(c, tin->battery != nullptr, quad, 4, T, N);
  finish(c, P);
}

// Inside T = (N1, N2, N3): T becomes (N1, N2, P), with t1 = (N1, P, N3) and t2 = (P, N2, N3).
void add_inside(TinCursor* c, int32_t P, int32_t T) {
  TinContext* tin = c->tin;
  Tri t;
  t.read(tin, T);
  const int32_t t1 = tin->triangles + 1, t2 = tin->triangles + 2;
  tin->triangles += 2;
  TIN_QueueEdge(tin, TinEdgeRef{T, 2});
  const int32_t N1 = t.n[0], N2 = t.n[1], N3 = t.n[2];
  const TinEdgeCode e1 = t.e[0], e2 = t.e[1], e3 = t.e[2];
  Tri r, a, b;
  r.n[0] = N1, r.n[1] = N2, r.n[2] = P;
  a.n[0] = N1, a.n[1] = P, a.n[2] = N3;
  b.n[0] = P, b.n[1] = N2, b.n[2] = N3;
  r.e[0] = TIN_MakeEdgeCode(t1, 2), r.e[1] = e2, r.e[2] = TIN_MakeEdgeCode(t2, 2);
  a.e[0] = e1, a.e[1] = TIN_MakeEdgeCode(T, 1), a.e[2] = TIN_MakeEdgeCode(t2, 1);
  b.e[0] = TIN_MakeEdgeCode(t1, 3), b.e[1] = TIN_MakeEdgeCode(T, 3), b.e[2] = e3;
  put(tin, T, r);
  put(tin, t1, a);
  put(tin, t2, b);
  TIN_QueueEdge(tin, TinEdgeRef{t1, 1});
  if (!TIN_IsVisible(tin, T)) {
    TIN_SetMask(tin, t1, 1);
    TIN_SetMask(tin, t2, 1);
  } else {
    ++tin->build_nodes;
    tin->build_triangles += 2;
  }
  repoint_back(tin, e1, t1, 1);
  repoint_back(tin, e3, t2, 3);
  TIN_QueueEdge(tin, TinEdgeRef{t2, 3});
  changed(tin, T);
  changed(tin, t2);
  changed(tin, t1);
  // With a battery every cursor standing on T is reached: a cursor left on T would still see
  // the larger triangle it was.
  const int32_t nodes[3] = {N1, N2, N3};
  after_split(c, c == tin->cursor_b || tin->battery != nullptr, nodes, 3, T, T);
  finish(c, P);
}

// The insertion at a located cursor of P (a new node made from the point when `node` is 0).
int32_t insert_at(TinCursor* c, int32_t node, double x, double y, float z) {
  if (!c || c->lost || c->triangle < 1) return 0;
  TinContext* tin = c->tin;
  const double p[2] = {x, y};
  if (c->side != 0) confirm_side(c, p);
  if (c->position >= 1 && c->position <= 3) return c->nodes[c->position - 1];
  if (c->lost || c->triangle < 1) return 0;
  const Plan plan = plan_of(c, p);
  if (plan.kind == Kind::kNode) return plan.node;
  const int32_t P = node ? node : new_node(tin, x, y, z);
  switch (plan.kind) {
    case Kind::kOutside: add_outside(c, P, plan.triangle, plan.side, node == 0, x, y); break;
    case Kind::kEdge: add_on_edge(c, P, plan.triangle, plan.side); break;
    default: add_inside(c, P, plan.triangle); break;
  }
  return P;
}

// ---- The first triangle -----------------------------------------------------------------------

// With no triangle yet: the first three nodes not collinear make triangle 1 and every other
// node is then inserted. The result for `subject`: itself, or the node it coincides with.
int32_t start_triangulation(TinContext* tin, int32_t subject) {
  const int32_t n = tin->nodes;
  double a[2], b[2], q[2];
  node_xy(tin, 1, a);
  int32_t nb = 0, nc = 0;
  for (int32_t k = 2; k <= n && !nb; ++k) {
    node_xy(tin, k, b);
    if (b[0] != a[0] || b[1] != a[1]) nb = k;
  }
  for (int32_t k = nb + 1; nb && k <= n && !nc; ++k) {
    node_xy(tin, k, q);
    if (TIN_Orient2(a, b, q) != 0) nc = k;
  }
  if (!nc) return subject;  // all collinear so far: the nodes wait
  Tri t;
  t.n[0] = 1;
  if (TIN_DoubledArea(a, b, q) > 0) t.n[1] = nb, t.n[2] = nc;
  else t.n[1] = nc, t.n[2] = nb;
  tin->triangles = 1;
  put(tin, 1, t);
  ++tin->build_triangles;
  tin->build_nodes += 3;
  tin->box[0] = tin->box[2] = a[0];
  tin->box[1] = tin->box[3] = a[1];
  for (int32_t k = 2; k <= n; ++k) {
    node_xy(tin, k, q);
    grow_box(tin, q[0], q[1]);
  }
  TIN_InvalidateAllCursors(tin);
  changed(tin, 1);
  int32_t result = subject;
  for (int32_t k = 2; k <= n; ++k) {
    if (k == nb || k == nc) continue;
    const int32_t got = TIN_AddNode(tin, k);
    if (k == subject) result = got;
  }
  return result;
}

}  // namespace

int32_t TIN_AddPointAtCursor(TinCursor* cursor, const TinPoint& point) {
  return insert_at(cursor, 0, point.x, point.y, point.z);
}

int32_t TIN_AddNodeAtCursor(TinCursor* cursor, int32_t node, double x, double y) {
  if (node < 1) return 0;
  return insert_at(cursor, node, x, y, 0);
}

int32_t TIN_AddPoint(TinContext* tin, const TinPoint& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    mesdblC(point.x);
    mesdblC(point.y);
    say(kAddPoint, 2, "The point (%1%, %2%) has no finite coordinates: it is not inserted.");
    return 0;
  }
  if (tin->triangles < 1) {
    // A point on a waiting node is that node.
    for (int32_t k = 1; k <= tin->nodes; ++k) {
      double xy[2];
      node_xy(tin, k, xy);
      if (xy[0] == point.x && xy[1] == point.y) return k;
    }
    const int32_t p = new_node(tin, point.x, point.y, point.z);
    if (p == 1) {
      tin->box[0] = tin->box[2] = point.x;
      tin->box[1] = tin->box[3] = point.y;
    } else {
      grow_box(tin, point.x, point.y);
    }
    return start_triangulation(tin, p);
  }
  const double xy[2] = {point.x, point.y};
  TinCursor* c = TIN_Locate(tin, xy);
  if (!c || c->lost) return 0;
  return TIN_AddPointAtCursor(c, point);
}

int32_t TIN_AddNode(TinContext* tin, int32_t node) {
  if (node < 1 || node > tin->nodes) return 0;
  double xy[2];
  node_xy(tin, node, xy);
  if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) return 0;
  if (tin->triangles < 1) return start_triangulation(tin, node);
  TinCursor* c = TIN_Locate(tin, xy);
  if (!c || c->lost) return 0;
  return TIN_AddNodeAtCursor(c, node, xy[0], xy[1]);
}

int32_t TIN_StopWalk(TinCursor*, int32_t* status, const double*, int32_t, int32_t) {
  if (status) *status = 0;
  return 0;
}

int32_t TIN_SnapToVertex(TinCursor* c) {
  const double tol = c->tin->tolerance[1];
  for (int k = 1; k <= 3; ++k) {
    const double vx = c->v[2 * (k - 1)], vy = c->v[2 * (k - 1) + 1];
    if (std::fabs(c->point[0] - vx) < tol && std::fabs(c->point[1] - vy) < tol) {
      c->position = k;
      break;
    }
  }
  return c->position;
}
