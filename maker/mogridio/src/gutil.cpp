// Array helpers: minimum search and two-dimensional arrays in one block.
#include "mogridio/gutil.h"

#include <cstdlib>
#include <cstring>

int32_t dminidx1d(int32_t count, const double* values) {
  if (count < 1 || !values) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (values[i] < values[best] || (values[best] != values[best] && values[i] == values[i])) best = i;
  return best;
}

void** CAllocate2(int32_t rows, int32_t cols, int32_t elsize) {
  if (rows < 1 || cols < 1 || elsize < 1) return nullptr;
  // The row table first, then the rows, which start on a 16-byte boundary.
  uint64_t table = (static_cast<uint64_t>(rows) * sizeof(void*) + 15) / 16 * 16;
  uint64_t row = static_cast<uint64_t>(cols) * static_cast<uint64_t>(elsize);
  if (row > (uint64_t{1} << 46) / static_cast<uint64_t>(rows)) return nullptr;  // 64 TB at most
  uint64_t data = static_cast<uint64_t>(rows) * row;
  void* block = std::calloc(1, static_cast<std::size_t>(table + data));
  if (!block) return nullptr;
  void** rowp = static_cast<void**>(block);
  char* base = static_cast<char*>(block) + table;
  for (int32_t r = 0; r < rows; ++r) rowp[r] = base + static_cast<uint64_t>(r) * row;
  return rowp;
}

void CFree2(void** array) { std::free(array); }
