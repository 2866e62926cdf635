// mogridio: grid names, existence and deletion, and the NODATA values of the two grid types.
//
// A grid is a directory named after the grid (its last path component lower-cased; the
// directories above keep their case) holding "hdr.adf" (type, size, box, cell width and
// height, statistics, NODATA; layout in docs/formats.md) and "cells.tif", a tiled GeoTIFF of
// the cell values that GIS tools open directly.
//
// Grid types: 1 integer (32-bit signed), 2 float (32-bit IEEE).
// NODATA: the writer takes -9999 (integer) and -9.999e13f (float) for empty cells; both are
// stored, and read back, as kGridNodataInt and MISSINGFLOAT.
//
// A grid name is at most 1023 characters in all, its last component at most 128; an empty
// name, or one whose last component is "." or "..", names no grid.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

constexpr int32_t kGridInteger = 1;
constexpr int32_t kGridFloat = 2;
// Empty-cell values that the writer (ggrwrtC) takes.
constexpr int32_t kGridEmptyInt = -9999;
constexpr float kGridEmptyFloat = -9.999e13f;
// NODATA as stored and as the readers (GetWindowRow) give it.
constexpr int32_t kGridNodataInt = -2147483647;
constexpr float MISSINGFLOAT = -3.4028234663852886e38f;  // lowest finite float

// Initialise the library (idempotent; called at every grid creation).
MO_EXPORT void ginitC();
// Fixed-field side: exists 1 when the grid exists, else 0.
MO_EXPORT void GRDEXI(Fstr name, int32_t& exists);
// 1 when the grid exists, 0 when it does not (or the name names no grid).
MO_EXPORT int32_t gexistC(const char* name);
// Deletes the grid at once: 0 deleted, -1 no such grid (or not a grid), -2 removal failed.
// To replace a grid, do not delete it first: create the new grid under the same name
// (gwrite.h), and the old one is removed only when the new one is complete.
MO_EXPORT int32_t gdeletC(const char* name);
