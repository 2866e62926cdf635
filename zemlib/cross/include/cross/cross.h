// cross: how two segments of a scan line lie to each other (contact kind, side, point).
#pragma once
#include <cstdint>

// Relation codes returned by CROSS.
enum CrossRelation : int32_t {
  kCrossNone = 1,       // no contact
  kCrossEnd2On1 = 2,    // an end of segment 2 lies inside segment 1
  kCrossEnd1On2 = 3,    // an end of segment 1 lies inside segment 2
  kCrossInterior = 4,   // they cross at an interior point of both
  kCrossOverlap = 5,    // they overlap along a piece of line
  kCrossSharedEnd = 6,  // they share an end point
};

// Segment 1 runs from (x1, y1) to (x2, y2), segment 2 from (x3, y3) to (x4, y4). Returns the
// relation; (x, y) is the contact point where the relation gives one, else (0, 0). side: -1
// segment 1 lies left of segment 2, 1 right, 0 they touch, cross or overlap, or their y
// ranges do not overlap.
int32_t CROSS(const double& x1, const double& y1, const double& x2, const double& y2, const double& x3,
              const double& y3, const double& x4, const double& y4, double& x, double& y, int32_t& side);

// Moves point A along the segment A-B to the height ynew.
void CRSCUT(double& xa, double& ya, const double& xb, const double& yb, const double& ynew);
// A horizontal segment from x = l to x = r (l <= r) at height h against a segment with the
// given lower and upper ends: contact x, side of the horizontal segment, relation.
// Ends are (x, y) pairs.
void CRSHOR(const double& l, const double& r, const double& h, const double* lower, const double* upper,
            double& xp, int32_t& side, int32_t& relation);
// Two horizontal segments l1..r1 and l2..r2 at one height.
void CRSHH(const double& l1, const double& r1, const double& l2, const double& r2, int32_t& side,
           int32_t& relation);
