// The battery of cursors over a TIN's box, cursor invalidation and relocation.
#include <algorithm>
#include <cmath>
#include <new>

#include "internal.h"
#include "tinio/cursor.h"

using namespace tinio_impl;

namespace {

// floor(v) as a cell index in 0 .. last (NaN gives 0).
int32_t cell_index(double v, int32_t last) {
  // The negated comparisons let NaN and out-of-range values leave before the cast, which is
  // undefined for them.
  if (!(v >= 0)) return 0;
  if (!(v < last)) return last;
  return static_cast<int32_t>(std::floor(v));
}

template <typename F>
void each_cursor(TinBattery* b, F&& f) {
  for (TinCursor* c : b->cursors) f(c);
}

}  // namespace

// Returns 0 without touching an existing battery when the box is unusable and there are no
// triangles yet; with triangles the same box gives a message and -2.
int32_t TIN_CreateBattery(TinContext* tin) {
  const double width = tin->box[2] - tin->box[0], height = tin->box[3] - tin->box[1];
  if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
    if (tin->triangles < 1) return 0;
    say("TIN_CreateBattery", 2, "Invalid Tin-Box");
    return -2;
  }
  // The old battery goes and the single-cursor locate is installed before anything below can fail,
  // so a -3 return still leaves the TIN with a locate routine that needs no battery.
  TIN_FreeBattery(tin->battery);
  tin->battery = nullptr;
  tin->locate = TIN_LocateByCursor;
  const double n = tin->battery_size < 1 ? 9 : tin->battery_size;
  // The grid follows the box's shape: x + 0.5 truncated is the rounding used.
  double rows, columns;
  if (height > width) {
    rows = std::min(std::floor(std::sqrt(n * height / width) + 0.5), n);
    columns = std::floor(n / rows + 0.5);
  } else {
    // For n = 9 and a box 200 by 100, sqrt(18) + 0.5 truncates to 4 columns and 9 / 4 + 0.5 to 2
    // rows, so 8 cells rather than 9. The cap at n keeps a very long box at n columns and one row.
    columns = std::min(std::floor(std::sqrt(n * width / height) + 0.5), n);
    rows = std::floor(n / columns + 0.5);
  }
  const double cells = rows * columns;
  // Bounding the product keeps the int32 casts and rc + 8 below from overflowing; the negated test
  // also stops NaN.
  if (!(cells >= 1) || cells > 1e8) return -3;
  TinBattery* b = new (std::nothrow) TinBattery();
  if (!b) return -3;
  b->rows = static_cast<int32_t>(rows);
  b->columns = static_cast<int32_t>(columns);
  const int32_t rc = b->rows * b->columns;
  try {
    // Reserving all slots here means no push_back in the loop can throw and leak the battery or a
    // fresh cursor.
    b->cursors.reserve(static_cast<size_t>(rc) + 8);
  } catch (const std::bad_alloc&) {
    delete b;
    return -3;
  }
  for (int32_t i = 0; i < rc + 8; ++i) {
    TinCursor* c = TIN_CreateCursor(tin);
    if (!c) {
      TIN_FreeBattery(b);
      return -3;
    }
    b->cursors.push_back(c);
  }
  for (int32_t i = 0; i < 8; ++i) b->outside[i] = rc + i;
  // The grid is a tenth larger than the box, so points on the box edge fall in inner cells. For a
  // width of 100 it spans 110, starting 5.5 left of xmin and ending 4.5 right of xmax.
  b->width = 1.1 * width;
  b->height = 1.1 * height;
  b->x0 = tin->box[0] - 0.05 * b->width;
  b->y0 = tin->box[1] - 0.05 * b->height;
  b->cols_per_unit = b->columns / b->width;
  b->rows_per_unit = b->rows / b->height;
  // Installed only once complete, because TIN_LocateByBattery uses the pointer and its cursors
  // unchecked.
  tin->battery = b;
  tin->locate = TIN_LocateByBattery;
  return 0;
}

// Accepts null. It does not reset the TIN's battery pointer or locate routine, so a caller that
// keeps the TIN must do both.
void TIN_FreeBattery(TinBattery* b) {
  if (!b) return;
  each_cursor(b, TIN_FreeCursor);
  delete b;
}

int32_t TIN_BatteryCell(const TinBattery* b, const double* point) {
  const double dx = point[0] - b->x0, dy = point[1] - b->y0;
  // Which of the three bands a coordinate falls in: 0 below, 1 within, 2 above.
  auto band = [](double d, double extent) { return d < 0 ? 0 : d <= extent ? 1 : 2; };
  if (std::isnan(dx) || std::isnan(dy)) return b->outside[0];
  const int bx = band(dx, b->width), by = band(dy, b->height);
  if (bx == 0) return b->outside[by];              // left-below, left, left-above
  if (bx == 2) return b->outside[5 + by];          // right-below, right, right-above
  if (by == 0) return b->outside[3];               // below
  if (by == 2) return b->outside[4];               // above
  // A point exactly on the far edge gives v equal to the column count, which cell_index brings
  // back to the last column. Cells are numbered up each column: with 4 rows, row 1 of column 2 is
  // cell 9.
  const int32_t col = cell_index(dx * b->cols_per_unit, b->columns - 1);
  const int32_t row = cell_index(dy * b->rows_per_unit, b->rows - 1);
  return row + col * b->rows;
}

// The cursor returned still belongs to the battery, and the next point in the same cell moves it
// again.
TinCursor* TIN_LocateByBattery(TinContext* tin, const double* point) {
  TinCursor* c = tin->battery->cursors[static_cast<size_t>(TIN_BatteryCell(tin->battery, point))];
  TIN_MoveCursor(c, point);
  return c;
}

int32_t TIN_SeedBattery(TinContext* tin) {
  TinBattery* b = tin->battery;
  if (!b) return -1;
  const double centre[2] = {b->x0 + b->width / 2, b->y0 + b->height / 2};
  int32_t found = TIN_Locate(tin, centre)->triangle;
  const double cw = b->width / b->columns, ch = b->height / b->rows;
  for (int32_t col = 0; col < b->columns; ++col)
    for (int32_t row = 0; row < b->rows; ++row) {
      TinCursor* c = b->cursors[static_cast<size_t>(row + col * b->rows)];
      c->box[0] = b->x0 + col * cw;
      c->box[1] = b->y0 + row * ch;
      c->box[2] = b->x0 + (col + 1) * cw;
      c->box[3] = b->y0 + (row + 1) * ch;
      c->stale = 0;
    }
  // Serpentine: up the first column, down the second, and so on, each cell starting from the
  // triangle found for the cell before it.
  for (int32_t col = 0; col < b->columns; ++col)
    for (int32_t i = 0; i < b->rows; ++i) {
      const int32_t row = col % 2 == 0 ? i : b->rows - 1 - i;
      TinCursor* c = b->cursors[static_cast<size_t>(row + col * b->rows)];
      // A result of 0 or less is not handed on; the cursor then starts from the seed it already
      // has.
      if (found > 0) c->seed = c->to_load = found;
      const double at[2] = {b->x0 + (col + 0.5) * cw, b->y0 + (row + 0.5) * ch};
      found = TIN_Locate(tin, at)->triangle;
    }
  return 0;
}

// Marks the cursors standing on triangle a or b. Battery cells beyond the given box are not looked
// at, so the box has to cover both triangles.
void TIN_InvalidateCursors(TinContext* tin, const double* box, int32_t a, int32_t b) {
  auto mark = [a, b](TinCursor* c) {
    if (c->triangle == a || c->triangle == b) c->stale = 1;
  };
  if (TinBattery* bat = tin->battery) {
    const int32_t c0 = cell_index((box[0] - bat->x0) * bat->cols_per_unit, bat->columns - 1);
    const int32_t r0 = cell_index((box[1] - bat->y0) * bat->rows_per_unit, bat->rows - 1);
    const int32_t c1 = cell_index((box[2] - bat->x0) * bat->cols_per_unit, bat->columns - 1);
    const int32_t r1 = cell_index((box[3] - bat->y0) * bat->rows_per_unit, bat->rows - 1);
    for (int32_t col = c0; col <= c1; ++col)
      for (int32_t row = r0; row <= r1; ++row) mark(bat->cursors[static_cast<size_t>(row + col * bat->rows)]);
    // The outside cursors belong to no grid cell, so they are checked whatever the box is.
    for (int32_t i = 0; i < 8; ++i) mark(bat->cursors[static_cast<size_t>(bat->outside[i])]);
  }
  mark(tin->cursor_a);
  TinCursor* cb = tin->cursor_b;
  if (cb->triangle == a || cb->triangle == b) {
    // Walked again from its triangle's centre, without its walk routines.
    cb->stale = 1;
    for (double& w : cb->weight) w = 1.0 / 3;
    cb->position = 0;
    cb->entry_side = 0;
    TinWalkBefore before;
    TinWalkStep step;
    TinWalkAfter after;
    TIN_TakeWalkRoutines(tin, &before, &step, &after);
    // The point is copied so that the walk does not read its target from the cursor it is
    // changing.
    const double p[2] = {cb->point[0], cb->point[1]};
    TIN_MoveCursor(cb, p);
    TIN_SetWalkRoutines(tin, before, step, after);
  }
}

// Unlike TIN_InvalidateCursors, this only marks cursor_b and does not walk it again.
void TIN_InvalidateAllCursors(TinContext* tin) {
  if (tin->battery) each_cursor(tin->battery, [](TinCursor* c) { c->stale = 1; });
  tin->cursor_a->stale = 1;
  tin->cursor_b->stale = 1;
}

int32_t TIN_RelocateCursor(TinCursor* c) {
  if (!c) return -1;
  // Both points are saved first because TIN_Locate may answer with c itself, moved to the anchor.
  const double anchor[2] = {c->anchor[0], c->anchor[1]};
  const double point[2] = {c->point[0], c->point[1]};
  const TinCursor* f = TIN_Locate(c->tin, anchor);
  if (!f) return -1;
  // The cursor keeps its own point but takes the triangle found for its anchor.
  c->point[0] = point[0];
  c->point[1] = point[1];
  if (f != c) {
    c->triangle = f->triangle;
    c->to_load = f->to_load;
    c->area2 = f->area2;
    std::copy(f->v, f->v + 6, c->v);
    std::copy(f->coef, f->coef + 6, c->coef);
    std::copy(f->coord, f->coord + 3, c->coord);
    std::copy(f->weight, f->weight + 3, c->weight);
    std::copy(f->z, f->z + 3, c->z);
    std::copy(f->nodes, f->nodes + 3, c->nodes);
    c->exit_side = f->exit_side;
    c->position = f->position;
    c->side = f->side;
    c->entry_side = f->entry_side;
    c->masked = f->masked;
    c->outside = f->outside;
  }
  c->loaded = 0;
  c->stale = 0;
  return 0;
}
