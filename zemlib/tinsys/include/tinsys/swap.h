// TIN engine: the swap of an edge that failed the edge test, the queue of the points that
// split fixed edges, and the small vector routines of the engine.
//
// The quadrilateral of a loaded edge cursor: T its triangle with nodes A (at the position of
// the cursor's side), B (opposite the side) and C; N the neighbour with C, D (opposite) and A;
// S the neighbour of T across A-B, U the neighbour of N across D-C. A swap makes T (D, B, C)
// and N (B, D, A). A fixed edge (a break-line mark or a mask boundary) is not swapped: it gets
// a split point, inserted once the pass is over, unless one of its triangles is a sliver, whose
// two other sides then take the marks before the swap.
#pragma once
#include <cstdint>

#include "tinio/context.h"
#include "tinio/edges.h"
#include "tinsys/edgetest.h"

// ---- The swap ---------------------------------------------------------------------------------
// 1 when the quadrilateral is not convex (nothing done); 0 when a split point was queued, or
// when a fixed edge was left alone in line mode; otherwise the status of the record writes of
// the swap (0, or negative when one failed). With the flag the two sides opposite B are queued
// (and, while a break line's edges are marked, the two others too).
int32_t TIN_SwapTest(TinEdgeCursor* edge, int32_t queue);
// Every cursor of the edge-test list, and of the line's list of new sides, that names `from`
// is made to name `to` and is to be loaded again.
void TIN_RepointQueuedEdges(TinContext* tin, TinEdgeRef from, TinEdgeRef to);

// ---- Split points -----------------------------------------------------------------------------
struct TinSplitPoint {
  TinSplitPoint* previous = nullptr;
  TinSplitPoint* next = nullptr;
  TinContext* tin = nullptr;  // the owner
  TinPoint point;
};
// Appends a split point (nothing when it cannot be allocated).
void TIN_QueuePoint(TinContext* tin, const TinPoint& point);
// The newest split point, unlinked; none when the list is empty.
TinSplitPoint* TIN_PopPoint(TinContext* tin);
void TIN_FreePoint(TinSplitPoint* point);
// Inserts every queued split point, newest first, each into its owner with TIN_AddPoint (whose
// own repair may queue more): the number that gave a node. Points queued while this runs are
// taken by the same loop, newest first; it stops with a warning after 2 x triangles + 100.
int32_t TIN_AddQueuedPoints(TinContext* tin);

// ---- Vectors ----------------------------------------------------------------------------------
struct TinVec2 {
  double x = 0, y = 0;
};
struct TinVec3 {
  double x = 0, y = 0, z = 0;
};
TinVec2 VecSub2(TinVec2 a, TinVec2 b);
double VecCross2(TinVec2 a, TinVec2 b);
double VecDot2(TinVec2 a, TinVec2 b);
// The vector scaled to the length; unchanged when its squared length is 0.
TinVec2 VecScale2(TinVec2 v, double length);
TinVec3 VecSub3(const TinPoint& a, const TinPoint& b);
double VecDot3(TinVec3 a, TinVec3 b);
TinVec3 VecCross3(TinVec3 a, TinVec3 b);
TinVec3 VecScale3(TinVec3 v, double length);
// For u, v, w from a common origin O: the parameter s at which the circle through O, O + u and
// O + v meets the line O + s w a second time, (|u|^2 (w x v) + |v|^2 (u x w)) / (|w|^2 (u x v));
// 0.5 when that is not finite (u and v collinear, or w zero).
double TIN_CircleRatio(TinVec2 u, TinVec2 v, TinVec2 w);
