// The point sort and the cell rule: every label point inside the grid becomes a record of its
// cell and value; the records, sorted from the top-left cell on, are decided cell by cell and
// the grid is written as they pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gridsys/celwrt.h"
#include "gridsys/sort.h"
#include "gridsys/weight.h"
#include "mobase/intr.h"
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

// The points as 64-bit keys, sorted in memory: the cell (from the top-left cell on, row by
// row) above, the value below, in an order that a comparison of keys keeps. Equal keys are the
// same record, so that the order of a plain sort is that of the stable sort of the records.
// Float values of -0 (equal to 0 but another record) and NaN (equal to everything) go the
// general way, as do grids of more than 2^32 cells and more points than the sort's budget holds.
struct Keys {
  std::vector<uint64_t> keys;
  size_t next = 0;                 // the next key the general sort is given
  bool pending = false;            // a record read but not made a key, given after the keys
  PunPoint held{};
};
Keys punkeys;

bool keyable(int32_t word) {
  if (punscm.type == 1) return true;
  float f;
  std::memcpy(&f, &word, 4);
  return !std::isnan(f) && word != static_cast<int32_t>(0x80000000u);
}

uint32_t value_key(int32_t word) {
  const uint32_t u = static_cast<uint32_t>(word);
  if (punscm.type == 1) return u ^ 0x80000000u;
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

int32_t word_of(uint32_t key) {
  if (punscm.type == 1) return static_cast<int32_t>(key ^ 0x80000000u);
  return static_cast<int32_t>((key & 0x80000000u) ? (key & 0x7fffffffu) : ~key);
}

uint64_t key_of(const PunPoint& p) {
  const uint64_t cell = static_cast<uint64_t>(punscm.nrows - p.row) * static_cast<uint64_t>(punscm.ncols) +
                        static_cast<uint64_t>(p.col - 1);
  return cell << 32 | value_key(p.value);
}

PunPoint point_of(uint64_t key) {
  const uint64_t cell = key >> 32, ncols = static_cast<uint64_t>(punscm.ncols);
  PunPoint p{static_cast<int32_t>(cell % ncols) + 1, punscm.nrows - static_cast<int32_t>(cell / ncols),
             word_of(static_cast<uint32_t>(key)), {0, 0}};
  return p;
}

// The general sort's supplier after the keys were gathered: the keys in their supply order,
// the held record, then the rest of the points.
void replay(int32_t* rec, int32_t& end) {
  Keys& k = punkeys;
  if (k.next < k.keys.size()) {
    const PunPoint p = point_of(k.keys[k.next++]);
    std::memcpy(rec, &p, sizeof p);
    end = 0;
    return;
  }
  if (k.pending) {
    std::memcpy(rec, &k.held, sizeof k.held);
    k.pending = false;
    end = 0;
    return;
  }
  PUNRDL(rec, end);
}

// Gathers the points as keys while they can be: true when every point is a key (the input
// ended, also by a failure).
bool gather() {
  Keys& k = punkeys;
  k.keys.clear();
  k.next = 0;
  k.pending = false;
  if (static_cast<uint64_t>(punscm.nrows) * static_cast<uint64_t>(punscm.ncols) > (uint64_t{1} << 32)) return false;
  const size_t most = static_cast<size_t>(std::max<int64_t>(grsbudget() / 8, 1));
  for (;;) {
    PunPoint p{};
    int32_t end = 0;
    PUNRDL(reinterpret_cast<int32_t*>(&p), end);
    if (end) return true;
    if (k.keys.size() == most || !keyable(p.value)) {
      k.held = p;
      k.pending = true;
      return false;
    }
    if ((k.keys.size() & 0xffff) == 0) BASE_CheckInterrupt();
    k.keys.push_back(key_of(p));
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
  Keys& k = punkeys;
  try {
    if (gather()) {
      std::sort(k.keys.begin(), k.keys.end());
      for (const uint64_t key : k.keys) {
        const PunPoint p = point_of(key);
        PUNCEL(reinterpret_cast<const int32_t*>(&p));
      }
    } else {
      SRTFIL(replay, PUNCMP, PUNCEL, 5, 1000, st);
    }
  } catch (const std::bad_alloc&) {
    st = -1;
  }
  k.keys.clear();
  k.keys.shrink_to_fit();
  status = grssrt(b.failure, st, false, "Unable to sort the label points.");
  if (status == 0) {
    const int32_t closing[5] = {1, 0, 0, 0, 0};
    PUNCEL(closing);
  }
  b.values = nullptr;
}
