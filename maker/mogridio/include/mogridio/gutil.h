// mogridio: array helpers of the grid readers: minimum search and two-dimensional arrays.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// 0-based position of the smallest of `count` doubles, the earliest on ties (NaNs are never
// the smallest unless every value is one: then 0). -1 when count < 1 or values is null.
MO_EXPORT int32_t dminidx1d(int32_t count, const double* values);
// A two-dimensional array of rows x cols elements of elsize bytes, zeroed, as a table of row
// pointers into one block: a[r] is row r. Null when a count is not positive or memory is
// short. Freed with CFree2 (null is ignored).
MO_EXPORT void** CAllocate2(int32_t rows, int32_t cols, int32_t elsize);
MO_EXPORT void CFree2(void** array);
