// celwrt: the cell writer of the gridding commands: creates the output grid, stores rows of it
// from the top row down, and completes it after the bottom row.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "base/fstr.h"

// The empty mark of a cell value: it stores the background.
constexpr double kCelEmpty = -9999.0;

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
  bool clean = false;  // the row holds the background in every column (see celfil)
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
// Stores one value (row index from 0 at the bottom, column index from 0); kCelEmpty stores the
// background. The row is written after its last column; the grid is completed after the
// bottom row.
void celsto(int32_t k, int32_t i, double value);
void celsto_(const int32_t& row, const int32_t& col, const double& value);
// The parts of celsto: the background into the whole output row, a data value into one
// column (no empty mark), and the write of the row with index k. Only celfil, and a writer
// that puts the background back after its write, leave the row clean (background
// everywhere); the other two do not.
void celfil();
inline void celput(int32_t i, double value);
void celend(int32_t k);
// The same for a row held elsewhere (ncols words of cell bits).
void celend(int32_t k, const uint32_t* row);
// The bits of a data value in a grid of the type (1 integer, 2 float), as celput stores them.
inline uint32_t celbits(int32_t type, double value);
// The bits of the background in the grid being written.
inline uint32_t celfill();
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

inline uint32_t celfill() {
  const CelGridBlock& g = celgrd;
  uint32_t bits;
  if (g.type == 1) std::memcpy(&bits, &g.ifill, 4);
  else std::memcpy(&bits, &g.ffill, 4);
  return bits;
}

inline void celput(int32_t i, double value) {
  CelGridBlock& g = celgrd;
  g.clean = false;
  if (i < 0 || i >= g.ncols) return;
  g.row[static_cast<size_t>(i)] = celbits(g.type, value);
}
