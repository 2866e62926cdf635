// punwrk: the PUNDRA worker: extent, value source, the points sorted by cell, and the rule
// that decides each cell as the sorted points pass (by weight, then count, then value).
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "gridsys/sort.h"

// A point of the sort (5 words, the first three used): its cell and its value (32-bit integer,
// or single-precision bits for a float grid).
struct PunPoint {
  int32_t col;  // 1 .. ncols
  int32_t row;  // 1 .. nrows, from the bottom
  int32_t value;
  int32_t unused[2];
};
static_assert(sizeof(PunPoint) == 20, "a point record is five words");

// Sort block and cell state: what the sort's call-backs need (the sort passes no context).
struct PunSortBlock {
  int32_t lab_unit = 0;
  int32_t type = 1;   // 1 integer, 2 float
  const std::vector<int32_t>* values = nullptr;  // value word by label number; null: the numbers
  int32_t nrows = 0, ncols = 0;
  GrsFrame frame;             // origin and cell size
  double shift = 0;           // edge shift (0 for the entire coverage)
  double upper[2] = {0, 0};   // the grid's upper-right corner
  int32_t failure = 0;        // status of a failed read that ended the input, 0 none
  // Cell state. The row being written is `at_row`; its cells without points hold the
  // background already.
  int32_t at_row = 0;
  bool in_cell = false;       // a cell is being decided (false before the first point)
  int32_t cur_row = 0, cur_col = 0;
  double run_value = 0;       // the current run of equal values in the cell
  int32_t run_count = 0;
  double best_value = 0, best_weight = 0;
  int32_t best_count = 0;
};
extern PunSortBlock punscm;

constexpr double kPunNoWeight = -9.999e35;  // the best weight of a cell before any run ended

// The worker. Texts: cover (128), item (42), lookup table (128), lookup item (42), weight table
// (128), grid (128). origin (x, y) and nrows, ncols are filled when nrows is 0 on entry (the
// entire coverage). cell (width, height); background 1 NODATA, 0 ZERO. Status 0, or negative
// (the failure has been reported).
void PUNWRK(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
            const double cell[2], int32_t& nrows, int32_t& ncols, const int32_t& background, int32_t& status);
// Fills the sort block, sorts the points by cell and writes the grid (created by celcre_)
// through PUNCEL; values: the value word of each label by number (null: the numbers). Status
// 0, or negative when a read or the sort failed (reported).
void PUNSRT(const int32_t& lab_unit, const std::vector<int32_t>* values, const int32_t& type,
            const double origin[2], const double cell[2], const int32_t& nrows, const int32_t& ncols,
            const double& shift, const double& upper_x, const double& upper_y, int32_t& status);
// The sort's call-backs: the next point inside the grid (end 1 when there is none), the
// comparison (row descending, column ascending, value ascending), and the cell rule, which
// takes the sorted points one by one and, with the closing record (column 1, row 0), ends the
// grid.
void PUNRDL(int32_t* rec, int32_t& end);
int32_t PUNCMP(const int32_t* a, const int32_t* b);
void PUNCEL(const int32_t* rec);
