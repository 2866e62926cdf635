// cell: the row buffer of candidate values per cell, and the grid writer that stores rows of
// the output grid from the top row down.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "base/fstr.h"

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

// Value of an empty cell record, as the row buffer keeps it.
constexpr double kCelEmpty = -9999.0;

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

// Grid writer block.
struct CelGridBlock {
  int32_t handle = 0;  // the grid being written, 0 none
  int32_t type = 1;    // 1 integer, 2 float
  int32_t nrows = 0, ncols = 0;
  std::vector<uint32_t> row;  // one output row of int32 or float bits
  int32_t ifill = 0;   // background of an integer grid
  float ffill = 0.0f;  // background of a float grid
  int32_t features = 0;
  bool ask = true;     // an existing grid may be replaced after asking; false: refused
  std::atomic<bool> failed{false};  // a row or the close failed: the grid was not completed
  std::thread::id creator;            // the thread that created the grid (it reports failures)
  bool clean = false;  // the row holds the background in every column (see celflu_)
};
extern CelGridBlock celgrd;

// Whether celcre_ may ask to replace an existing grid (runs without prompts pass false).
void celask(bool ask);
// Creates the output grid: name (128), type (1 integer, 2 float), cell (width, height), origin
// (x, y), rows, columns, background (1 NODATA, 0 ZERO) and the feature count kept for the
// close. An existing grid is replaced, once the new one is complete, only when the user says
// so; otherwise status -1. The grid is built under a temporary name, so nothing of it appears
// until its bottom row is stored.
void celcre_(Fstr grid, const int32_t& type, const double cell[2], const double origin[2],
             const int32_t& nrows, const int32_t& ncols, const int32_t& background,
             const int32_t& features, int32_t& status);
// Stores one value (row index from 0 at the bottom, column index from 0); -9999 is the empty
// mark and stores the background. The row is written after its last column; the grid is
// completed after the bottom row.
void celsto(int32_t k, int32_t i, double value);
void celsto_(const int32_t& row, const int32_t& col, const double& value);
// The parts of celsto: the background into the whole output row, a data value into one
// column (no empty mark), and the write of the row with index k. Only celfil, and celflu_
// after its write, leave the row clean (background everywhere); the other two do not.
void celfil();
inline void celput(int32_t i, double value);
void celend(int32_t k);
// The same for a row held elsewhere (ncols words of cell bits).
void celend(int32_t k, const uint32_t* row);
// The bits of a data value in a grid of the type (1 integer, 2 float), as celput stores them.
inline uint32_t celbits(int32_t type, double value);
// Closes a grid that is still being written: it is discarded, and an old grid of its name
// stays as it was.
void celcls();

inline uint32_t celbits(int32_t type, double value) {
  uint32_t bits;
  if (type == 1) {
    // Truncated toward zero; the worker has checked the range, this only keeps the conversion
    // defined for other callers.
    double t = value;
    int32_t v = !(t > -2147483648.0) ? INT32_MIN : (t >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(t));
    std::memcpy(&bits, &v, 4);
  } else {
    float v = static_cast<float>(value);
    std::memcpy(&bits, &v, 4);
  }
  return bits;
}

inline void celput(int32_t i, double value) {
  CelGridBlock& g = celgrd;
  g.clean = false;
  if (i < 0 || i >= g.ncols) return;
  g.row[static_cast<size_t>(i)] = celbits(g.type, value);
}
