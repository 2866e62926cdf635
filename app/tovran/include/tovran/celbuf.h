// celbuf: TOVRAN's row buffer of candidate values per cell: the lengths that carried each
// value into a cell of the current row, and the choice of each cell's value when the row is
// flushed to the cell writer (gridsys/celwrt.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One candidate of a cell: a value with the total length (cell units) that carried it into the
// cell. The cell record holds the first candidate that reached the cell in this row; further
// candidates are nodes of the row's pool, each new one inserted directly behind the cell
// record, so a chain runs from the most recently added to the earliest. A cell whose length is
// 0 is empty, whatever its value.
struct CelCell {
  double value;
  float length;
  int32_t next;  // pool index of the next candidate, 0 none
};

// Row buffer block.
struct CelRowBlock {
  int32_t ncols = 0;
  CelCell* cells = nullptr;       // ncols records, column c at c - 1
  std::vector<CelCell> nodes;     // further candidates of the current row; [0] unused
  std::vector<int32_t> touched;   // columns (0-based) that hold a candidate, first reach order
  float tolerance = 0.0f;         // lengths (cell units) at or below it are ignored
};
extern CelRowBlock celrow;

// Room kept in `touched` beyond the columns, for the sweep's batches of pieces.
constexpr size_t kCelBatch = 2048;

// Allocates the row of `ncols` empty cell records and sets the tolerance, in cell units for
// every cell size (width, height). Status 0, or -1 (message issued) when there is no memory.
void celini_(const int32_t& ncols, const double cell[2], int32_t& status);
// The same for a row buffer of its own that serves only columns first .. last (from 1) of a
// row of ncols: only their records are used. False when there is no memory (no message).
bool celini(CelRowBlock& b, int32_t ncols, int32_t first, int32_t last);
// Gives the buffer's memory back.
void celfre(CelRowBlock& b);
// Empties every cell of the row.
void celrst();
void celrst(CelRowBlock& b);
// Adds a length with a value to a cell (column from 1). A column outside the row, or a length
// not above the tolerance, is ignored. Status 0, or -1 when no memory is left for a candidate.
// The common cases (an empty cell, the cell's own value) are handled here; celadn adds to a
// cell that holds another value.
void celadn(CelCell& cell, const float& length, const double& value, int32_t& status);
void celadn(CelRowBlock& b, CelCell& cell, const float& length, const double& value, int32_t& status);
[[gnu::always_inline]] inline void celadd_(const int32_t& col, const float& length, const double& value,
                                           int32_t& status) {
  CelRowBlock& b = celrow;
  status = 0;
  if (col < 1 || col > b.ncols || !(length > b.tolerance)) return;
  CelCell& c = b.cells[col - 1];
  if (c.length == 0.0f) {
    b.touched.push_back(col - 1);  // room for every column is reserved
    c.length = length;
    c.value = value;
  } else if (c.value == value) {
    c.length += length;
  } else {
    celadn(c, length, value, status);
  }
}
// The winning candidate of a non-empty cell: the highest weight, then the longest length, then
// the cell record's own candidate, then the most recently added.
void celwin(const CelCell& cell, double& value);
void celwin(const CelRowBlock& b, const CelCell& cell, double& value);
// Chooses every cell's value and writes the row (row number from 1 at the bottom). Empty cells
// receive the background.
void celflu_(const int32_t& row);
