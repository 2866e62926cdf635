// The segment stream of the topology builder, read from the grid vectoriser.
#include "korvel/inprtn.h"

#include "korvel/rdgrid.h"
#include "mobase/mes.h"

// Hands out the grid's segments one at a time, holding the next one read ahead in the shared
// inpblk. VECINI resets the block, opens the grid and fetches the first segment; INPPEK shows its
// near point without consuming it, and INPGET copies it out and fetches the following one.
InputBlock inpblk;

void VECINI(Fstr grid, const int32_t& mode, const int32_t& all_cells, const int32_t& thin,
            const int32_t& filter, const int32_t& thin_variant, const int32_t& itemflag, const double& thickness,
            double& cellsize, int32_t& valuetype, int32_t& status) {
  InputBlock& in = inpblk;
  in = InputBlock{};
  in.mode = mode;
  RDGOPN(grid, all_cells, thin, filter, thin_variant, itemflag, thickness, cellsize, valuetype);
  RDGSEG();
  status = 0;
}

void INPPEK(double& x, double& y, int32_t& eof) {
  eof = inpblk.eof;
  if (eof == 0) x = inpblk.near_pt[0], y = inpblk.near_pt[1];
}

void INPGET(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag, int32_t& far_flag,
            int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt) {
  InputBlock& in = inpblk;
  if (in.eof != 0) FATAL("READING PAST EOF (INPGET)", -1);
  side = 0;
  if (in.mode == 2) {
    // With both entries set the second wins: (5, 0) gives -5, while (0, 7) and (5, 7) both give 7.
    if (in.pair1[0] != 0) side = -in.pair1[0];
    if (in.pair1[1] != 0) side = in.pair1[1];
  }
  sequence = in.sequence;
  value = in.value;
  near_flag = in.near_flag;
  far_flag = in.far_flag;
  pair1[0] = in.pair1[0], pair1[1] = in.pair1[1];
  pair2[0] = in.pair2[0], pair2[1] = in.pair2[1];
  near_pt[0] = in.near_pt[0], near_pt[1] = in.near_pt[1];
  far_pt[0] = in.far_pt[0], far_pt[1] = in.far_pt[1];
  // Overwrites the block, so the copies above must come first.
  RDGSEG();
  ++in.sequence;
}
