// The MESKIL main routine: start-up, the argument stream, the start-up macro, the prompts for
// what the shell did not supply, the worker, the end.
#include "meskil/meskil.h"

#include <cmath>

#include "aexit/aexit.h"
#include "argsys/argsys.h"
#include "getsys/getsys.h"
#include "lintrp/prs.h"
#include "meskil/meswrk.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mogridio/grdset.h"
#include "qex/aenter.h"
#include "tovran/cell.h"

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

// A prompt that meets the end of its input can never be answered: the command ends.
void end_of_input(const char* prompt) {
  MESCHR(Fstr(prompt), Fstr(prompt).len(), 0);
  ERROR("End of input at the prompt: %1%", -1);
  AEXIT(kExitError);
}

// Parser status: true when the field was read; false to repeat the prompt. End of input ends
// the command.
bool parsed(int32_t status, const char* prompt) {
  if (status == kEndOfInput) end_of_input(prompt);
  return status == 0;
}

bool positive(double v) { return v > 0.0 && std::isfinite(v); }

// A grid count from a window's extent and the cell size: the cells that cover the extent,
// ending on the first cell boundary at or beyond its upper end.
int32_t window_count(double lo, double hi, double size) {
  double q = std::trunc((hi - lo) / size);
  if (!(q < 2147483647.0)) return 2147483647;  // refused by the worker's size check
  int32_t n = static_cast<int32_t>(q);
  if (lo + size * n < hi && n < 2147483647) ++n;
  return n;
}

void ask_cell(Run& run) {
  double w = 0, h = 0;
  int32_t st = 0;
  if (run.mode == 1) {
    const char* prompt = "Cell Size (width, height)";
    for (;;) {
      PRMSTR(prompt, -1);
      PRSDBL(0, w, st);
      if (!parsed(st, prompt)) continue;
      PRSDBL(1, h, st);
      if (!parsed(st, prompt)) continue;
      if (positive(w) && positive(h)) break;
      NONFTL("Incorrect Cell Size.", -1);
    }
  } else {
    const char* prompt = "Cell Size (square cell)";
    for (;;) {
      PRMSTR(prompt, -1);
      PRSDBL(0, w, st);
      if (!parsed(st, prompt)) continue;
      h = w;
      if (positive(w)) break;
      NONFTL("Incorrect Cell Size.", -1);
    }
  }
  run.cell[0] = w;
  run.cell[1] = h;
}

void ask_extent(Run& run) {
  int32_t st = 0, length = 0;
  const char* entire = "Convert the Entire Coverage? (Y/N)";
  Ftext<3> reply;
  for (;;) {
    PRMSTR(entire, -1);
    PRSSTR(0, reply, 3, length, st);
    if (parsed(st, entire)) break;
  }
  if (reply.c[0] == 'Y' || reply.c[0] == 'y') {
    run.nrows = 0;
    return;
  }
  const char* at = "Grid Origin (x, y)";
  for (;;) {
    PRMSTR(at, -1);
    PRSDBL(0, run.origin[0], st);
    if (!parsed(st, at)) continue;
    PRSDBL(1, run.origin[1], st);
    if (parsed(st, at)) break;
  }
  const char* size = "Grid Size (nrows, ncolumns)";
  for (;;) {
    PRMSTR(size, -1);
    PRSINT(0, run.nrows, st);
    if (!parsed(st, size)) continue;
    PRSINT(1, run.ncols, st);
    if (!parsed(st, size)) continue;
    if (run.nrows > 0 && run.ncols > 0) break;
    NONFTL("Incorrect Grid Size.", -1);
  }
}

// Mode 3: the cell size from the stream or the grid settings, the extent from the settings'
// window (none: the entire coverage).
void settings_extent(Run& run, double cellsize) {
  double window[4] = {0, 0, 0, 0};
  GRDWND(window);
  if (cellsize == 0.0) GRDCSZ(cellsize);
  if (cellsize == 0.0) FATAL("Cell Size is 0.0", -1);
  run.cell[0] = run.cell[1] = cellsize;
  run.nrows = 0;
  if (window[0] < window[2] && window[1] < window[3] && positive(cellsize)) {
    run.origin[0] = window[0];
    run.origin[1] = window[1];
    run.ncols = window_count(window[0], window[2], cellsize);
    run.nrows = window_count(window[1], window[3], cellsize);
  }
}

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
    ask_cell(run);
    ask_extent(run);
  } else {
    // A run without prompts never asks whether to replace an existing grid.
    celask(false);
    settings_extent(run, cellsize);
  }

  MESWRK(run.cover, run.item, run.lookup, run.lookup_item, run.weight, run.grid, run.origin, run.cell, run.nrows,
         run.ncols, status);
  if (status != 0) ERROR("Unable to grid coverage.", -1);
  AEXFIN();
}
