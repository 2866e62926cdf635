// Edge cursors and their lists, the edge test, the swap pass and the retriangulation driver,
// and the turns around a node up to the hull.
#include <algorithm>
#include <new>

#include "internal.h"
#include "tinio/exact.h"
#include "tinio/records.h"
#include "tinsys/edgetest.h"
#include "tinsys/swap.h"

using namespace tinsys_impl;

namespace {

// Edge cursors freed are kept for the next ones: an insertion queues about a dozen.
struct EdgePool {
  TinEdgeCursor* free = nullptr;
  int32_t count = 0;
};
EdgePool edge_pool;
constexpr int32_t kPoolMost = 4096;

TinEdgeCursor* make_cursor(TinContext* tin, TinEdgeRef edge) {
  TinEdgeCursor* e = edge_pool.free;
  if (e) {
    edge_pool.free = e->next;
    --edge_pool.count;
    // The loaders set every field they fill; what they leave is reset here, without clearing
    // the whole record at every queueing.
    e->previous = e->next = nullptr;
    e->loaded_triangle = e->neighbor = 0;
    e->mark = 0;
    e->convex = e->tri_in_data = e->nbr_in_data = e->fixed = e->keep = 0;
  } else {
    e = new (std::nothrow) TinEdgeCursor();
    if (!e) return nullptr;
  }
  e->tin = tin;
  e->triangle = edge.triangle;
  e->side = edge.side;
  e->needs_loading = 1;
  return e;
}

// The context's edge-test list seen as a list head.
TinEngineList& edges_of(TinContext* tin) { return tin->lists[kTinListEdges]; }

void append(TinEdgeCursor*& first, TinEdgeCursor*& last, TinEdgeCursor* e) {
  e->previous = last;
  e->next = nullptr;
  if (last) last->next = e;
  else first = e;
  last = e;
}

void unlink(TinEdgeCursor*& first, TinEdgeCursor*& last, TinEdgeCursor* e) {
  if (e->previous) e->previous->next = e->next;
  else first = e->next;
  if (e->next) e->next->previous = e->previous;
  else last = e->previous;
  e->previous = e->next = nullptr;
}

// Runs f on the context's list as a pair of typed heads, writing them back afterwards.
template <typename F>
auto on_edges(TinContext* tin, F&& f) {
  TinEngineList& l = edges_of(tin);
  TinEdgeCursor* first = static_cast<TinEdgeCursor*>(l.first);
  TinEdgeCursor* last = static_cast<TinEdgeCursor*>(l.last);
  auto result = f(first, last);
  l.first = first;
  l.last = last;
  return result;
}

void point_of(TinContext* tin, int32_t node, TinPoint& p) {
  double xy[2] = {0, 0};
  TIN_GetXY(tin, node, xy);
  p.x = xy[0];
  p.y = xy[1];
}

void height_of(TinContext* tin, int32_t node, TinPoint& p) { TIN_GetZ(tin, node, &p.z); }

inline bool kind3(TinEdgeCode c) {
  return (c <= -1 && c >= -kTinMaxPlainCode) || c == kTinHullMarked3 || c == kTinHullMarked3b;
}

// A turn around a node to the hull: `step` picks the other side through the node.
TinEdgeRef turn_to_hull(TinContext* tin, int32_t t, int32_t s, int32_t (*step)(int32_t), const char* routine) {
  const int64_t most = std::max<int64_t>(3 * static_cast<int64_t>(tin->triangles), 8);
  for (int64_t n = 0; n < most; ++n) {
    const int32_t other = step(s);
    const TinEdgeRef r = TIN_Neighbor(tin, t, other);
    if (r.side == -1) return TinEdgeRef{0, -1};
    if (r.triangle == 0) return TinEdgeRef{t, other};
    t = r.triangle;
    s = r.side;
  }
  mesintC(t);
  mesintC(static_cast<int32_t>(most));
  say(routine, 2, "The turn from triangle %1% to the hull was stopped after %2% steps: no hull side was reached.");
  return TinEdgeRef{0, -1};
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------------------

TinEdgeList* TIN_NewEdgeList() { return new (std::nothrow) TinEdgeList(); }

void TIN_FreeEdgeList(TinEdgeList* list) {
  if (!list) return;
  while (TinEdgeCursor* e = TIN_EdgeListPopFirst(list)) TIN_FreeEdge(e);
  delete list;
}

TinEdgeCursor* TIN_EdgeListAppend(TinEdgeList* list, TinContext* tin, TinEdgeRef edge) {
  if (!list) return nullptr;
  TinEdgeCursor* e = make_cursor(tin, edge);
  if (!e) return nullptr;
  append(list->first, list->last, e);
  ++list->count;
  return e;
}

TinEdgeCursor* TIN_EdgeListPopFirst(TinEdgeList* list) {
  if (!list || !list->first) return nullptr;
  TinEdgeCursor* e = list->first;
  unlink(list->first, list->last, e);
  --list->count;
  return e;
}

TinEdgeCursor* TIN_EdgeListPopLast(TinEdgeList* list) {
  if (!list || !list->last) return nullptr;
  TinEdgeCursor* e = list->last;
  unlink(list->first, list->last, e);
  --list->count;
  return e;
}

TinEdgeCursor* TIN_QueueEdge(TinContext* tin, TinEdgeRef edge) {
  TinEdgeCursor* e = make_cursor(tin, edge);
  if (!e) return nullptr;
  on_edges(tin, [e](TinEdgeCursor*& first, TinEdgeCursor*& last) {
    append(first, last, e);
    return 0;
  });
  return e;
}

TinEdgeCursor* TIN_PopEdge(TinContext* tin) {
  return on_edges(tin, [](TinEdgeCursor*& first, TinEdgeCursor*& last) {
    TinEdgeCursor* e = last;
    if (e) unlink(first, last, e);
    return e;
  });
}

TinEdgeCursor* TIN_PopEdgeFirst(TinContext* tin) {
  return on_edges(tin, [](TinEdgeCursor*& first, TinEdgeCursor*& last) {
    TinEdgeCursor* e = first;
    if (e) unlink(first, last, e);
    return e;
  });
}

int32_t TIN_FreeEdge(TinEdgeCursor* edge) {
  if (!edge) return 0;
  if (edge_pool.count >= kPoolMost) {
    delete edge;
    return 0;
  }
  edge->next = edge_pool.free;
  edge_pool.free = edge;
  ++edge_pool.count;
  return 0;
}

void TIN_ClearEdges(TinContext* tin) {
  while (TinEdgeCursor* e = TIN_PopEdge(tin)) TIN_FreeEdge(e);
}

// ---- Loading ----------------------------------------------------------------------------------

int32_t TIN_LoadEdgeCursor(TinEdgeCursor* e) {
  if (!e) {
    say("TIN_LoadEdgeCursor", 2, "Invalid Edge cursor");
    return -1;
  }
  TinContext* tin = e->tin;
  const int32_t t = e->triangle;
  e->loaded_triangle = t;
  TIN_GetTriNodes(tin, t, e->t_nodes);
  TIN_GetTriEdges(tin, t, e->t_edges);
  const int32_t i = e->side - 1;
  e->i = i;
  e->node[0] = e->t_nodes[i];            // A
  e->node[1] = e->t_nodes[(i + 2) % 3];  // C
  e->node[2] = e->t_nodes[(i + 1) % 3];  // B
  e->node[3] = 0;
  e->A = e->C = e->B = e->D = TinPoint{};
  point_of(tin, e->node[0], e->A);
  point_of(tin, e->node[1], e->C);
  point_of(tin, e->node[2], e->B);
  const TinEdgeCode c = e->t_edges[i];
  e->tri_in_data = TIN_IsVisible(tin, t) ? 1 : 0;
  e->nbr_in_data = 0;
  e->fixed = c <= 0 ? 1 : 0;
  e->mark = e->fixed && kind3(c) ? 1u : 0u;
  for (int32_t& w : e->wings) w = 0;
  const TinEdgeRef n = TIN_DecodeEdge(c);
  e->neighbor = n.triangle;
  if (n.triangle == 0) {
    e->needs_loading = 0;
    return 0;
  }
  TIN_GetTriNodes(tin, n.triangle, e->n_nodes);
  e->j = n.side - 1;
  e->node[3] = e->n_nodes[n.side % 3];  // D, the apex opposite the shared side
  point_of(tin, e->node[3], e->D);
  e->nbr_in_data = TIN_IsVisible(tin, n.triangle) ? 1 : 0;
  if (!e->fixed && e->tri_in_data != e->nbr_in_data) {
    // A boundary of the mask stays fixed unless the unmasked triangle has a vertex without a
    // height.
    e->fixed = 1;
    e->mark &= ~1u;
    TinPoint* v[3] = {&e->A, &e->C, e->tri_in_data ? &e->B : &e->D};
    const int32_t nodes[3] = {e->node[0], e->node[1], e->tri_in_data ? e->node[2] : e->node[3]};
    for (int k = 0; k < 3; ++k) {
      height_of(tin, nodes[k], *v[k]);
      if (v[k]->z == tin->nodata_z) {
        e->fixed = 0;
        break;
      }
    }
  }
  e->needs_loading = 0;
  return 0;
}

int32_t TIN_LoadEdgeCursorFull(TinEdgeCursor* e) {
  if (TIN_LoadEdgeCursor(e) != 0) return -1;
  TinContext* tin = e->tin;
  height_of(tin, e->node[0], e->A);
  height_of(tin, e->node[1], e->C);
  height_of(tin, e->node[2], e->B);
  if (e->neighbor) height_of(tin, e->node[3], e->D);
  // The outer sides: T's A-B and B-C, then N's C-D and D-A.
  struct Outer {
    int32_t triangle, index;
  };
  const Outer outer[4] = {{e->triangle, (e->i + 1) % 3}, {e->triangle, (e->i + 2) % 3},
                          {e->neighbor, (e->j + 1) % 3}, {e->neighbor, (e->j + 2) % 3}};
  for (int k = 0; k < 4; ++k) {
    e->wings[k] = 0;
    e->wing_vertex[k] = TinPoint{};
    if (outer[k].triangle == 0) continue;
    const TinEdgeRef w = TIN_Neighbor(tin, outer[k].triangle, outer[k].index + 1);
    if (w.triangle <= 0) continue;
    e->wings[k] = w.triangle;
    int32_t nodes[3];
    TIN_GetTriNodes(tin, w.triangle, nodes);
    const int32_t far = nodes[w.side % 3];
    point_of(tin, far, e->wing_vertex[k]);
    height_of(tin, far, e->wing_vertex[k]);
  }
  return 0;
}

// ---- Testing ----------------------------------------------------------------------------------

int32_t TIN_EdgeIsConvex(TinEdgeCursor* e) {
  if (e->needs_loading && TIN_LoadEdgeCursor(e) != 0) return 0;
  if (e->neighbor == 0) {
    e->convex = 0;
    return 0;
  }
  const double a[2] = {e->A.x, e->A.y}, b[2] = {e->B.x, e->B.y}, c[2] = {e->C.x, e->C.y}, d[2] = {e->D.x, e->D.y};
  // (A - B) x (D - B) > 0 and (D - B) x (C - B) > 0.
  e->convex = TIN_Orient2(b, a, d) > 0 && TIN_Orient2(b, d, c) > 0 ? 1 : 0;
  return e->convex;
}

int32_t TIN_TestEdge(TinEdgeCursor* e) {
  if (e->needs_loading && TIN_LoadEdgeCursor(e) != 0) return 1;
  int32_t keep = 1;
  if (e->neighbor != 0 && !(e->fixed && e->tin->line_mode)) {
    const double a[2] = {e->A.x, e->A.y}, b[2] = {e->B.x, e->B.y}, c[2] = {e->C.x, e->C.y},
                 d[2] = {e->D.x, e->D.y};
    // A, B, C is clockwise, so A, C, B turns counterclockwise: D strictly inside their circle
    // proposes a swap, D on it keeps the side (four points on one circle never swap back and
    // forth).
    if (TIN_InCircle(a, c, b, d) > 0) {
      // The new diagonal B-D must separate A and C strictly; C then lies outside the circle
      // through B, D and A, which exactly is the same condition as the one above.
      if (TIN_Orient2(b, d, a) < 0 && TIN_Orient2(b, d, c) > 0) keep = TIN_EdgeIsConvex(e) ? 0 : 1;
    }
  }
  e->keep = static_cast<uint8_t>(keep);
  return keep;
}

// ---- The repair -------------------------------------------------------------------------------

int32_t TIN_SwapPass(TinContext* tin, int32_t flag) {
  int32_t handed = 0;
  int64_t count = 0;
  while (TinEdgeCursor* e = TIN_PopEdge(tin)) {
    const int32_t keep = tin->edge_test ? tin->edge_test(e) : TIN_TestEdge(e);
    if (keep == 0) {
      const int64_t most = 10 * static_cast<int64_t>(std::max(tin->triangles, 1));
      if (count >= most) {
        // Rounding can make in-circle decisions cycle; the exact tests should never, but a pass
        // is never left to run for ever.
        TIN_FreeEdge(e);
        TIN_ClearEdges(tin);
        mesintC(static_cast<int32_t>(count));
        say("TIN_SwapPass", 1, "The swap pass was stopped after %1% swaps: the rest of its edges stay as they are.");
        break;
      }
      TIN_SwapTest(e, flag);
      handed = 1;
      ++count;
    }
    TIN_FreeEdge(e);
  }
  return handed;
}

int32_t TIN_Retriangulate(TinContext* tin) {
  tin->swaps = 0;
  TIN_SwapPass(tin, 1);
  const int32_t swaps = tin->swaps;
  TIN_AddQueuedPoints(tin);
  tin->swaps = swaps;
  return swaps;
}

// ---- Turns around a node ----------------------------------------------------------------------

TinEdgeRef TIN_FanToHullNext(TinContext* tin, int32_t t, int32_t s) {
  return turn_to_hull(tin, t, s, TIN_NextSide, "TIN_FanToHullNext");
}

TinEdgeRef TIN_FanToHullPrev(TinContext* tin, int32_t t, int32_t s) {
  return turn_to_hull(tin, t, s, TIN_PrevSide, "TIN_FanToHullPrev");
}
