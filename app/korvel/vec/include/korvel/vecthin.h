// vecthin: thinning the grid's line cells to a skeleton one cell wide: the tables (pattern
// classes, pass tables, medial-axis tables), the row steps of the distance map and the medial
// axis, and the sweeps over the whole grid that make the skeleton.
//
// The sweeps go over the whole grid, top down or bottom up, one after the other, each keeping
// only a few rows in memory and the rest in the rows of vecrows: the filter and the distance
// map's first pass top down; its second pass, the medial axis and the filling bottom up; then
// the peeling passes, alternately top down and bottom up, until a pass clears nothing, and the
// last pass with the final table. Every cell's result is what one sweep over the whole grid in
// memory would give it, whatever the band the rest of the vectoriser works in.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "korvel/vecrows.h"

// Medial-axis look-up tables, indexed [P][Q] with P, Q < 31; -1 is undefined. For a neighbour
// whose distance vector is the key, (ea, eb) is the vector (smaller component first) that a
// cell one axis step away must have to be covered by it, and (da, db) the same one diagonal
// step away.
constexpr int32_t kAxisSize = 31;
constexpr int32_t kAxisKeyMax = 900;  // largest squared length of a key
struct AxisTables {
  int16_t ea[kAxisSize][kAxisSize];
  int16_t eb[kAxisSize][kAxisSize];
  int16_t da[kAxisSize][kAxisSize];
  int16_t db[kAxisSize][kAxisSize];
};
// Fills the tables by their rule.
void vec_axis_build(AxisTables& t);

// The thinning's process-wide block: the look-up tables while the medial axis is made.
struct ThinBlock {
  std::unique_ptr<AxisTables> axis;
};
extern ThinBlock thnblk;

// Neighbour weights of the thinning codes, by direction W, NW, N, NE, E, SE, S, SW.
constexpr int32_t kThinWeight[8] = {32, 64, 128, 1, 2, 4, 8, 16};
constexpr int32_t kThinSet = 256;  // added to the code of a set cell

// Pattern class (1 .. 49) of a neighbour code 0 .. 255.
int32_t vec_pattern_class(int32_t code);
// A pass table: flag per neighbour code of the classes of the table for the variant.
enum PassTable : int32_t { kPassFill = 0, kPassPeel = 1, kPassFinal = 2 };
void vec_pass_table(int32_t which, int32_t thin_variant, uint8_t table[256]);

// The neighbour code of cell c from the bits of the row above, its own row and the row below.
int32_t vec_code_at(const uint64_t* up, const uint64_t* row, const uint64_t* down, int32_t c);

// Distance vectors: two 16-bit components P (column distance) and Q (row distance) to the
// nearest background cell found so far; a line cell starts at (65535, 65535). Components
// saturate there: a vector of 31 or more in either component always makes an axis cell, and
// no vector that long can take the place of a shorter one, so the axis is the same as with
// wider components.
constexpr uint16_t kDistTop = 65535;
// One row of the distance map (p, q; N = C + 2 cells, borders included) against the row next
// to it (pp, qp): each line cell (set bits of `line`) takes the shortest of its own vector and
// the candidates from that row, then from its right and its left neighbour.
void vec_dist_row(uint16_t* p, uint16_t* q, const uint16_t* pp, const uint16_t* qp, int32_t N, const uint64_t* line,
                  int32_t words);
// The axis cells of one row (bits, columns 1 .. C) among its line cells, from the distance
// vectors of the row above (pu, qu), the row (p, q) and the row below (pd, qd).
void vec_axis_row(const AxisTables& t, const uint16_t* pu, const uint16_t* qu, const uint16_t* p, const uint16_t* q,
                  const uint16_t* pd, const uint16_t* qd, const uint64_t* line, int32_t words, uint64_t* axis);

// The thinning of a whole grid.
struct ThinGrid {
  int32_t R = 0, C = 0;  // rows and columns of the grid
  int32_t filter = 0, distmap = 0, thin_variant = 0, item = 0;
  // The values a line cell holds, which a filled cell may take: with 1 every value but NODATA,
  // with 0 the values above 0 (0 and below are the background's).
  int32_t all_cells = 0;
  bool memory = true;  // the rows below stay in memory, else in scratch files
  // A thread of its own may read the grid's rows ahead of the first sweep, and make the
  // distance map's second half ahead of the medial axis in the second (the cells are the same).
  bool helper = false;
  // Gives the line-cell bits of grid row g (0 at the top; columns 1 .. C, the border columns
  // 0 and C + 1 clear, (C + 2 + 63) / 64 words) and, when `values` is not null, its C + 2
  // values (the border columns NODATA).
  std::function<void(int32_t g, uint64_t* bits, int32_t* values)> read_row;
  BitRows raw;        // out: the line cells as read
  BitRows filt;       // out: the line cells after the filter (only with the filter)
  BitRows skel;       // out: the skeleton
  ValueRows values;   // out (item): the values of the grid's rows, columns 0 .. C + 1
  BackRecords fills;  // out (item): each filled cell's row, column and the value it took,
                      // bottom row first, so that they read back top row first
  int32_t passes = 0;  // out: passes over the cells (filling and peeling)
};
// Runs every sweep; the inform-level messages "Filtering..." (with the filter) and
// "Thinning..." open them.
void vec_thin_grid(ThinGrid& t);
