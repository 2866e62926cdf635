// vecgrid: the grid vectoriser's reader: opening the grid and sizing its band, the line-cell
// mask, the thinning of the whole grid (THIN), and the segments handed out in sweep order as
// the cell classes of each row are made (vecemit).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/fstr.h"
#include "korvel/vecthin.h"

// NODATA in the values array, and as the segment stream hands it out.
constexpr int32_t kVecNodata = -2147483647;
constexpr int32_t kVecNodataOut = -9999;
// Bytes that all arrays of one band may take at most: the default, and the environment
// variable that replaces it (a positive integer; anything else keeps the default). A band
// always holds the rows its steps look at, whatever the budget.
constexpr int64_t kVecBandBudget = 20000000;
constexpr const char* kVecBudgetVariable = "KORVEL_BAND_BUDGET";
// Segments that one call of vec_run_band hands over at most.
constexpr int32_t kVecBatch = 8;
// The overflow list starts with room for this many segments and grows by as many.
constexpr int32_t kVecOverflowStep = 50;

// One segment: from (near, earlier in sweep order) and to (far), with the value it carries.
struct VecSegment {
  double from[2];
  double to[2];
  int32_t value;
};

// The vectoriser's process-wide block: the settings kept for the whole run, the band, where
// the emission scan is, the thinned grid, and the segments waiting to be handed out.
struct VecBlock {
  // Settings.
  int32_t open = 0;       // a grid is open
  int32_t layer = 0;      // cell-layer handle, 0 when none is open
  double cell[2] = {};    // cell width and height, 7 significant digits
  double x0 = 0, y0 = 0;  // centre of the top-left cell, 12 significant digits
  int32_t R = 0, C = 0;   // rows and columns of the window
  int32_t all_cells = 0, thin = 0, filter = 0, variant = 0, itemflag = 0;
  double minimum = 0;     // the grid's smallest data value
  int32_t T = 0;          // thickness in cells
  int32_t distmap = 0;    // thinning starts with the distance map
  int32_t B = 0;          // rows of the band (the ring the cell classes are made in)
  int32_t L = 0;          // rows a band emits (as many as it holds)
  int32_t oneband = 0;    // the whole grid fits in one band
  int32_t wide = 0;       // more than 65533 columns with THIN (sizing only)
  int64_t budget = kVecBandBudget;
  std::vector<int32_t> rowbuf;  // one grid row (C + 2 values)
  // The thinned grid (THIN), from the first segment asked for to the end.
  std::unique_ptr<ThinGrid> grid;
  std::vector<uint64_t> rowbits;  // one row of its bits
  std::vector<uint32_t> fill;     // the next filled cell: row, column, value (empty at the end)
  // The emission scan.
  int32_t started = 0;    // the bands are set up
  int32_t band = 0;       // band number, 0 before the first
  int32_t next_band = 0;  // first row of the next band
  int32_t scan_row = 0, scan_col = 0;  // where the emission scan goes on
  int32_t done = 0;       // every band is done: only the end is left
  // Segments.
  VecSegment batch[kVecBatch] = {};
  int32_t batch_count = 0, batch_next = 0;
  std::vector<VecSegment> overflow;  // wait for the end of the row
  size_t overflow_next = 0;
  int32_t flush = 0;                 // a row has ended: the overflow list goes out first
};
extern VecBlock vecblk;

// The band budget in bytes: the environment variable when it holds a positive integer.
int64_t vec_band_budget();

// NUL-terminated side.
// The box and the cell size (width, height) of the window the grid is read in: the grid
// settings' window and cell size, or the grid's own. False when the grid cannot be opened
// (opening it for the segments then reports why).
bool vec_grid_extent(const char* name, double box[4], double cell[2]);
// Opens the grid and sizes the band: as many rows as the budget holds (the whole grid when it
// fits), fewer while a trial allocation of one and a half times the band fails; gives the
// layer handle, the cell width as the grid settings or the layer give it (before its
// reduction to 7 digits) and the value type. Returns 0; every failure is fatal.
int32_t vec_open_grid(int32_t* handle, const char* name, int32_t all_cells, int32_t thin, int32_t filter,
                      int32_t thin_variant, int32_t itemflag, double thickness, double* cellsize,
                      int32_t* valuetype);
// The next segment: 0 with one segment (counter + 1), 1 at the end. Input pair 1 becomes 0, 0;
// value is written only with the item flag (NODATA as -9999).
int32_t vec_next_segment(int32_t* counter, double near_pt[2], double far_pt[2], int32_t pair1[2],
                         int32_t* value);
// Fills the batch: the number of segments in it, 0 at the end.
int32_t vec_run_band();
// Closes the cell layer and frees whatever is still held.
void vec_close();

// Places a segment into the batch, or into the overflow list (it starts at a corner point
// below the current row). The batch is kept in sweep order of the from points.
void vec_put_batch(const VecSegment& s);
void vec_put_overflow(const VecSegment& s);

// Fixed-field side.
void VECOPN(Fstr grid, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, const int32_t& itemflag, const double& thickness, double& cellsize,
            int32_t& valuetype, int32_t& status);
// eof: 0 with a segment, 1 at the end.
void VECNXT(int32_t& counter, double* near_pt, double* far_pt, int32_t* pair1, int32_t& value, int32_t& eof);
void VECCLS();
