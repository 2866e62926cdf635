// TIN engine: edge cursors, the edge-test list and the local repair that keeps a triangulation
// Delaunay after an insertion, and the turns around a node up to the hull.
//
// An edge cursor names one side of one triangle; once loaded it holds the quadrilateral of the
// two triangles sharing that side: A the end node of the side, C its start node, B the apex of
// the triangle, D the apex of the neighbour. An insertion queues the sides opposite the new
// point on the TIN's edge-test list; the swap pass takes them last in, first out, asks the
// edge test whether each must be swapped, and hands those that must to TIN_SwapTest
// (tinsys/swap.h), which may queue further sides.
#pragma once
#include <cstdint>

#include "tinio/context.h"
#include "tinio/edges.h"

// A point record: x, y, and a height in the caller's scale.
struct TinPoint {
  double x = 0, y = 0;
  float z = 0;
};

// The engine lists of a TIN (TinContext::lists).
inline constexpr int kTinListPoints = 0;   // split points waiting for insertion (tinsys/swap.h)
inline constexpr int kTinListEdges = 1;    // edges waiting for the edge test
inline constexpr int kTinListProfile = 2;  // records of a profile
inline constexpr int kTinListLine = 3;     // new sides of the break line being inserted

struct TinEdgeCursor {
  TinEdgeCursor* previous = nullptr;
  TinEdgeCursor* next = nullptr;
  int32_t triangle = 0;        // the triangle whose side is meant
  int32_t side = 0;            // 1 to 3
  TinPoint A, C, B, D;         // end node, start node, apex, neighbour's apex
  // The far vertices across the four outer sides (full loader): across A-B and B-C of the
  // triangle, C-D and D-A of the neighbour.
  TinPoint wing_vertex[4];
  TinContext* tin = nullptr;   // the owner
  int32_t loaded_triangle = 0; // the triangle the loader read
  int32_t neighbor = 0;        // across the side, 0 at the hull
  int32_t wings[4] = {0, 0, 0, 0};  // triangles across the outer sides (full loader)
  int32_t node[4] = {0, 0, 0, 0};   // node numbers of A, C, B, D
  // The records as read (the neighbour's nodes only), and the 0-based index of the side in
  // each triangle.
  int32_t t_nodes[3] = {0, 0, 0}, t_edges[3] = {0, 0, 0};
  int32_t n_nodes[3] = {0, 0, 0};
  int32_t i = 0, j = 0;
  uint32_t mark = 0;           // bit 0: the side carries a kind-3 mark
  uint8_t convex = 0;          // last answer of the convexity test
  uint8_t tri_in_data = 0;     // the triangle is not masked
  uint8_t nbr_in_data = 0;     // the neighbour is not masked
  uint8_t fixed = 0;           // a break-line edge or a mask boundary: not to be swapped
  uint8_t keep = 0;            // last answer of the edge test (1 keep, 0 swap)
  uint8_t needs_loading = 1;
};

// A counted list of edge cursors.
struct TinEdgeList {
  TinEdgeCursor* first = nullptr;
  TinEdgeCursor* last = nullptr;
  int32_t count = 0;
};

// ---- Lists ---------------------------------------------------------------------------------
// An empty list (none when memory runs out); FreeEdgeList frees it with its records.
TinEdgeList* TIN_NewEdgeList();
void TIN_FreeEdgeList(TinEdgeList* list);
// A new cursor for side (t, s) of the TIN at the end of the list (count raised), or none when
// memory runs out.
TinEdgeCursor* TIN_EdgeListAppend(TinEdgeList* list, TinContext* tin, TinEdgeRef edge);
// The first or last record, unlinked (count lowered); none when the list is empty.
TinEdgeCursor* TIN_EdgeListPopFirst(TinEdgeList* list);
TinEdgeCursor* TIN_EdgeListPopLast(TinEdgeList* list);

// The TIN's edge-test list: a new cursor at its end (none when memory runs out, and the side
// is then not tested), the most recently queued cursor (last in, first out) and the oldest.
TinEdgeCursor* TIN_QueueEdge(TinContext* tin, TinEdgeRef edge);
TinEdgeCursor* TIN_PopEdge(TinContext* tin);
TinEdgeCursor* TIN_PopEdgeFirst(TinContext* tin);
// Frees a cursor (none ignored): 0.
int32_t TIN_FreeEdge(TinEdgeCursor* edge);
// Frees every record of the TIN's edge-test list.
void TIN_ClearEdges(TinContext* tin);

// ---- Loading and testing --------------------------------------------------------------------
// Reads the quadrilateral of the cursor's side: nodes, x and y of A, C, B and D, the mask state
// of both triangles, and whether the side is fixed (a mark or a hull side; or a boundary
// between a masked and an unmasked triangle, unless the unmasked one has a vertex without a
// height). 0, or -1 after the non-fatal "Invalid Edge cursor" for none.
int32_t TIN_LoadEdgeCursor(TinEdgeCursor* edge);
// The same, and the heights of the four vertices and, across each outer side, the triangle
// and its far vertex.
int32_t TIN_LoadEdgeCursorFull(TinEdgeCursor* edge);
// The default edge test: 1 keep the side, 0 swap it. A side is kept at the hull, when it is
// fixed in line mode, when D does not lie strictly inside the circle through C, A and B, and
// when the quadrilateral is not strictly convex. The signs are exact.
int32_t TIN_TestEdge(TinEdgeCursor* edge);
// 1 when the two triangles form a strictly convex quadrilateral (0 at the hull).
int32_t TIN_EdgeIsConvex(TinEdgeCursor* edge);

// ---- The repair -----------------------------------------------------------------------------
// Empties the edge-test list, handing each side that fails the TIN's edge test to TIN_SwapTest
// with the flag. 1 when a side was handed over. After 10 x triangles sides handed over the
// pass stops with a warning, leaving the rest untested.
int32_t TIN_SwapPass(TinContext* tin, int32_t flag);
// The swap pass with flag 1, then the insertion of the split points it queued: the number of
// swaps the pass made.
int32_t TIN_Retriangulate(TinContext* tin);

// ---- Turns around a node --------------------------------------------------------------------
// The hull side reached by turning around the end node of side s of triangle t (Next) or around
// its start node (Prev), triangle by triangle; (0, -1) after a non-fatal message when no hull
// side is reached within 3 x triangles steps (an interior node, or damaged records).
TinEdgeRef TIN_FanToHullNext(TinContext* tin, int32_t t, int32_t s);
TinEdgeRef TIN_FanToHullPrev(TinContext* tin, int32_t t, int32_t s);
