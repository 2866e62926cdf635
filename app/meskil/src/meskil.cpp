// The MESKIL main routine: start-up, the argument stream, the start-up macro, the prompts for
// what the shell did not supply, the worker, the end.
#include "meskil/meskil.h"

#include "aexit/aexit.h"
#include "argsys/argsys.h"
#include "getsys/getsys.h"
#include "meskil/meswrk.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/aenter.h"
#include "tovran/cell.h"
#include "tovran/prompts.h"

namespace {

// The values MESKIL gathers for the worker.
struct Run {
  int32_t mode = 0;
  Ftext<128> cover;
  Ftext<42> item;
  Ftext<128> lookup;
  Ftext<42> lookup_item;
  Ftext<128> weight;
  Ftext<128> grid;
  double cell[2] = {0, 0};
  double origin[2] = {0, 0};
  int32_t nrows = 0, ncols = 0;
};

// MESKIL's own form of the extent question; the other prompts are TOVRAN's.
constexpr ExtentQuestion kExtentQuestion{"Convert the Entire Coverage? (Y/N)", 3};

}  // namespace

int32_t MESKIL() {
  AENTER();
  GETINT();
  int32_t status = 0;
  Run run;

  ARGRCV();
  ARGRIN(run.mode);
  if (run.mode < 1 || run.mode > 3) FATAL("Bad run mode on the argument stream (MESKIL)", -1);
  if (run.mode != 3) ARGRQX();
  ARGRRE();
  ARGRCH(run.cover);
  ARGRCH(run.item);
  ARGRCH(run.lookup);
  ARGRCH(run.lookup_item);
  ARGRCH(run.weight);
  ARGRCH(run.grid);
  double cellsize = 0.0;
  if (run.mode == 3) {
    ARGRDB(cellsize);
    ARGRGR();
  }
  ARGEND();

  MESIAM("MESKIL");
  if (run.mode != 3) {
    QEXSTU("MESKIL.QEX");
    tovask_cell(run.mode, run.cell);
    tovask_extent(kExtentQuestion, run.origin, run.nrows, run.ncols);
  } else {
    // A run without prompts never asks whether to replace an existing grid.
    celask(false);
    tovask_settings(cellsize, run.cell, run.origin, run.nrows, run.ncols);
  }

  MESWRK(run.cover, run.item, run.lookup, run.lookup_item, run.weight, run.grid, run.origin, run.cell, run.nrows,
         run.ncols, status);
  if (status != 0) ERROR("Unable to grid coverage.", -1);
  AEXFIN();
}
