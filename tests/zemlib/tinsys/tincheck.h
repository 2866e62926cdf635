// The invariants of a TIN's triangulation, for the engine's tests and its fuzz target.
#pragma once
#include <string>

#include "tinio/context.h"

namespace tincheck {

// The faults of the triangulation, one line each (empty when there is none): a triangle that
// is not clockwise with a positive area (exact sign), a node number out of range, a node in no
// triangle, an entry whose partner does not name it back with the same kind, an interior edge
// whose far apex lies strictly inside the circle of the triangle (exact), and a triangle count
// other than 2 N - h - 2 (h the hull sides). A TIN without triangles must have fewer than three
// nodes or all of them collinear.
std::string faults(TinContext* tin);

}  // namespace tincheck
