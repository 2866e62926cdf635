// The MESKIL main routine: the gridding commands' main routine with MESKIL's name, its own
// form of the extent question, no background, and its worker.
#include "meskil/meskil.h"

#include "gridsys/command.h"
#include "meskil/meswrk.h"

namespace {

// MESKIL has no background: its outside is NODATA.
void work(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid, double origin[2],
          const double cell[2], int32_t& nrows, int32_t& ncols, const int32_t&, int32_t& status) {
  MESWRK(cover, item, lookup, lookup_item, weight, grid, origin, cell, nrows, ncols, status);
}

constexpr GrsCommand kMeskil{"MESKIL", {"Convert the Entire Coverage? (Y/N)", 3}, false, work};

}  // namespace

int32_t MESKIL() { grsrun(kMeskil); }
