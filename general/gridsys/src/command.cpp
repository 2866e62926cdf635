// The main routine of the gridding commands: start-up, the argument stream, the start-up
// macro, the prompts for what the shell did not supply, the worker, the end.
#include "gridsys/command.h"

#include <string>

#include "aexit/aexit.h"
#include "argsys/argsys.h"
#include "getsys/getsys.h"
#include "gridsys/celwrt.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/aenter.h"

void grsrun(const GrsCommand& command) {
  AENTER();
  GETINT();
  int32_t status = 0;
  GrsRun run;
  const std::string name = command.name;

  ARGRCV();
  ARGRIN(run.mode);
  if (run.mode < 1 || run.mode > 3) FATAL("Bad run mode on the argument stream (" + name + ")", -1);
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
    if (command.background) {
      ARGRIN(run.background);
      if (run.background != 0 && run.background != 1)
        FATAL("Bad background on the argument stream (" + name + ")", -1);
    }
    ARGRGR();
  }
  ARGEND();

  MESIAM(command.name);
  if (run.mode != 3) {
    QEXSTU(name + ".QEX");
    grsask_cell(run.mode, run.cell);
    grsask_extent(command.extent, run.origin, run.nrows, run.ncols);
    if (command.background) grsask_background(run.background);
  } else {
    // A run without prompts never asks whether to replace an existing grid.
    celask(false);
    grsask_settings(cellsize, run.cell, run.origin, run.nrows, run.ncols);
  }

  command.worker(run.cover, run.item, run.lookup, run.lookup_item, run.weight, run.grid, run.origin, run.cell,
                 run.nrows, run.ncols, run.background, status);
  if (status != 0) ERROR("Unable to grid coverage.", -1);
  AEXFIN();
}
