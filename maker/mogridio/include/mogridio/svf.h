// mogridio: SVF files, small rasters of 16-bit values read value by value (format in
// docs/formats.md): the mark "MSVF", a version word, then 16-bit signed values, the first
// two the rows and columns, then the cells row by row from the top.
//
//   h = gopenC(path);                    negative = failure
//   greadC(h, 2, values, &status);       the rows and columns
//   gcloseC(h);
#pragma once
#include <cstdint>
#include "mobase/export.h"

// The most SVF files open at once.
constexpr int32_t kSvfMaxOpen = 16;

// Opens an SVF file: a handle of 1 or more; -1 no such file or not an SVF file (mark, version,
// rows and columns not above 0, fewer cells than they say), -2 too many open.
MO_EXPORT int32_t gopenC(const char* path);
// Reads the next count values into values: the number read; status 0 when all count were
// read, -1 for a bad handle or when fewer were left (those read are given).
MO_EXPORT int32_t greadC(int32_t handle, int32_t count, int16_t* values, int32_t* status);
// Closes an SVF file: 0, or -1 for a bad handle.
MO_EXPORT int32_t gcloseC(int32_t handle);
