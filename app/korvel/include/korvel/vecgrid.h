// vecgrid: the grid vectoriser's reader: opening and sizing the grid, cutting and loading bands,
// the line-cell mask and its filter, and the segments handed out in sweep order.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"

// NODATA in the values array, and as the segment stream hands it out.
constexpr int32_t kVecNodata = -2147483647;
constexpr int32_t kVecNodataOut = -9999;
// Bytes that all arrays of one band may take: the default, and the environment variable that
// replaces it (a positive integer; anything else keeps the default).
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

// A band array of rows x columns cells (mogridio's two-dimensional allocator), freed with it.
class Plane {
 public:
  Plane() = default;
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  ~Plane() { reset(); }
  // False when memory is short.
  bool allocate(int32_t rows, int32_t cols, int32_t elsize);
  void reset();
  bool empty() const { return rows_ == nullptr; }
  template <typename T>
  T* row(int32_t r) const {
    return static_cast<T*>(rows_[r]);
  }
  template <typename T>
  T* const* rows() const {
    return reinterpret_cast<T* const*>(rows_);
  }
  void swap(Plane& o) { std::swap(rows_, o.rows_); }

 private:
  void** rows_ = nullptr;
};

// The vectoriser's process-wide block: the settings kept for the whole run, the band arrays,
// the band being worked on, and the segments waiting to be handed out.
struct VecBlock {
  // Settings.
  int32_t open = 0;       // a grid is open
  int32_t layer = 0;      // cell-layer handle, 0 when none is open
  double cell[2] = {};    // cell width and height, 7 significant digits
  double x0 = 0, y0 = 0;  // centre of the top-left cell, 12 significant digits
  int32_t R = 0, C = 0;   // rows and columns of the window
  int32_t all_cells = 0, thin = 0, filter = 0, variant = 0, itemflag = 0;
  double minimum = 0;     // the grid's smallest data value
  int32_t T = 0;          // thickness in cells: context rows on each side of a band
  int32_t distmap = 0;    // thinning starts with the distance map
  int32_t B = 0;          // rows of every band array, borders included
  int32_t oneband = 0;    // the whole grid fits in one band
  int32_t wide = 0;       // distance components of 32 bits
  int64_t budget = kVecBandBudget;
  // Band arrays: B rows of C + 2 cells; column 0 and C + 1 are borders.
  Plane mask;    // line cells, then the skeleton, then the cell classes
  Plane mask2;   // filter marks, medial axis, neighbour counts
  Plane raw;     // the mask as read (thin)
  Plane P, Q;    // distance components, later the thinning codes (thin)
  Plane values;  // cell values (item flag)
  std::vector<uint16_t*> code1, code2;  // the thinning codes as 16-bit rows of P and Q
  std::vector<int16_t> enddir;          // end directions of the last own row (thin)
  std::vector<uint8_t> targets;         // cells below the last own row that its segments reach (thin)
  std::vector<int32_t> rowbuf;          // one grid row (C + 2 values)
  // The band being worked on.
  int32_t S = 0;          // first own grid row (0-based)
  int32_t remaining = 0;  // grid rows not yet cut into a band
  int32_t band = 0;       // band number, 0 before the first
  int32_t own = 0;        // own rows of the band
  int32_t n = 0;          // loaded rows
  int32_t base = 0;       // grid row of buffer row 1
  int32_t first_own = 0, last_own = 0;  // buffer rows
  int32_t scan_row = 0, scan_col = 0;   // where the emission scan goes on
  int32_t loaded = 0;     // a band is loaded and has rows left to emit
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
// Opens the grid and sizes the bands; gives the layer handle, the cell width as the grid
// settings or the layer give it (before its reduction to 7 digits) and the value type.
// Returns 0; every failure is fatal.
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
