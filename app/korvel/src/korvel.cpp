// KORVEL main routine: start-up, the arguments from the stream, the grid's existence, the worker.
#include "korvel/korvel.h"

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mogridio/grid.h"
#include "mobase/wsnames.h"

// Arguments land in locals, and a missing grid ends the command before KORWRK creates any coverage
// file.
void KORVEL() {
  aenter2();
  ARGRCV();
  Ftext<128> grid, cover, parameter_file;
  Ftext<42> item;
  int32_t all_cells = 0, thin = 0, filter = 0, thin_variant = 0;
  double thickness = 0, second_length = 0, third_real = 0;
  // Only the order of these calls ties a value to its variable, so it must match the stream's.
  ARGRCH(grid);
  ARGRCH(cover);
  ARGRIN(all_cells);
  ARGRIN(thin);
  ARGRIN(filter);
  ARGRIN(thin_variant);
  ARGRCH(item);
  ARGRDB(thickness);
  ARGRDB(second_length);
  ARGRDB(third_real);
  ARGRCH(parameter_file);
  ARGRGR();
  ARGEND();

  int32_t exists = 0;
  GRDEXI(grid, exists);
  if (exists == 0) {
    wsn_give_cause(grid.str(), "grid", false);
    // Supplies the name for %1%, so it has to precede FATAL.
    MESCHR(grid, LENCHR(grid), -1);
    FATAL("Grid %1% does not exist.", -1);
  }
  int32_t status = 0;
  // KORWRK ends its failures in FATAL itself, so status is not tested afterwards. It also replaces
  // a thickness of -1: cell size 30 gives 300 with thin, 60 without.
  KORWRK(grid, cover, all_cells, thin, filter, thin_variant, item, thickness, second_length, third_real,
         parameter_file, status);
  AEXFIN();
}
