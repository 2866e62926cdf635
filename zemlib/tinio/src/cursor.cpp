// Cursors and the walk that moves one to a point, triangle by triangle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "internal.h"
#include "mobase/mes.h"
#include "tinio/cursor.h"
#include "tinio/edges.h"
#include "tinio/records.h"

using namespace tinio_impl;

namespace {

constexpr const char* kMove = "TIN_MoveCursor";

// The node before node k in the cyclic order 1, 2, 3.
inline int before(int k) { return k == 1 ? 3 : k - 1; }

// Makes triangle t the cursor's: nodes, vertices, coefficients and doubled area. A triangle
// without area ends the command.
void load(TinCursor* c, int32_t t) {
  TinContext* tin = c->tin;
  c->triangle = t;
  TIN_GetTriNodes(tin, t, c->nodes);
  for (int k = 0; k < 3; ++k) TIN_GetXY(tin, c->nodes[k], c->v + 2 * k);
  const double x1 = c->v[0], y1 = c->v[1], x2 = c->v[2], y2 = c->v[3], x3 = c->v[4], y3 = c->v[5];
  const double d = (x3 - x1) * (y2 - y3) - (x2 - x3) * (y3 - y1);
  if (!(d > 0)) {
    mesintC(t);
    mesdblC(d);
    say(kMove, 3, "Numerical problems with triangle %1% area:%2%.");
  }
  c->area2 = d;
  c->coef[0] = (x1 - x2) / d;
  c->coef[1] = (y1 - y2) / d;
  c->coef[2] = (x2 - x3) / d;
  c->coef[3] = (y2 - y3) / d;
  c->coef[4] = (x3 - x1) / d;
  c->coef[5] = (y3 - y1) / d;
  c->masked = TIN_IsVisible(tin, t) ? 0 : 1;
  c->loaded = 1;
}

void set_bary(double* a, double c1, double c2, double c3) {
  a[kTinW1] = c1;
  a[kTinW2] = c2;
  a[kTinW3] = c3;
}

// The point stands on node k: exact weights, the node's coordinates as the point.
void on_node(TinCursor* c, int k) {
  set_bary(c->coord, k == 1, k == 2, k == 3);
  set_bary(c->weight, k == 1, k == 2, k == 3);
  c->position = k;
  c->side = 0;
  c->point[0] = c->v[2 * (k - 1)];
  c->point[1] = c->v[2 * (k - 1) + 1];
}

void call_step(TinCursor* c, int32_t* status, const double* weights, int32_t previous, int32_t node) {
  if (c->step) c->step(c, status, weights, previous, node);
}

// A walk that cannot go on: the cursor stays in its triangle with the point outside.
int32_t stop_outside(TinCursor* c) {
  c->outside = 1;
  c->exit_side = 0;
  c->side = 0;
  c->position = 0;
  c->to_load = 0;
  return -1;
}

}  // namespace

TinCursor* TIN_CreateCursor(TinContext* tin) {
  TinCursor* c = new (std::nothrow) TinCursor();
  if (c) c->tin = tin;
  return c;
}

void TIN_FreeCursor(TinCursor* c) {
  if (!c) return;
  std::free(c->work);
  delete c;
}

void TIN_ForceEdgeHit(TinCursor* c, int32_t side) {
  const int a = side == 3 ? 2 : 1, b = side == 2 ? 2 : 3;
  const double ax = c->v[2 * (a - 1)], ay = c->v[2 * (a - 1) + 1], bx = c->v[2 * (b - 1)], by = c->v[2 * (b - 1) + 1];
  const double px = c->point[0], py = c->point[1];
  const double ux = px - ax, uy = py - ay, vx = bx - px, vy = by - py;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu > 0 && lv > 0 && (ux * vx + uy * vy) / (lu * lv) < 0.999999) {
    const double len = std::hypot(bx - ax, by - ay);
    const double dx = len > 0 ? (bx - ax) / len : 0, dy = len > 0 ? (by - ay) / len : 0;
    mesdblC(ux * dx + uy * dy);
    mesdblC(vx * dx + vy * dy);
    mesdblC(dx * uy - dy * ux);
    mesdblC(len);
    say("TIN_ForceEdgeHit", 1, "False Edge1-Hit: (u,v,w)=(%1%,%2%,%3%), d = %4%");
  }
  const double c1 = c->coord[kTinW1], c2 = c->coord[kTinW2], c3 = c->coord[kTinW3];
  if (c1 >= 1 - c->tol[kTinW1]) {
    on_node(c, 1);
  } else if (c3 >= 1 - c->tol[kTinW3]) {
    on_node(c, 3);
  } else if (c2 >= 1 - c->tol[kTinW2]) {
    on_node(c, 2);
  } else {
    set_bary(c->weight, c1, c2, c3);
    c->position = 0;
    c->side = side;
  }
  c->to_load = 0;
  c->entry_side = c->side;
  c->exit_side = 0;
  c->outside = c->masked;
}

int32_t TIN_VertexVisible(TinCursor* c, int32_t k) {
  if (!c->masked) return 1;
  TinContext* tin = c->tin;
  const int64_t most = 3 * static_cast<int64_t>(tin->triangles) + 3;
  // Around node k one way (across side k), then, from the hull, the other way.
  for (int turn = 0; turn < 2; ++turn) {
    TinEdgeRef at{c->triangle, turn == 0 ? k : TIN_NextSide(k)};
    for (int64_t steps = 0; steps < most; ++steps) {
      at = turn == 0 ? TIN_FanStepPrev(tin, at.triangle, at.side) : TIN_FanStepNext(tin, at.triangle, at.side);
      if (at.triangle <= 0) break;
      if (at.triangle == c->triangle) return 0;
      if (TIN_IsVisible(tin, at.triangle)) return 1;
    }
  }
  return 0;
}

int32_t TIN_MoveCursor(TinCursor* c, const double* point) {
  TinContext* tin = c->tin;
  const double x = point[0], y = point[1];
  c->point[0] = x;
  c->point[1] = y;
  if (tin->triangles < 1 || !std::isfinite(x) || !std::isfinite(y)) return stop_outside(c);
  if (c->before) c->before(c);
  c->side = 0;
  c->exit_side = 0;
  int32_t status = -9, bounces = 0;
  if (c->stale && c->to_load <= 0) c->to_load = c->triangle;
  // A cursor that never stood in a triangle starts from the first one.
  if (c->to_load <= 0 && c->triangle < 1) c->to_load = 1;
  if (c->to_load > 0) c->triangle = -99;
  const double e1 = c->tol[kTinW1], e2 = c->tol[kTinW2], e3 = c->tol[kTinW3];
  const double eps[4] = {0, e1, e2, e3};
  // Each step enters a new triangle; a walk longer than three times the triangles goes round
  // in circles through damaged or inconsistent records.
  const int64_t most = std::max<int64_t>(3 * static_cast<int64_t>(tin->triangles), 8);
  int64_t steps = 0;

  while (status < 0) {
    if (++steps > most) {
      mesdblC(x);
      mesdblC(y);
      mesintC(static_cast<int32_t>(most));
      say(kMove, 2, "The walk to (%1%, %2%) was stopped after %3% steps: the triangles do not lead there.");
      stop_outside(c);
      if (c->after) c->after(c);
      return -1;
    }
    const int32_t previous_position = c->position;
    c->previous = c->triangle;
    c->loaded = 0;
    if (c->to_load > 0) {
      const int32_t t = c->to_load;
      c->to_load = 0;
      load(c, t);
    }
    const double x1 = c->v[0], y1 = c->v[1], x2 = c->v[2], y2 = c->v[3], x3 = c->v[4], y3 = c->v[5];

    // Exactly on a node.
    const int hit = (x == x1 && y == y1) ? 1 : (x == x3 && y == y3) ? 3 : (x == x2 && y == y2) ? 2 : 0;
    if (hit) {
      on_node(c, hit);
      c->entry_side = 0;
      c->outside = c->masked && !TIN_VertexVisible(c, hit);
      status = 0;
      call_step(c, &status, c->weight, previous_position, c->position);
      continue;
    }

    double c1 = c->coef[2] * (y - y3) - c->coef[3] * (x - x3);
    double c2 = c->coef[4] * (y - y3) - c->coef[5] * (x - x3);
    double c3 = c->coef[0] * (y - y2) - c->coef[1] * (x - x2);
    // Values just below zero are cleaned up.
    if (-e1 <= c1 && c1 < 0 && (c2 < -e2 || c2 > 1 + e2)) {
      c1 = 0;
      c3 = 1 - c2;
    }
    if (-e2 <= c2 && c2 < 0 && (c1 < -e1 || c1 > 1 + e1)) {
      c2 = 0;
      c3 = 1 - c1;
    }
    if (-e3 <= c3 && c3 < 0 && (c1 < -e1 || c2 < -e2)) {
      c3 = 0;
      c2 = 1 - c1;
    }
    set_bary(c->coord, c1, c2, c3);

    if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
      // Found in this triangle; snapped onto a node or a side within 100 tolerances.
      int node = 0, side = 0;
      if (c1 <= e1) {
        c1 = 0;
        if (c3 > e3 && c2 > e2) {
          if (c2 < 100 * e2) {
            node = 3;
          } else {
            c3 = 1 - c2;
            if (c3 < 100 * e3) node = 2;
            else side = 3;
          }
        } else {
          node = c3 > e3 ? 3 : 2;
        }
      } else if (c3 <= e3) {
        c3 = 0;
        if (c2 < 100 * e2) {
          node = 1;
        } else {
          c1 = 1 - c2;
          if (c1 < 100 * e1) node = 2;
          else side = 2;
        }
      } else if (c2 <= e2) {
        c2 = 0;
        if (c3 < 100 * e3) {
          node = 1;
        } else {
          c1 = 1 - c3;
          if (c1 < 100 * e1) node = 3;
          else side = 1;
        }
      }
      c->exit_side = 0;
      c->outside = c->masked;
      if (node) {
        on_node(c, node);
      } else {
        set_bary(c->coord, c1, c2, c3);
        set_bary(c->weight, c1, c2, c3);
        c->position = 0;
        c->side = side;
      }
      c->entry_side = c->side;
      status = 0;
      call_step(c, &status, c->weight, previous_position, c->position);
      continue;
    }

    // Beyond one or two sides: leave by the side the line from the entry point to the point
    // crosses; X holds the crossing's weights of N1, N2, N3.
    const double w1 = c->weight[kTinW1], w2 = c->weight[kTinW2], w3 = c->weight[kTinW3];
    const int32_t es = c->entry_side, pp = previous_position;
    auto x1_on_side2 = [&] { return (es == 2 || pp == 1 || pp == 2) ? w1 : w1 - w3 * (c1 - w1) / (c3 - w3); };
    auto x1_on_side1 = [&] { return (es == 1 || pp == 1 || pp == 3) ? w1 : w1 - w2 * (c1 - w1) / (c2 - w2); };
    auto x3_on_side3 = [&] { return (es == 3 || pp == 2 || pp == 3) ? w3 : w3 - w1 * (c3 - w3) / (c1 - w1); };
    double X[4] = {0, 0, 0, 0};
    int leave = 0;
    if (c1 >= 0 && c2 >= 0) {  // and c3 < 0
      leave = 2;
      X[1] = x1_on_side2();
      X[3] = 0;
      X[2] = 1 - X[1];
    } else if (c1 >= 0) {  // c2 < 0
      X[1] = x1_on_side1();
      if (X[1] > 1 && c3 >= 0) X[1] = 1;
      if (X[1] < 0) X[1] = 0;
      if (X[1] > 1) {
        leave = 2;
        X[1] = std::max(0.0, x1_on_side2());
        X[3] = 0;
        X[2] = 1 - X[1];
      } else {
        leave = 1;
        X[2] = 0;
        X[3] = 1 - X[1];
      }
    } else {  // c1 < 0
      X[3] = x3_on_side3();
      if (X[3] > 1 && c2 >= 0) X[3] = 1;
      if (X[3] >= 0 && X[3] <= 1) {
        leave = 3;
        X[1] = 0;
        X[2] = 1 - X[3];
      } else if (X[3] > 1) {
        leave = 1;
        X[1] = std::max(0.0, x1_on_side1());
        X[2] = 0;
        X[3] = 1 - X[1];
      } else {
        leave = 2;
        X[1] = std::max(0.0, x1_on_side2());
        X[3] = 0;
        X[2] = 1 - X[1];
      }
    }
    double crossing[3];
    set_bary(crossing, X[1], X[2], X[3]);

    int32_t kind = kTinEdgeOrdinary;
    const TinEdgeRef next = TIN_NeighborKind(tin, c->triangle, leave, &kind);
    c->edge_kind = kind;
    if (next.triangle <= 0) {
      // Outside the TIN across this hull side; on the hull edge when the point's coordinate for
      // the node opposite the side is within tolerance.
      const double opposite = leave == 1 ? c2 : leave == 2 ? c3 : c1;
      const double e = leave == 1 ? e2 : leave == 2 ? e3 : e1;
      c->exit_side = leave;
      c->side = opposite >= -e ? leave : 0;
      for (int i = 0; i < 3; ++i) c->weight[i] = crossing[i];
      c->position = 0;
      c->outside = 1;
      c->entry_side = c->side;
      status = 0;
      call_step(c, &status, c->weight, previous_position, 0);
      continue;
    }

    // Into the neighbour t' through its side s': the shared side runs the other way in t', so
    // node s' takes the weight of the node before the side left and the node before s' the
    // weight of the node with the side's own number.
    c->to_load = next.triangle;
    c->entry_side = next.side;
    status = -leave;
    const double w_before = X[before(leave)], w_own = X[leave];
    const int s_new = next.side, s_before = before(next.side);
    double nw[4] = {0, 0, 0, 0};
    int32_t crossed_at = 0;
    if (w_before <= eps[before(leave)]) {
      nw[s_before] = 1;
      c->position = s_before;
      crossed_at = leave;
    } else if (w_own <= eps[leave]) {
      nw[s_new] = 1;
      c->position = s_new;
      crossed_at = before(leave);
    } else {
      nw[s_new] = w_before;
      nw[s_before] = w_own;
      c->position = 0;
    }
    set_bary(c->weight, nw[1], nw[2], nw[3]);

    // Back to the triangle just left: from the third bounce the side is taken as hit.
    if (c->to_load == c->previous) {
      ++bounces;
      if (bounces >= 3) {
        c->masked = TIN_IsVisible(tin, c->triangle) ? 0 : 1;
        if ((bounces == 3 && !c->masked) || bounces >= 4) {
          TIN_ForceEdgeHit(c, leave);
          status = 0;
          call_step(c, &status, c->weight, previous_position, c->position);
          continue;
        }
      }
    }
    call_step(c, &status, crossing, previous_position, crossed_at);
  }

  if (c->outside && c->side != 0) {
    const TinEdgeRef across = TIN_Neighbor(tin, c->triangle, c->side);
    if (across.triangle > 0 && TIN_IsVisible(tin, across.triangle)) c->outside = 0;
  }
  if (c->loaded) {
    bool inside = true;
    c->nodata_vertex = 0;
    for (int k = 0; k < 3; ++k) {
      TIN_GetZ(tin, c->nodes[k], &c->z[k]);
      if (c->z[k] == tin->nodata_z) c->nodata_vertex = 1;
      const double vx = c->v[2 * k], vy = c->v[2 * k + 1];
      inside = inside && vx >= c->box[0] && vx <= c->box[2] && vy >= c->box[1] && vy <= c->box[3];
    }
    c->stale = inside ? 0 : 1;
  }
  if (c->after) c->after(c);
  return 0;
}

TinCursor* TIN_Locate(TinContext* tin, const double* point) { return tin->locate(tin, point); }

TinCursor* TIN_LocateByCursor(TinContext* tin, const double* point) {
  TIN_MoveCursor(tin->cursor_a, point);
  return tin->cursor_a;
}

TinCursor* TIN_WalkCursorB(TinContext* tin, const double* anchor, const double* point) {
  tin->cursor_b->anchor[0] = anchor[0];
  tin->cursor_b->anchor[1] = anchor[1];
  TIN_MoveCursor(tin->cursor_b, point);
  return tin->cursor_b;
}

void TIN_SetWalkRoutines(TinContext* tin, TinWalkBefore before_walk, TinWalkStep step, TinWalkAfter after) {
  tin->cursor_b->before = before_walk;
  tin->cursor_b->step = step;
  tin->cursor_b->after = after;
}

void TIN_TakeWalkRoutines(TinContext* tin, TinWalkBefore* before_walk, TinWalkStep* step, TinWalkAfter* after) {
  if (before_walk) *before_walk = tin->cursor_b->before;
  if (step) *step = tin->cursor_b->step;
  if (after) *after = tin->cursor_b->after;
  tin->cursor_b->before = nullptr;
  tin->cursor_b->step = nullptr;
  tin->cursor_b->after = nullptr;
}
