// tovwrk: the TOVRAN worker: extent, value source, segments sorted from the top down, sweep.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"

// Sort block: what the sort's call-backs need, filled by TOVSRT (the sort passes no context).
struct TovSortBlock {
  int32_t arc_unit = 0;
  int32_t channel = 0;   // GET channel of the value item, 0 none
  int32_t type = 1;      // 1 integer, 2 float
  int32_t scratch = 0;   // unit of the scratch file that receives the sorted records
  double origin[2] = {0, 0};
  double cell[2] = {1, 1};
  double xlim = 0, ylim = 0;      // ncols + 1 and nrows + 1
  double box_xmax = 0, box_ymax = 0;
  double shift = 0;               // inward move (cell units) of segments along the box's xmax or ymax
  int32_t vertex = 0;             // current vertex of the current arc (0-based)
  int32_t left = 0;               // segments of the current arc still to be delivered
  int32_t maxpts = 0;             // vertices the arc buffer holds
  std::vector<int64_t> arc;       // the arc record buffer (8-byte aligned)
  std::vector<double> pts;        // the current arc's vertices in cell units, x', y' pairs
  std::vector<uint8_t> edge;      // per vertex: 1 on the box's xmax, 2 on its ymax
  int32_t value = 0;              // the current arc's cell value (integer or float bits)
  int32_t failure = 0;            // status of a failed read that ended the input, 0 none
  bool write_failed = false;      // a sorted record could not be written
};
extern TovSortBlock tovscm;

// The limits of the values a grid of each type can store.
constexpr double kTovIntMax = 2147483646.0;
constexpr double kTovIntMin = -2147483646.0;
constexpr double kTovFloatMax = 3.4028234663852886e38;
// Whether a grid of the type (1 integer, 2 float) can store the value: an integer grid takes
// kTovIntMin .. kTovIntMax, a float grid every value up to kTovFloatMax whose single-precision
// form lies above the lowest float (which is the grid's NODATA).
bool tovfit(int32_t type, double value);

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
// The sort's call-backs: the next segment record (end 1 when there is none), the comparison
// (upper y' descending, then upper x' ascending) of TOVRAN's records, whose coordinates are
// doubles (TOVCMD), and the writer of a sorted record. TOVCMP is the same comparison for
// records whose first two words are the upper end's x' and y' in single precision (MESKIL's).
void TOVRDS(int32_t* rec, int32_t& end);
int32_t TOVCMD(const int32_t* a, const int32_t* b);
int32_t TOVCMP(const int32_t* a, const int32_t* b);
void TOVWRS(const int32_t* rec);
