// tovswp: the scan-line sweep that burns the sorted line segments into grid rows.
#pragma once
#include <cstdint>

// A segment in cell units, upper end first, as the sorted scratch file holds it (10 words).
// The coordinates are doubles: in single precision a line through a cell's corner can miss
// the corner by far more than the length tolerance (a ten-thousandth of a cell at x' = 3000),
// and then burn a cell it only touches.
struct TovSegment {
  double ux, uy;  // upper end point
  double lx, ly;  // lower end point
  int32_t value;  // 32-bit integer, or single-precision bits for a float grid
  int32_t spare;  // 0
};
static_assert(sizeof(TovSegment) == 40, "a segment record is ten words");
constexpr int32_t kTovWords = 10;

constexpr int32_t kTovSlots = 5000;   // records of the active-segment table
constexpr int32_t kTovMapWords = 156; // occupancy map: 4992 usable slots

// What the sweep derives once for an active segment.
struct TovDerived {
  double value;   // the cell value
  double slope;   // dx' / dy' (0 for a horizontal segment)
  double slack;   // columns this close to the segment's part in a row are measured too
  int32_t first;  // the segment's whole column range within the grid (may be empty)
  int32_t last;
};

// Active-segment table: the records of the segments active in the current row, by slot.
struct TovActiveBlock {
  TovSegment seg[kTovSlots + 1] = {};  // slot s at [s]
  TovDerived derived[kTovSlots + 1] = {};
  int32_t map[kTovMapWords] = {};
};

// Sweeps the rewound scratch file from the top row down into the cell buffer and the output
// grid. Status 0; -1 the row buffer could not be allocated; -3 the active table is full
// ("Segment scratch space full./&Regrid with a narrower grid."), a cell ran out of memory, or
// the scratch file could not be read back ("Unable to sort the line segments.").
// The cells are measured in strips of columns, on threads of their own when the grid is wide
// enough; the grid is the same for any number of strips.
void TOVSWP(const int32_t& unit, const int32_t& type, const int32_t& nrows, const int32_t& ncols,
            const double cell[2], int32_t& status);
// Sets the number of strips of later sweeps (at most one per column; without a weight
// table); 0 chooses by the grid's width and the processor.
void tovswp_strips(int32_t n);
// Clips the segment (upper, lower: x', y' pairs) to the cell of column `col` and row `row`
// and adds its length there with the value. Status 0, or -1 when the cell buffer could not
// store the length.
void TOVCEL(const double upper[2], const double lower[2], const double& col, const double& row,
            const double& value, int32_t& status);
// Measures n pieces against the unit cell, in the cell's local coordinates (u1, v1 the upper
// end, u2, v2 the lower), exactly as TOVCEL does: length[k] is the clipped length, 0 when the
// piece misses the cell or lies on its upper edge. Where the processor has wide vectors they
// measure four pieces at once with the same double-precision operations; `vector` false takes
// the plain loop (for the tests that compare the two).
void tovclp(const double* u1, const double* v1, const double* u2, const double* v2, double* length, int32_t n,
            bool vector = true);
