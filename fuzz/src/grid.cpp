// Fuzz target: the grid readers: the header "hdr.adf" and the cells "cells.tif" read through
// windows of the grid's own cells and of other cell sizes, and the statistics.
// Input: the 128 bytes of the header, then the cells file.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "mogridio/gread.h"
#include "mogridio/grid.h"

namespace {

constexpr int64_t kMaxWindowCells = 1 << 18;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads every row of the current window when it is small enough.
void read_window(int32_t handle) {
  const int64_t rows = WindowRows(), cols = WindowCols();
  check(rows >= 0 && cols >= 0);
  if (rows == 0 || cols == 0 || rows * cols > kMaxWindowCells) return;
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t r = 0; r < rows; ++r)
    if (GetWindowRow(handle, r, row.data()) != 0) break;
  check(GetWindowRow(handle, static_cast<int32_t>(rows), row.data()) == -1);
}

void exercise(const std::string& grid) {
  const char* name = grid.c_str();
  if (CellLyrExists(name) < 0) return;
  int32_t type = 0;
  double box[4] = {}, cell[2] = {};
  int32_t h = CellLyrOpen(name, "VALUE", 1, 1, &type, box, cell);
  double lo = 0, hi = 0, mean = 0, sd = 0;
  StaGetMinmaxDbl(name, &lo, &hi);
  StaGetDbl(name, &lo, &hi, &mean, &sd);
  if (h <= 0) return;
  check(type == kGridInteger || type == kGridFloat);
  double window[4];
  check(BndCellRead(name, window) == 0);
  double used[4];
  // The grid's own cells; then coarser cells over the upper-left quarter; then finer cells
  // over a window that reaches beyond the grid.
  if (WindowSet(window, cell, used) == 0) read_window(h);
  const double w = window[2] - window[0], t = window[3] - window[1];
  double quarter[4] = {window[0], window[1] + t / 2, window[0] + w / 2, window[3]};
  double coarse[2] = {cell[0] * 3, cell[1] * 2};
  if (std::isfinite(coarse[0]) && std::isfinite(coarse[1]) && WindowSet(quarter, coarse, used) == 0)
    read_window(h);
  double beyond[4] = {window[0] - w / 4, window[1] - t / 4, window[0] + w / 4, window[1] + t / 4};
  double fine[2] = {cell[0] / 2, cell[1] / 2};
  if (WindowSet(beyond, fine, used) == 0) read_window(h);
  check(CellLyrClose(h) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static bool init = false;
  if (!init) {
    init = true;
    GridIOInit();
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string ws = fuzz::scratch() + "/ws";
  const std::string grid = ws + "/g";
  fuzz::clear(fuzz::scratch());
  ::mkdir(ws.c_str(), 0700);
  ::mkdir(grid.c_str(), 0700);
  fuzz::put(grid + "/hdr.adf", bytes.substr(0, 128));
  if (bytes.size() > 128) fuzz::put(grid + "/cells.tif", bytes.substr(128));
  fuzz::guarded([&] { exercise(grid); });
  return 0;
}
