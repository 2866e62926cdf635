// rdgrid: opening the input grid through the vectoriser and reading its segments one by one.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The unit's process-wide block: the count of segments handed out by the vectoriser.
struct RdgBlock {
  int32_t count = 0;
};
extern RdgBlock rdgblk;

// Opens the grid (fatal "UNABLE TO OPEN GRID FILE" on a non-zero result) and clears the
// segment count. The cell size and value type come back from the vectoriser.
void RDGOPN(Fstr grid, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, const int32_t& itemflag, const double& thickness, double& cellsize,
            int32_t& valuetype);
// Reads the next segment into the input block of inprtn; its end-of-input flag becomes 1 at
// the end.
void RDGSEG();
