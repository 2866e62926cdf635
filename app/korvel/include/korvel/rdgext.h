// rdgext: the end of the grid input, and the coverage's extent (BND) and registration points
// (TIC) from the arcs written.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The extent of the arcs, kept by RDGBND for RDGTIC: xmin, ymin, xmax, ymax.
struct RdgBndBlock {
  double box[4] = {0, 0, 0, 0};
};
extern RdgBndBlock rdbblk;

// Closes the grid's cell layer, gives the count of segments handed out, writes BND and TIC.
void RDGEXT(Fstr cover, int32_t& count);
void RDGBND(Fstr cover);
void RDGTIC(Fstr cover);
