// TIN engine: insertion of mass points and of stored nodes, one at a time.
//
// A point is located with a cursor, then, by where it falls: it is the node it coincides with
// (nothing is written), it splits the triangle that holds it into three, it splits the edge it
// lies on (and the triangle on each side of it), or, beyond the hull, it is joined by a fan of
// new triangles to every hull side it sees. The sides that may have lost the empty-circle
// property are queued and TIN_Retriangulate repairs them; the cursor then stands on the node.
//
// While the TIN has no triangle, every node it holds waits: the first three nodes that are not
// collinear make triangle 1 (clockwise, hull sides 0), and the waiting nodes are then inserted
// in node order. The signs of every orientation test are exact; the tolerances of the cursor
// decide when a point counts as lying on a node or a side.
#pragma once
#include <cstdint>

#include "tinio/context.h"
#include "tinio/cursor.h"
#include "tinsys/edgetest.h"

// Inserts a point (x, y, and z in the caller's scale): the number of the new node, or of the
// node it coincides with; 0 when it cannot be placed (coordinates not finite, after a
// non-fatal message; a walk that was stopped).
int32_t TIN_AddPoint(TinContext* tin, const TinPoint& point);
// Inserts a node already stored in the node records (node count unchanged): the node, or the
// node it coincides with; 0 when it cannot be placed.
int32_t TIN_AddNode(TinContext* tin, int32_t node);
// The same at a cursor located on the point right before, whose results are used as they
// stand.
int32_t TIN_AddPointAtCursor(TinCursor* cursor, const TinPoint& point);
int32_t TIN_AddNodeAtCursor(TinCursor* cursor, int32_t node, double x, double y);
// A walk step routine that ends the walk after its first triangle: sets the status to 0, 0.
int32_t TIN_StopWalk(TinCursor* cursor, int32_t* status, const double* weights, int32_t previous_position,
                     int32_t node);
// Sets the cursor's position to the first of N1, N2, N3 whose x and y both lie closer than the
// TIN's snap tolerance (item 4) to the cursor's point: the position (unchanged when none).
int32_t TIN_SnapToVertex(TinCursor* cursor);
