// Opening the input grid through the vectoriser and reading its segments.
#include "korvel/rdgrid.h"

#include "korvel/inprtn.h"
#include "korvel/vecgrid.h"
#include "mobase/mes.h"

// Opens the grid with VECOPN and pulls its segments through VECNXT into the shared inpblk, one per
// call. RDGOPN has to run first, as it zeroes the count handed to each read.
RdgBlock rdgblk;

void RDGOPN(Fstr grid, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, const int32_t& itemflag, const double& thickness, double& cellsize,
            int32_t& valuetype) {
  int32_t status = 0;
  VECOPN(grid, all_cells, thin, filter, thin_variant, itemflag, thickness, cellsize, valuetype, status);
  // A failed open goes to FATAL, as the caller gets no status back.
  if (status != 0) FATAL("UNABLE TO OPEN GRID FILE", -1);
  rdgblk.count = 0;
}

void RDGSEG() {
  InputBlock& in = inpblk;
  int32_t eof = 0;
  VECNXT(rdgblk.count, in.near_pt, in.far_pt, in.pair1, in.value, eof);
  in.eof = eof;
}
