// The swap of an edge that failed the edge test, the marks moved off a sliver, the split points
// of fixed edges, and the vector routines.
#include <algorithm>
#include <cmath>
#include <new>

#include "internal.h"
#include "tinio/cursor.h"
#include "tinio/exact.h"
#include "tinsys/insert.h"
#include "tinsys/swap.h"

using namespace tinsys_impl;

namespace {

// Below this doubled area a triangle beside a fixed edge counts as a sliver.
constexpr double kSliver = 0.0001;

// The edge records of a triangle held while a swap is worked out, written once at the end.
struct Held {
  int32_t triangle = 0;
  int32_t edges[3] = {0, 0, 0};
  bool read(TinContext* tin, int32_t t) {
    triangle = t;
    return t > 0 && TIN_GetTriEdges(tin, t, edges) == 0;
  }
};

inline int32_t kind_of(TinEdgeCode v) { return TIN_EdgeKind(v); }

// The hull value of a mark kind; its last bit says whether the area beyond keeps the mask state
// of the triangle (1) or is to be masked (0).
TinEdgeCode hull_value(int32_t kind, bool continues) {
  const TinEdgeCode base = kind == kTinEdgeMark4 ? kTinHullBoundary : kTinHullMarked3;
  return continues ? base + 1 : base;
}

// A kind-4 value turned into the kind-3 one: a link keeps its code.
TinEdgeCode to_kind3(TinEdgeCode v) {
  if (v == kTinHullBoundary) return kTinHullMarked3;
  if (v == kTinHullMarked4) return kTinHullMarked3b;
  return v + kTinMark4Offset;
}

inline bool is_kind4(TinEdgeCode v) {
  return v == kTinHullBoundary || v == kTinHullMarked4 || (!TIN_IsHullCode(v) && kind_of(v) == kTinEdgeMark4);
}

struct Quad {
  TinEdgeCursor* e;
  TinContext* tin;
  Held T, N, S, U;          // the two triangles and the neighbours across A-B and D-C
  int32_t iAB, iBC, jCD, jDA;
};

// The back entry of the neighbour behind an outer side: the held S or U when it is one of them,
// else read and written here.
void merge_back(Quad& q, int32_t neighbour, int32_t side, TinEdgeCode (*change)(TinEdgeCode, int32_t),
                int32_t kind) {
  Held* h = neighbour == q.S.triangle ? &q.S : neighbour == q.U.triangle ? &q.U : nullptr;
  Held other;
  if (!h) {
    if (!other.read(q.tin, neighbour)) return;
    h = &other;
  }
  h->edges[side - 1] = change(h->edges[side - 1], kind);
  if (h == &other) TIN_PutTriEdges(q.tin, other.triangle, other.edges);
}

TinEdgeCode mark_link(TinEdgeCode v, int32_t kind) { return TIN_MarkedCode(TIN_PlainCode(v), kind); }
TinEdgeCode kind3_link(TinEdgeCode v, int32_t) { return to_kind3(v); }

// The marks of the edge moved onto the two outer sides of the sliver X (the triangle T when
// `on_t`, else N), which takes the mask state of the other triangle.
void move_marks(Quad& q, bool on_t) {
  TinEdgeCursor* e = q.e;
  TinContext* tin = q.tin;
  e->fixed = 0;
  const bool differ = e->tri_in_data != e->nbr_in_data;
  const int32_t x = on_t ? q.T.triangle : q.N.triangle;
  const uint8_t other_in_data = on_t ? e->nbr_in_data : e->tri_in_data;
  TIN_SetMask(tin, x, other_in_data ? 0 : 1);
  (on_t ? e->tri_in_data : e->nbr_in_data) = other_in_data;
  const TinEdgeCode edge = q.T.edges[e->i];
  if (edge >= 0 || TIN_IsHullCode(edge)) return;  // a mask boundary carries no mark
  const int32_t kind = edge < -kTinMark4Offset ? kTinEdgeMark4 : kTinEdgeMark3;
  q.T.edges[e->i] = TIN_PlainCode(q.T.edges[e->i]);
  q.N.edges[e->j] = TIN_PlainCode(q.N.edges[e->j]);
  Held& X = on_t ? q.T : q.N;
  const int32_t outer[2] = {on_t ? q.iAB : q.jCD, on_t ? q.iBC : q.jDA};
  for (int32_t k : outer) {
    const TinEdgeCode v = X.edges[k];
    if (!TIN_IsHullCode(v) && v > 0) {
      X.edges[k] = TIN_MarkedCode(v, kind);
      const TinEdgeRef behind = TIN_DecodeEdge(v);
      merge_back(q, behind.triangle, behind.side, mark_link, kind);
    } else if (v == kTinHullPlain) {
      X.edges[k] = hull_value(kind, !differ);
    } else if (kind == kTinEdgeMark3 && is_kind4(v)) {
      X.edges[k] = to_kind3(v);
      if (!TIN_IsHullCode(v)) {
        const TinEdgeRef behind = TIN_DecodeEdge(v);
        merge_back(q, behind.triangle, behind.side, kind3_link, kind);
      }
    }
  }
}

// The point that splits the fixed edge A-C, where the circles through its two triangles meet
// the edge again, kept off the middle.
void queue_split(Quad& q) {
  TinEdgeCursor* e = q.e;
  const TinVec2 a{e->A.x, e->A.y}, b{e->B.x, e->B.y}, c{e->C.x, e->C.y}, d{e->D.x, e->D.y};
  const double s1 = TIN_CircleRatio(VecSub2(b, c), VecSub2(d, c), VecSub2(a, c));
  const double s2 = 1 - TIN_CircleRatio(VecSub2(d, a), VecSub2(b, a), VecSub2(c, a));
  const double s = s2 > 0.5 ? s2 * 1.000001 : s1 < 0.5 ? s1 * 0.999999 : 0.5;
  TinPoint p;
  p.x = s * a.x + (1 - s) * c.x;
  p.y = s * a.y + (1 - s) * c.y;
  float za = 0, zc = 0;
  TIN_GetZ(q.tin, e->node[0], &za);
  TIN_GetZ(q.tin, e->node[1], &zc);
  const float nodata = q.tin->nodata_z;
  p.z = za == nodata || zc == nodata ? nodata : static_cast<float>(za * s + zc * (1 - s));
  TIN_QueuePoint(q.tin, p);
}

}  // namespace

void tinsys_impl::invalidate(TinContext* tin, const double* box, int32_t a, int32_t b) {
  if (tin->battery) {
    TIN_InvalidateCursors(tin, box, a, b);
    return;
  }
  for (TinCursor* c : {tin->cursor_a, tin->cursor_b})
    if (c && (c->triangle == a || c->triangle == b)) c->stale = 1;
}

void tinsys_impl::box_of(TinContext* tin, const int32_t* nodes, int count, double* box) {
  box[0] = box[1] = 1e308;
  box[2] = box[3] = -1e308;
  for (int k = 0; k < count && nodes[k] > 0; ++k) {
    double xy[2];
    node_xy(tin, nodes[k], xy);
    box[0] = std::min(box[0], xy[0]);
    box[1] = std::min(box[1], xy[1]);
    box[2] = std::max(box[2], xy[0]);
    box[3] = std::max(box[3], xy[1]);
  }
}

double tinsys_impl::area2_of(TinContext* tin, int32_t n1, int32_t n2, int32_t n3) {
  double p1[2], p2[2], p3[2];
  node_xy(tin, n1, p1);
  node_xy(tin, n2, p2);
  node_xy(tin, n3, p3);
  return TIN_DoubledArea(p1, p2, p3);
}

int32_t TIN_SwapTest(TinEdgeCursor* e, int32_t queue) {
  if (!e->convex) return 1;
  Quad q{e, e->tin, {}, {}, {}, {}, 0, 0, 0, 0};
  TinContext* tin = q.tin;
  const int32_t i = e->i, j = e->j;
  q.iAB = (i + 1) % 3;
  q.iBC = (i + 2) % 3;
  q.jCD = (j + 1) % 3;
  q.jDA = (j + 2) % 3;
  // The cursor was loaded on the records as they stand: its copy of T's edges serves.
  q.T.triangle = e->triangle;
  std::copy(e->t_edges, e->t_edges + 3, q.T.edges);
  q.N.read(tin, e->neighbor);
  const TinEdgeRef s_ref = TIN_IsHullCode(q.T.edges[q.iAB]) ? TinEdgeRef{0, 0} : TIN_DecodeEdge(q.T.edges[q.iAB]);
  const TinEdgeRef u_ref = TIN_IsHullCode(q.N.edges[q.jCD]) ? TinEdgeRef{0, 0} : TIN_DecodeEdge(q.N.edges[q.jCD]);
  if (s_ref.triangle > 0) q.S.read(tin, s_ref.triangle);
  if (u_ref.triangle > 0) q.U.read(tin, u_ref.triangle);

  if (e->fixed) {
    const TinVec2 a{e->A.x, e->A.y}, b{e->B.x, e->B.y}, c{e->C.x, e->C.y}, d{e->D.x, e->D.y};
    const double F = VecCross2(VecSub2(c, a), VecSub2(b, a));  // twice T's area
    const double L = VecCross2(VecSub2(d, a), VecSub2(c, a));  // twice N's area
    if (F <= kSliver) {
      move_marks(q, true);
    } else if (L <= kSliver) {
      move_marks(q, false);
    } else if (L * kSliver < F && F * kSliver < L) {
      // Neither triangle is a sliver of the other: in line mode the edge stays; otherwise a
      // point on it splits it once the pass is over.
      if (tin->line_mode) return 0;
      queue_split(q);
      return 0;
    } else {
      move_marks(q, F < L);
    }
  }

  // The swap: T becomes (D, B, C) with D in A's place, N (B, D, A) with B in C's place.
  ++tin->swaps;
  const int32_t T = q.T.triangle, N = q.N.triangle;
  const int32_t B = e->node[2], D = e->node[3];
  int32_t tn[3], nn[3];
  std::copy(e->t_nodes, e->t_nodes + 3, tn);
  std::copy(e->n_nodes, e->n_nodes + 3, nn);
  tn[i] = D;
  nn[j] = B;
  const TinEdgeCode t_ab = q.T.edges[q.iAB], n_dc = q.N.edges[q.jCD];
  int32_t te[3], ne[3];
  te[i] = n_dc;
  te[q.iAB] = TIN_MakeEdgeCode(N, q.jCD + 1);
  te[q.iBC] = q.T.edges[q.iBC];
  ne[j] = t_ab;
  ne[q.jCD] = TIN_MakeEdgeCode(T, q.iAB + 1);
  ne[q.jDA] = q.N.edges[q.jDA];
  // S and U now face N and T; each entry keeps its kind.
  if (q.S.triangle > 0) {
    TinEdgeCode& back = q.S.edges[s_ref.side - 1];
    back = TIN_MarkedCode(TIN_MakeEdgeCode(N, j + 1), kind_of(back));
  }
  if (q.U.triangle > 0) {
    TinEdgeCode& back = q.U.edges[u_ref.side - 1];
    back = TIN_MarkedCode(TIN_MakeEdgeCode(T, i + 1), kind_of(back));
  }
  int32_t status = 0;
  auto put = [&status](int32_t st) {
    if (st < 0 && status == 0) status = st;
  };
  put(TIN_PutTriNodes(tin, T, tn));
  put(TIN_PutTriEdges(tin, T, te));
  put(TIN_PutTriNodes(tin, N, nn));
  put(TIN_PutTriEdges(tin, N, ne));
  if (q.S.triangle > 0) put(TIN_PutTriEdges(tin, q.S.triangle, q.S.edges));
  if (q.U.triangle > 0) put(TIN_PutTriEdges(tin, q.U.triangle, q.U.edges));

  TIN_RepointQueuedEdges(tin, TinEdgeRef{T, q.iAB + 1}, TinEdgeRef{N, j + 1});
  TIN_RepointQueuedEdges(tin, TinEdgeRef{N, q.jCD + 1}, TinEdgeRef{T, i + 1});
  if (queue) {
    TIN_QueueEdge(tin, TinEdgeRef{T, i + 1});        // D-C
    TIN_QueueEdge(tin, TinEdgeRef{N, q.jDA + 1});    // A-D
    if (tin->engine2) {
      TIN_QueueEdge(tin, TinEdgeRef{T, q.iBC + 1});  // C-B
      TIN_QueueEdge(tin, TinEdgeRef{N, j + 1});      // A-B
    }
  }
  changed(tin, T);
  changed(tin, N);
  const double box[4] = {std::min(std::min(e->A.x, e->B.x), std::min(e->C.x, e->D.x)),
                         std::min(std::min(e->A.y, e->B.y), std::min(e->C.y, e->D.y)),
                         std::max(std::max(e->A.x, e->B.x), std::max(e->C.x, e->D.x)),
                         std::max(std::max(e->A.y, e->B.y), std::max(e->C.y, e->D.y))};
  invalidate(tin, box, T, N);
  return status;
}

void TIN_RepointQueuedEdges(TinContext* tin, TinEdgeRef from, TinEdgeRef to) {
  for (int list : {kTinListEdges, kTinListLine})
    for (auto* e = static_cast<TinEdgeCursor*>(tin->lists[list].first); e; e = e->next)
      if (e->triangle == from.triangle && e->side == from.side) {
        e->triangle = to.triangle;
        e->side = to.side;
        e->needs_loading = 1;
      }
}

// ---- Split points -------------------------------------------------------------------------------

void TIN_QueuePoint(TinContext* tin, const TinPoint& point) {
  TinSplitPoint* p = new (std::nothrow) TinSplitPoint();
  if (!p) return;
  p->tin = tin;
  p->point = point;
  TinEngineList& l = tin->lists[kTinListPoints];
  p->previous = static_cast<TinSplitPoint*>(l.last);
  if (p->previous) p->previous->next = p;
  else l.first = p;
  l.last = p;
}

TinSplitPoint* TIN_PopPoint(TinContext* tin) {
  TinEngineList& l = tin->lists[kTinListPoints];
  TinSplitPoint* p = static_cast<TinSplitPoint*>(l.last);
  if (!p) return nullptr;
  l.last = p->previous;
  if (p->previous) p->previous->next = nullptr;
  else l.first = nullptr;
  p->previous = p->next = nullptr;
  return p;
}

void TIN_FreePoint(TinSplitPoint* point) { delete point; }

int32_t TIN_AddQueuedPoints(TinContext* tin) {
  // The repairs of the insertions made here queue their own split points on the same list,
  // which this loop takes next, newest first.
  if (tin->adding_queued) return 0;
  tin->adding_queued = 1;
  int32_t added = 0;
  int64_t tried = 0;
  const int64_t most = 2 * static_cast<int64_t>(tin->triangles) + 100;
  while (TinSplitPoint* p = TIN_PopPoint(tin)) {
    if (tried >= most) {
      TIN_FreePoint(p);
      while (TinSplitPoint* rest = TIN_PopPoint(tin)) TIN_FreePoint(rest);
      mesintC(static_cast<int32_t>(tried));
      say("TIN_AddQueuedPoints", 1, "Splitting fixed edges was stopped after %1% points: the other edges stay as they are.");
      break;
    }
    ++tried;
    if (TIN_AddPoint(p->tin, p->point) != 0) ++added;
    TIN_FreePoint(p);
  }
  tin->adding_queued = 0;
  return added;
}

// ---- Vectors ------------------------------------------------------------------------------------

TinVec2 VecSub2(TinVec2 a, TinVec2 b) { return TinVec2{a.x - b.x, a.y - b.y}; }
double VecCross2(TinVec2 a, TinVec2 b) { return a.x * b.y - a.y * b.x; }
double VecDot2(TinVec2 a, TinVec2 b) { return a.x * b.x + a.y * b.y; }

TinVec2 VecScale2(TinVec2 v, double length) {
  const double l2 = VecDot2(v, v);
  if (l2 == 0) return v;
  const double f = length / std::sqrt(l2);
  return TinVec2{v.x * f, v.y * f};
}

TinVec3 VecSub3(const TinPoint& a, const TinPoint& b) {
  return TinVec3{a.x - b.x, a.y - b.y, static_cast<double>(a.z) - static_cast<double>(b.z)};
}
double VecDot3(TinVec3 a, TinVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TinVec3 VecCross3(TinVec3 a, TinVec3 b) {
  return TinVec3{a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, b.y * a.x - a.y * b.x};
}

TinVec3 VecScale3(TinVec3 v, double length) {
  const double l2 = VecDot3(v, v);
  if (l2 == 0) return v;
  const double f = length / std::sqrt(l2);
  return TinVec3{v.x * f, v.y * f, v.z * f};
}

double TIN_CircleRatio(TinVec2 u, TinVec2 v, TinVec2 w) {
  const double s =
      (VecDot2(u, u) * VecCross2(w, v) + VecDot2(v, v) * VecCross2(u, w)) / (VecDot2(w, w) * VecCross2(u, v));
  return std::isfinite(s) ? s : 0.5;
}
