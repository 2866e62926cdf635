// The TOVRAN main routine: start-up, the argument stream, the start-up macro, the prompts for
// what the shell did not supply, the worker, the end.
#include "tovran/tovran.h"

#include "aexit/aexit.h"
#include "argsys/argsys.h"
#include "getsys/getsys.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/aenter.h"
#include "tovran/cell.h"
#include "tovran/prompts.h"
#include "tovran/tovwrk.h"

namespace {

// The values TOVRAN gathers for the worker.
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
  int32_t background = 1;
};

}  // namespace

int32_t TOVRAN() {
  AENTER();
  GETINT();
  int32_t status = 0;
  Run run;

  ARGRCV();
  ARGRIN(run.mode);
  if (run.mode < 1 || run.mode > 3) FATAL("Bad run mode on the argument stream (TOVRAN)", -1);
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
    ARGRIN(run.background);
    if (run.background != 0 && run.background != 1)
      FATAL("Bad background on the argument stream (TOVRAN)", -1);
    ARGRGR();
  }
  ARGEND();

  MESIAM("TOVRAN");
  if (run.mode != 3) {
    QEXSTU("TOVRAN.QEX");
    tovask_cell(run.mode, run.cell);
    tovask_extent(run.origin, run.nrows, run.ncols);
    tovask_background(run.background);
  } else {
    // A run without prompts never asks whether to replace an existing grid.
    celask(false);
    tovask_settings(cellsize, run.cell, run.origin, run.nrows, run.ncols);
  }

  TOVWRK(run.cover, run.item, run.lookup, run.lookup_item, run.weight, run.grid, run.origin, run.cell,
         run.nrows, run.ncols, run.background, status);
  if (status != 0) ERROR("Unable to grid coverage.", -1);
  AEXFIN();
}
