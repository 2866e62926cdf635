// tinsys internals: messages, and the small geometry shared by the insertion and the swap.
#pragma once
#include <cstdint>

#include "mobase/mes.h"
#include "tinio/context.h"
#include "tinio/records.h"
#include "tinsys/edgetest.h"

namespace tinsys_impl {

inline void say(const char* routine, int level, const char* text) { TIN_Message(routine, level, text); }

// x and y of a node.
inline void node_xy(TinContext* tin, int32_t node, double* xy) {
  xy[0] = xy[1] = 0;
  TIN_GetXY(tin, node, xy);
}

// The doubled area of the triangle (p1, p2, p3) of three nodes, positive exactly when they are
// clockwise.
double area2_of(TinContext* tin, int32_t n1, int32_t n2, int32_t n3);

// The render routine of the TIN (option 19) for a triangle whose records or mask changed.
inline void changed(TinContext* tin, int32_t triangle) {
  if (tin->render) tin->render(tin, triangle);
}

// Marks stale, after triangles a and b changed inside the box of their nodes: with a battery
// every cursor the invalidation reaches, else cursors A and B when they stand on a or b.
void invalidate(TinContext* tin, const double* box, int32_t a, int32_t b);

// The box (xmin, ymin, xmax, ymax) of up to four nodes (0 ends the list).
void box_of(TinContext* tin, const int32_t* nodes, int count, double* box);

}  // namespace tinsys_impl
