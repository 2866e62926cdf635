// TIN engine: cursors, the battery of cursors, and point location.
//
// A cursor stands in one triangle with the barycentric weights of its point; TIN_MoveCursor
// walks it to a new point from triangle to neighbouring triangle along the straight line from
// its previous position. An open TIN keeps cursor A (point questions), cursor B (line and
// profile walks) and, on request, a battery: a grid of cursors over the TIN's box plus eight
// for the regions around it, so that every point question starts near its point.
#pragma once
#include <cstdint>
#include <vector>

#include "tinio/context.h"

// Walk routines of a cursor (all optional). The step routine is called after each step: while
// walking with the weights of the crossing on the side being left (order N1, N3, N2 of the
// triangle left) and the node of that triangle where the crossing lies (0 inside the side);
// when the walk has ended with the point's final weights and position. It ends the walk by
// setting the status to 0.
using TinWalkBefore = void (*)(TinCursor* cursor);
using TinWalkStep = int32_t (*)(TinCursor* cursor, int32_t* status, const double* weights, int32_t previous_position,
                                int32_t node);
using TinWalkAfter = void (*)(TinCursor* cursor);

// Indices of the barycentric arrays, which hold N1, N3, N2 in this order.
inline constexpr int kTinW1 = 0, kTinW3 = 1, kTinW2 = 2;

struct TinCursor {
  TinContext* tin = nullptr;       // the TIN walked
  void* work = nullptr;            // work buffer of an engine, released with the cursor (free)
  double box[4] = {-1e38, -1e38, 1e38, 1e38};  // the region the cursor serves
  double v[6] = {0, 0, 0, 0, 0, 0};  // x, y of N1, N2, N3
  double coef[6] = {0, 0, 0, 0, 0, 0};  // (x1-x2), (y1-y2), (x2-x3), (y2-y3), (x3-x1), (y3-y1), over D
  double anchor[2] = {0, 0};       // start of a line walk; the point a relocation locates
  double point[2] = {0, 0};        // the point of the last walk
  double coord[3] = {0, 0, 0};     // barycentric coordinates of the point (N1, N3, N2)
  double weight[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};  // weights of the position (N1, N3, N2)
  double tol[3] = {1e-8, 1e-8, 1e-8};              // tolerances of the three coordinates
  double area2 = 0;                // doubled area D of the triangle
  TinWalkBefore before = nullptr;
  TinWalkStep step = nullptr;
  TinWalkAfter after = nullptr;
  float z[3] = {0, 0, 0};          // heights of N1, N2, N3
  float z_at_cursor = 0;           // last result of the height engine
  int32_t previous = 0;            // triangle of the previous step
  int32_t triangle = -9;           // current triangle
  int32_t nodes[3] = {0, 0, 0};    // N1, N2, N3
  int32_t seed = 1;                // set with the triangle to load by the battery seeding
  int32_t to_load = 1;             // when positive, the next walk starts by loading it
  int32_t exit_side = 0;           // hull side (1-3) the point lies outside of, 0 inside
  int32_t position = 0;            // k when the point stands on node Nk, else 0
  int32_t side = 0;                // k when the point lies on side k, 0 inside
  int32_t entry_side = 0;          // side the weights' point lies on (0 none)
  int32_t edge_kind = 0;           // kind of the last edge crossed
  uint8_t stale = 0;               // the triangle's data must be read again before use
  uint8_t masked = 0;              // the current triangle is masked
  uint8_t outside = 0;             // the point lies outside the TIN surface
  uint8_t loaded = 0;              // the last step loaded a triangle
  uint8_t nodata_vertex = 0;       // a vertex height is nodata
};

// Cells come first, column by column (cell of column c, row r at r + c x rows), then the
// outside cursors: left-below, left, left-above, below, above, right-below, right,
// right-above. The battery box reaches 5.5 % of the TIN's width and height beyond its low
// sides and 4.5 % beyond its high sides.
struct TinBattery {
  double x0 = 0, width = 0, y0 = 0, height = 0;
  double cols_per_unit = 0, rows_per_unit = 0;
  std::vector<TinCursor*> cursors;
  int32_t rows = 0, columns = 0;
  int32_t outside[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// ---- Cursors ---------------------------------------------------------------------------------
// A new cursor of the TIN (none when memory runs out); FreeCursor releases one (none ignored).
TinCursor* TIN_CreateCursor(TinContext* tin);
void TIN_FreeCursor(TinCursor* cursor);
// Walks the cursor to the point (x, y): 0. A walk needs a triangle: on a TIN without one the
// cursor is left outside and -1 is returned, as it is after the non-fatal message of a walk
// that took more than 3 x triangles steps. A triangle without area on the way is the fatal
// "Numerical problems with triangle %1% area:%2%.".
int32_t TIN_MoveCursor(TinCursor* cursor, const double* point);
// Ends a walk on a side about to be crossed (the bounce guard): the point on the nearest node
// when it lies within tolerance of one, else on that side with its coordinates as weights.
void TIN_ForceEdgeHit(TinCursor* cursor, int32_t side);
// 1 when the cursor's triangle is not masked or a triangle around its node Nk is unmasked.
int32_t TIN_VertexVisible(TinCursor* cursor, int32_t k);

// ---- Point location --------------------------------------------------------------------------
// The cursor walked to the point, chosen by the TIN's locate routine: cursor A
// (TIN_LocateByCursor) or the battery cell's (TIN_LocateByBattery).
TinCursor* TIN_Locate(TinContext* tin, const double* point);
TinCursor* TIN_LocateByCursor(TinContext* tin, const double* point);
TinCursor* TIN_LocateByBattery(TinContext* tin, const double* point);
// Stores the anchor in cursor B and walks it to the point.
TinCursor* TIN_WalkCursorB(TinContext* tin, const double* anchor, const double* point);
// Cursor B's walk routines; Take returns them and clears them.
void TIN_SetWalkRoutines(TinContext* tin, TinWalkBefore before, TinWalkStep step, TinWalkAfter after);
void TIN_TakeWalkRoutines(TinContext* tin, TinWalkBefore* before, TinWalkStep* step, TinWalkAfter* after);

// ---- The battery -----------------------------------------------------------------------------
// Builds the battery of the TIN's battery size (9 when below 1) and installs its locate
// routine: 0 (also for an empty TIN, which gets none), -2 after the non-fatal "Invalid
// Tin-Box" for a TIN with triangles whose box has no width or height, -3 out of memory.
int32_t TIN_CreateBattery(TinContext* tin);
// Gives each cell its box and a start triangle near its centre: 0, or -1 without a battery.
int32_t TIN_SeedBattery(TinContext* tin);
void TIN_FreeBattery(TinBattery* battery);
// The index in the cursor array of the cursor that serves a point.
int32_t TIN_BatteryCell(const TinBattery* battery, const double* point);

// ---- Invalidation ----------------------------------------------------------------------------
// Marks stale the cursors standing in triangle a or b: the battery cells overlapping the box
// (xmin, ymin, xmax, ymax), the eight outside cursors and cursor A; cursor B is walked again
// to its point from its triangle's centre, without its walk routines.
void TIN_InvalidateCursors(TinContext* tin, const double* box, int32_t a, int32_t b);
// Marks every battery cursor, A and B stale.
void TIN_InvalidateAllCursors(TinContext* tin);
// Locates the cursor's anchor and takes over the found cursor's place (triangle, vertices,
// weights, flags ...), keeping its own box, point, anchor and walk routines: 0, -1 for none.
int32_t TIN_RelocateCursor(TinCursor* cursor);
