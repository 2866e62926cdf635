// The row buffer: candidate values and lengths per cell, and the choice of each cell's value.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gridsys/celwrt.h"
#include "gridsys/weight.h"
#include "mobase/mes.h"
#include "tovran/celbuf.h"

CelRowBlock celrow;

bool celini(CelRowBlock& b, int32_t ncols, int32_t first, int32_t last) {
  celfre(b);
  // Zeroed pages are taken from the system only as cells are used, so a wide row costs
  // memory in proportion to the columns the lines reach.
  if (ncols > 0) b.cells = static_cast<CelCell*>(std::calloc(static_cast<size_t>(ncols), sizeof(CelCell)));
  if (!b.cells) return false;
  b.ncols = ncols;
  first = std::max(first, 1);
  last = std::min(last, ncols);
  for (int32_t i = first - 1; i < last; ++i) b.cells[i].value = kCelEmpty;
  try {
    b.nodes.reserve(1024);
    b.nodes.push_back(CelCell{kCelEmpty, 0.0f, 0});
    // Every column served, and the sweep's batch of pieces beyond (see add_pairs).
    b.touched.reserve(static_cast<size_t>(std::max(last - first + 1, 0)) + kCelBatch);
  } catch (const std::bad_alloc&) {
    celfre(b);
    return false;
  }
  // Lengths are in cell units (a cell is 1 by 1 whatever its size), so the tolerance is too.
  b.tolerance = 1e-6f;
  return true;
}

void celfre(CelRowBlock& b) {
  std::free(b.cells);
  b.cells = nullptr;
  b.ncols = 0;
  b.nodes.clear();
  b.touched.clear();
}

void celini_(const int32_t& ncols, const double cell[2], int32_t& status) {
  (void)cell;  // lengths are in cell units whatever the cell size
  status = 0;
  if (!celini(celrow, ncols, 1, ncols)) {
    INFORM("Can't allocate storage for buffer (CELINI)", -1);
    status = -1;
  }
}

void celrst() { celrst(celrow); }

void celrst(CelRowBlock& b) {
  for (int32_t i : b.touched) b.cells[i] = CelCell{kCelEmpty, 0.0f, 0};
  b.touched.clear();
  b.nodes.resize(1);
}

void celadn(CelCell& c, const float& length, const double& value, int32_t& status) {
  celadn(celrow, c, length, value, status);
}

void celadn(CelRowBlock& b, CelCell& c, const float& length, const double& value, int32_t& status) {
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

void celwin(const CelCell& cell, double& value) { celwin(celrow, cell, value); }

void celwin(const CelRowBlock& b, const CelCell& cell, double& value) {
  value = cell.value;
  if (cell.next == 0) return;
  if (whtcmn.handle == 0) {
    // Without a weight table every weight is 0: the longest wins, the earlier on ties.
    float best_length = cell.length;
    for (int32_t n = cell.next; n != 0; n = b.nodes[n].next) {
      const CelCell& node = b.nodes[n];
      if (node.length > best_length) {
        value = node.value;
        best_length = node.length;
      }
    }
    return;
  }
  double best_weight = 0.0;
  WHTGET(cell.value, best_weight);
  float best_length = cell.length;
  for (int32_t n = cell.next; n != 0; n = b.nodes[n].next) {
    const CelCell& node = b.nodes[n];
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
  CelGridBlock& g = celgrd;
  // Every column but those reached by a line receives the background: the row holds it
  // already when the previous row was flushed here.
  if (!g.clean) celfil();
  for (int32_t i : b.touched) {
    const CelCell& c = b.cells[i];
    double v = c.value;
    if (c.next != 0) celwin(c, v);  // a cell of one value needs no weights
    celput(i, v);
  }
  celend(row - 1);
  // The written row is not needed any more: the columns that took values go back to the
  // background, and the next row starts from a clean one.
  const uint32_t bits = celfill();
  for (int32_t i : b.touched)
    if (i >= 0 && i < g.ncols) g.row[static_cast<size_t>(i)] = bits;
  g.clean = true;
}
