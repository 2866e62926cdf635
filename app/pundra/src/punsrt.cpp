// The point sort and the cell rule: every label point inside the grid becomes a record of its
// cell and value; the records, sorted from the top-left cell on, are decided cell by cell and
// the grid is written as they pass.
#include <cmath>
#include <cstring>

#include "gridsys/celwrt.h"
#include "gridsys/sort.h"
#include "gridsys/weight.h"
#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mofeat/label.h"
#include "pundra/punwrk.h"

PunSortBlock punscm;

namespace {

double value_of(int32_t word) {
  if (punscm.type == 1) return word;
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}

// The grid index of a cell coordinate (x' - 1 before the floor), or -1 outside 0 .. n - 1.
int32_t index_of(double q, int32_t n) {
  if (!(q >= 0.0) || !(q < static_cast<double>(n))) return -1;
  return static_cast<int32_t>(q);
}

// Ends the current run of the cell: it becomes the best candidate when its weight is greater,
// or equal with a count not smaller.
void end_run() {
  PunSortBlock& b = punscm;
  double w = 0.0;
  WHTGET(b.run_value, w);
  if (w > b.best_weight || (w == b.best_weight && b.run_count >= b.best_count)) {
    b.best_value = b.run_value;
    b.best_weight = w;
    b.best_count = b.run_count;
  }
}

// Writes every row above `row` (their cells without points hold the background), so that the
// row being written becomes `row`; row 0 writes the bottom row and completes the grid.
void move_to_row(int32_t row) {
  PunSortBlock& b = punscm;
  while (b.at_row > row && b.at_row >= 1) {
    celend(b.at_row - 1);
    --b.at_row;
    if (b.at_row >= 1) celfil();
  }
}

}  // namespace

void PUNRDL(int32_t* rec, int32_t& end) {
  PunSortBlock& b = punscm;
  int32_t ipart[mofeat::kLabInt];
  double rpart[mofeat::kLabReal];
  for (;;) {
    int32_t st = 0;
    LABRD(b.lab_unit, ipart, rpart, st);
    if (st != 0) {
      if (st != -1) {
        NONFTL("Cannot read input coverage LAB file.", -1);
        b.failure = -4;
      }
      end = 1;
      return;
    }
    const int32_t number = ipart[0];
    int32_t word = number;
    if (b.values) {
      if (number < 1 || static_cast<size_t>(number) >= b.values->size()) {
        MESINT(number);
        NONFTL("Cannot read the cell value of label %1%.", -1);
        b.failure = -5;
        end = 1;
        return;
      }
      word = (*b.values)[static_cast<size_t>(number)];
    }
    double x = rpart[0], y = rpart[1];
    // A point on the given grid's upper or right edge, or beyond it, moves in by the shift: on
    // the edge it falls into the last row or column.
    if (b.shift != 0.0) {
      if (x >= b.upper[0]) x -= b.shift;
      if (y >= b.upper[1]) y -= b.shift;
    }
    const int32_t c = index_of(std::floor((x - b.frame.origin[0]) / b.frame.cell[0]), b.ncols);
    const int32_t r = index_of(std::floor((y - b.frame.origin[1]) / b.frame.cell[1]), b.nrows);
    if (c < 0 || r < 0) continue;
    PunPoint p{c + 1, r + 1, word, {0, 0}};
    std::memcpy(rec, &p, sizeof p);
    end = 0;
    return;
  }
}

int32_t PUNCMP(const int32_t* a, const int32_t* b) {
  if (a[1] != b[1]) return a[1] > b[1] ? -1 : 1;
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  if (punscm.type == 1) {
    if (a[2] != b[2]) return a[2] < b[2] ? -1 : 1;
    return 0;
  }
  float fa, fb;
  std::memcpy(&fa, &a[2], 4);
  std::memcpy(&fb, &b[2], 4);
  if (fa < fb) return -1;
  if (fa > fb) return 1;
  return 0;
}

void PUNCEL(const int32_t* rec) {
  PunSortBlock& b = punscm;
  const int32_t col = rec[0], row = rec[1];
  const double value = value_of(rec[2]);
  if (b.in_cell && row == b.cur_row && col == b.cur_col) {
    if (value == b.run_value) {
      ++b.run_count;
      return;
    }
    end_run();
    b.run_value = value;
    b.run_count = 1;
    return;
  }
  // Another cell (or the closing record): the current cell's decision is stored; the cells
  // between it and the new one keep the background.
  if (b.in_cell) {
    end_run();
    celput(b.cur_col - 1, b.best_value);
  }
  move_to_row(row);
  if (row < 1) {
    b.in_cell = false;
    return;
  }
  // Every cell, the top-left one too, starts with its first point's run and no best yet.
  b.in_cell = true;
  b.cur_row = row;
  b.cur_col = col;
  b.run_value = value;
  b.run_count = 1;
  b.best_value = value;
  b.best_weight = kPunNoWeight;
  b.best_count = 0;
}

void PUNSRT(const int32_t& lab_unit, const std::vector<int32_t>* values, const int32_t& type,
            const double origin[2], const double cell[2], const int32_t& nrows, const int32_t& ncols,
            const double& shift, const double& upper_x, const double& upper_y, int32_t& status) {
  PunSortBlock& b = punscm;
  status = 0;
  b.lab_unit = lab_unit;
  b.values = values;
  b.type = type;
  b.frame.set(origin, cell);
  b.nrows = nrows;
  b.ncols = ncols;
  b.shift = shift;
  b.upper[0] = upper_x;
  b.upper[1] = upper_y;
  b.failure = 0;
  b.at_row = nrows;
  b.in_cell = false;
  celfil();
  int32_t st = 0;
  SRTFIL(PUNRDL, PUNCMP, PUNCEL, 5, grsmemrecs(5), st);
  status = grssrt(b.failure, st, false, "Unable to sort the label points.");
  if (status == 0) {
    const int32_t closing[5] = {1, 0, 0, 0, 0};
    PUNCEL(closing);
  }
  b.values = nullptr;
}
