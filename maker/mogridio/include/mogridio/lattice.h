// mogridio: LATTICE files, surfaces of heights at the points of a regular lattice (format in
// docs/formats.md): the mark "MLAT", a version word, the header (columns, rows, the lower-left
// point, the spacings, the height range, NODATA), then the heights row by row from the top.
//
//   latopnC(path, &h, &type, &status);       status 0 = open
//   lathdrC(h, &columns, &rows, &x, &y, &dx, &dy, &zmin, &zmax);
//   latclsC(h, &status);
#pragma once
#include <cstdint>
#include "mobase/export.h"

// The most lattices open at once.
constexpr int32_t kLatticeMaxOpen = 16;
// The type of a lattice's heights: 32-bit floats.
constexpr int32_t kLatticeFloat = 2;

// Opens a lattice: status 0 with the handle and the type of its heights; -1 no such file or
// not a lattice (mark, version, columns or rows not above 0, spacings not above 0, a value not
// finite, fewer heights than the header says), -2 too many open.
MO_EXPORT void latopnC(const char* path, int32_t* handle, int32_t* type, int32_t* status);
// The header: columns, rows, the x and y of the lower-left point, the x and y spacing, the
// lowest and highest height. 0, or -1 for a bad handle.
MO_EXPORT int32_t lathdrC(int32_t handle, int32_t* columns, int32_t* rows, float* x, float* y, float* dx,
                          float* dy, float* zmin, float* zmax);
// Closes a lattice: status 0, or -1 for a bad handle.
MO_EXPORT void latclsC(int32_t handle, int32_t* status);
