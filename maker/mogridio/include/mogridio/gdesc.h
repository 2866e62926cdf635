// mogridio: the grid description of &DESCRIBE and its printed form, and the grid existence
// test under the name its other callers use.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Exists non-zero when the grid exists (GRDEXI of grid.h under its second name).
MO_EXPORT void CLYEXI(Fstr name, int32_t& exists);
// Describes the grid by name: cell size (width, height), size (rows, columns), box (xmin,
// ymin, xmax, ymax), statistics (minimum, maximum, mean, standard deviation; 0 each when
// every cell is NODATA), type (1 integer, 2 float), the class count and record length in
// bytes of its value attribute table (both 0 for a grid without one). Status 0, or -1 when
// the name is no grid or its header cannot be read (the outputs are then left as they were).
MO_EXPORT void GRDDSD(Fstr name, double cell[2], int32_t size[2], double box[4], double statistics[4],
                      int32_t& type, int32_t& classes, int32_t& vat_bytes, int32_t& status);
// Writes the printed grid description of those values through the report-line writer, one
// line of at most 79 characters at a time: status 0, or 1 when a line write fails (the lines
// written stay).
MO_EXPORT void PRTGRD(Fstr name, const double cell[2], const int32_t size[2], const double box[4],
                      const double statistics[4], const int32_t& type, const int32_t& classes,
                      const int32_t& vat_bytes, int32_t& status);
