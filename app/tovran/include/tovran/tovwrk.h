// tovwrk: the TOVRAN worker: extent, value source, segments sorted from the top down, sweep.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "gridsys/sort.h"

// Sort block: what the sort's call-backs need, filled by TOVSRT (the sort passes no context).
struct TovSortBlock {
  GrsArcs arcs;          // the ARC file, the current arc, a failure that ended the input
  int32_t channel = 0;   // GET channel of the value item, 0 none
  int32_t type = 1;      // 1 integer, 2 float
  GrsFrame frame;        // origin and cell size
  double xlim = 0, ylim = 0;      // ncols + 1 and nrows + 1
  double box_xmax = 0, box_ymax = 0;
  double shift = 0;               // inward move (cell units) of segments along the box's xmax or ymax
  std::vector<double> pts;        // the current arc's vertices in cell units, x', y' pairs
  std::vector<uint8_t> edge;      // per vertex: 1 on the box's xmax, 2 on its ymax
  int32_t value = 0;              // the current arc's cell value (integer or float bits)
};
extern TovSortBlock tovscm;

// What TOVRAN says when its segments cannot be sorted or read back.
inline constexpr const char* kTovUnsorted = "Unable to sort the line segments.";

// The worker. Texts: cover (128), item (42), lookup table (128), lookup item (42), weight table
// (128), grid (128). origin (x, y) and nrows, ncols are filled when nrows is 0 on entry (the
// entire coverage). cell (width, height); background 1 NODATA, 0 ZERO. Status 0, or negative
// (the failure has been reported).
void TOVWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid,
            double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols,
            const int32_t& background, int32_t& status);
// Fills the sort block and sorts every segment of the arc file into the scratch file. Status
// 0, or negative when a read, the sort or a write failed (reported).
void TOVSRT(const int32_t& arc_unit, const int32_t& channel, const int32_t& type,
            const double origin[2], const double cell[2], const int32_t& nrows, const int32_t& ncols,
            const double box[4], const int32_t& scratch, int32_t& status);
// The sort's call-backs: the next segment record (end 1 when there is none) and the comparison
// (upper y' descending, then upper x' ascending) of TOVRAN's records, whose coordinates are
// doubles. The writer is TOVWRS; TOVCMP is the same comparison for records in single precision
// (gridsys/sort.h).
void TOVRDS(int32_t* rec, int32_t& end);
int32_t TOVCMD(const int32_t* a, const int32_t* b);
