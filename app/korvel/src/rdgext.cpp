// The end of the grid input, and BND and TIC from the arcs written.
#include "korvel/rdgext.h"

#include "korvel/rdgrid.h"
#include "korvel/vecgrid.h"
#include "mobase/mes.h"
#include "mofeat/box.h"
#include "mofeat/tic.h"

// Closes the vectoriser, hands back rdgblk.count, then writes the box of the arcs and a tic at
// each of its corners. RDGBND must run before RDGTIC, since the box reaches the tics only through
// rdbblk.
RdgBndBlock rdbblk;

void RDGEXT(Fstr cover, int32_t& count) {
  VECCLS();
  count = rdgblk.count;
  RDGBND(cover);
  RDGTIC(cover);
}

void RDGBND(Fstr cover) {
  double box[4] = {0, 0, 0, 0};
  int32_t status = 0;
  BOXARC(cover, box, status);
  if (status != 0) FATAL("UNABLE TO OPEN ARC FILE (RDGBND)", -1);
  BOXSET(cover, box, status);
  if (status != 0) FATAL("UNABLE TO WRITE BND FILE (RDGBND)", -1);
  for (int k = 0; k < 4; ++k) rdbblk.box[k] = box[k];
}

void RDGTIC(Fstr cover) {
  int32_t unit = 0, status = 0;
  TICOPN(unit, cover, 2, 1, status);
  if (status != 0) FATAL("UNABLE TO CREATE TIC FILE (RDGTIC)", -1);
  const double* b = rdbblk.box;
  // A box of 0, 0, 10, 5 gives tics 1 to 4 at (0, 0), (0, 5), (10, 5) and (10, 0).
  const double tics[4][2] = {{b[0], b[1]}, {b[0], b[3]}, {b[2], b[3]}, {b[2], b[1]}};
  for (int32_t id = 1; id <= 4; ++id) {
    TICWT(unit, id, tics[id - 1][0], tics[id - 1][1], status);
    if (status != 0) {
      TICCLS(unit);
      FATAL("UNABLE TO WRITE TIC (RDGTIC)", -1);
    }
  }
  TICCLS(unit);
}
