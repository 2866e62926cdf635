// Grid point reader: the data cells of a grid through the session window, in reading order.
#include "salvin/gpt.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "mobase/mes.h"
#include "mofeat/geom.h"
#include "mogridio/grdset.h"
#include "mogridio/grid.h"
#include "mogridio/gread.h"

// Walks a grid's data cells through the session window one row at a time, so memory holds a single
// row whatever the grid's size. gpt_open settles the layer, cell size and window and leaves the
// geometry in gptcmn; gpt_next resumes from the row and column kept there; gpt_close releases the
// buffer and the layer. That state is process-wide, so one grid is read at a time, in the order
// open, next, close.
GptBlock gptcmn;

namespace {

[[noreturn]] void fatal_with(const char* tmpl, const std::string& name) {
  meschrC(name.c_str(), 0);
  fatalC(tmpl, -1);
}

// A float cell as a 32-bit integer, truncated toward zero; 0 when it does not fit.
int32_t truncated(float v) {
  // Written as a negated test so that NaN, for which both comparisons are false, also gives 0
  // instead of reaching the cast.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

void gpt_open(const char* grid, int32_t want, int32_t* type) {
  GptBlock& g = gptcmn;
  std::string name = grid ? grid : "";
  GridIOInit();
  char layer[1024], spec[64];
  if (ParseEvalueExp(name.c_str(), layer, sizeof layer, spec, sizeof spec) != 0)
    fatal_with("Input GRID %1% does not exists", name);
  double cellsize = 0, window[4] = {0, 0, 0, 0};
  char mask[256];
  getcszC(&cellsize);
  getmskC(mask, sizeof mask);  // the mask is read with the settings; the points do not use it
  getwinC(window);

  if (CellLyrExists(layer) < 0) fatal_with("Input GRID %1% does not exists", layer);
  double box[4], own[2];
  int32_t t = 0;
  int32_t h = CellLyrOpen(layer, spec, 1, 1, &t, box, own);
  if (h < 0) fatal_with("clyropen: fail to open input GRID %1% ", name);
  g.handle = h;

  if (ValidWindow(window) < 0 && BndCellRead(layer, window) < 0)
    fatal_with("cellinit: Input GRID %1% open  failed", name);
  double cell[2] = {own[0], own[1]};
  if (cellsize > 0) cell[0] = cell[1] = cellsize;
  if (WindowSet(window, cell, window) < 0) fatalC("celcre_: Invalid BND, Could not set window", -1);

  g.type = t;
  g.want = want;
  g.rows = WindowRows();
  g.cols = WindowCols();
  g.width = d_sigdig(cell[0], 7);
  g.height = d_sigdig(cell[1], 7);
  g.x0 = d_sigdig(window[0] + g.width / 2, 12);
  // Rows count down from the window's top edge: with a top of 400 and a height of 30, the first
  // centre is at 385.
  g.y0 = d_sigdig(window[3] - g.height / 2, 12);
  g.row = -1;
  g.col = 0;
  g.buffer.reset(new (std::nothrow) int32_t[static_cast<size_t>(g.cols > 0 ? g.cols : 1)]);
  if (!g.buffer) fatalC("Unable to allocate enough memory", -1);
  if (type) *type = t;
}

int32_t gpt_next(GptCell* cell) {
  GptBlock& g = gptcmn;
  if (!g.buffer) return 1;
  for (;;) {
    if (g.row < 0 || g.col >= g.cols) {
      if (g.row + 1 >= g.rows) {
        // Parking both counters at the end makes each later call return 1 again without another
        // read.
        g.row = g.rows;
        g.col = g.cols;
        return 1;
      }
      ++g.row;
      g.col = 0;
      if (GetWindowRow(g.handle, g.row, g.buffer.get()) < 0) fatalC("Grid read error", -1);
    }
    const int32_t* row = g.buffer.get();
    if (g.type == 1) {
      while (g.col < g.cols && row[g.col] == kGridNodataInt) ++g.col;
    } else {
      while (g.col < g.cols) {
        float f;
        std::memcpy(&f, &row[g.col], sizeof f);
        if (f != MISSINGFLOAT) break;
        ++g.col;
      }
    }
    // The rest of the row held no data, so the loop goes back to load the next row.
    if (g.col >= g.cols) continue;
    int32_t c = g.col++;
    // Computed from the index, not by repeated addition, so rounding does not build up across the
    // row: x0 115, width 30 and column 2 give 175.
    cell->x = g.x0 + c * g.width;
    cell->y = g.y0 - g.row * g.height;
    if (g.type == 1) {
      // Integer cells travel as the exact integer; the single is only their rounded image.
      cell->ivalue = row[c];
      cell->value = static_cast<float>(row[c]);
    } else {
      std::memcpy(&cell->value, &row[c], sizeof cell->value);
      cell->ivalue = truncated(cell->value);
    }
    return 0;
  }
}

void gpt_close() {
  GptBlock& g = gptcmn;
  g.buffer.reset();
  if (g.handle > 0) CellLyrClose(g.handle);
  g.handle = 0;
}

void GPTOPN(Fstr grid, const int32_t& want, int32_t& type, int32_t& status) {
  gpt_open(grid.str().c_str(), want, &type);
  status = 0;
}

void GPTNXT(GptCell& cell, int32_t& end) { end = gpt_next(&cell); }

void GPTCLS() { gpt_close(); }
