// Grid point reader: the data cells of a grid through the session window, in reading order,
// as cell centres with their values.
#pragma once
#include <cstdint>
#include <memory>
#include "base/fstr.h"

// Reader state: the open cell layer and where the scan stands.
struct GptBlock {
  int32_t handle = 0;      // cell layer handle, 0 when none is open
  int32_t type = 0;        // 1 integer, 2 float
  int32_t want = 0;        // the cell values were asked for
  int32_t rows = 0;        // rows and columns of the window
  int32_t cols = 0;
  double width = 0;        // cell width and height (7 significant digits)
  double height = 0;
  double x0 = 0;           // centre of the window's upper-left cell (12 significant digits)
  double y0 = 0;
  int32_t row = -1;        // row in the buffer, -1 before the first
  int32_t col = 0;         // next column to look at
  std::unique_ptr<int32_t[]> buffer;  // one window row of 4-byte cells
};
extern GptBlock gptcmn;

// A data cell as the reader delivers it: the centre, and the value both as a single and, for
// an integer grid, as the exact 32-bit integer (a float cell gives its value truncated toward
// zero, or 0 when it does not fit).
struct GptCell {
  double x = 0;
  double y = 0;
  float value = 0;
  int32_t ivalue = 0;
};

// Opens the grid: the layer, the session cell size and window (the grid's own box when the
// session has no window), one row buffer. Every failure is fatal. Gives the grid type.
void gpt_open(const char* grid, int32_t want, int32_t* type);
// The next data cell after the last one delivered; returns 1 at the end (cell untouched),
// else 0. A row that cannot be read is fatal "Grid read error".
int32_t gpt_next(GptCell* cell);
// Frees the row buffer and closes the cell layer.
void gpt_close();

// The same on the fixed-field side; status 0.
void GPTOPN(Fstr grid, const int32_t& want, int32_t& type, int32_t& status);
void GPTNXT(GptCell& cell, int32_t& end);
void GPTCLS();
