// SALVIN main routine: the arguments, the grid's existence, the worker.
#include "salvin/salvin.h"

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mogridio/grid.h"
#include "mobase/wsnames.h"

// Takes the arguments in their fixed order and closes the list, then checks that the grid exists
// before SALWRK runs, so a missing grid ends the command before a coverage is created.
void SALVIN() {
  aenter2();
  ARGRCV();
  Ftext<128> grid, cover;
  Ftext<42> item;
  ARGRCH(grid);
  ARGRCH(cover);
  ARGRCH(item);
  ARGRGR();
  ARGEND();

  int32_t exists = 0;
  GRDEXI(grid, exists);
  if (exists == 0) {
    wsn_give_cause(grid.str(), "grid", false);
    MESCHR(grid, LENCHR(grid), -1);
    FATAL("Grid %1% does not exist.", -1);
  }
  int32_t status = 0;
  SALWRK(grid, cover, item, status);
  AEXFIN();
}
