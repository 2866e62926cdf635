// The row buffer: candidate values and lengths per cell, and the choice of each cell's value.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "mobase/mes.h"
#include "tovran/cell.h"
#include "tovran/weight.h"

CelRowBlock celrow;

void celini_(const int32_t& ncols, const double cell[2], int32_t& status) {
  CelRowBlock& b = celrow;
  std::free(b.cells);
  b.cells = nullptr;
  b.ncols = 0;
  b.nodes.clear();
  b.touched.clear();
  status = 0;
  // Zeroed pages are taken from the system only as cells are used, so a wide row costs
  // memory in proportion to the columns the lines reach.
  if (ncols > 0) b.cells = static_cast<CelCell*>(std::calloc(static_cast<size_t>(ncols), sizeof(CelCell)));
  if (!b.cells) {
    INFORM("Can't allocate storage for buffer (CELINI)", -1);
    status = -1;
    return;
  }
  b.ncols = ncols;
  for (int32_t i = 0; i < ncols; ++i) b.cells[i].value = kCelEmpty;
  try {
    b.nodes.reserve(1024);
    b.nodes.push_back(CelCell{kCelEmpty, 0.0f, 0});
    b.touched.reserve(static_cast<size_t>(ncols));
  } catch (const std::bad_alloc&) {
    INFORM("Can't allocate storage for buffer (CELINI)", -1);
    std::free(b.cells);
    b.cells = nullptr;
    b.ncols = 0;
    status = -1;
    return;
  }
  b.tolerance = std::min(static_cast<float>(cell[0]), static_cast<float>(cell[1])) * 1e-6f;
}

void celrst() {
  CelRowBlock& b = celrow;
  for (int32_t i : b.touched) b.cells[i] = CelCell{kCelEmpty, 0.0f, 0};
  b.touched.clear();
  b.nodes.resize(1);
}

void celadn(CelCell& c, const float& length, const double& value, int32_t& status) {
  CelRowBlock& b = celrow;
  status = 0;
  for (int32_t n = c.next; n != 0; n = b.nodes[n].next) {
    if (b.nodes[n].value == value) {
      b.nodes[n].length += length;
      return;
    }
  }
  try {
    b.nodes.push_back(CelCell{value, length, c.next});
  } catch (const std::bad_alloc&) {
    status = -1;
    return;
  }
  c.next = static_cast<int32_t>(b.nodes.size() - 1);
}

void celwin(const CelCell& cell, double& value) {
  value = cell.value;
  if (cell.next == 0) return;
  double best_weight = 0.0;
  WHTGET(cell.value, best_weight);
  float best_length = cell.length;
  for (int32_t n = cell.next; n != 0; n = celrow.nodes[n].next) {
    const CelCell& node = celrow.nodes[n];
    double w = 0.0;
    WHTGET(node.value, w);
    if (w > best_weight || (w == best_weight && node.length > best_length)) {
      value = node.value;
      best_weight = w;
      best_length = node.length;
    }
  }
}

void celflu_(const int32_t& row) {
  CelRowBlock& b = celrow;
  // Every column but those reached by a line receives the background.
  celfil();
  for (int32_t i : b.touched) {
    double v = 0.0;
    celwin(b.cells[i], v);
    celput(i, v);
  }
  celend(row - 1);
}
