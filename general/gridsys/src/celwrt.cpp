// The grid writer: creates the output grid, stores rows from the top down, completes the grid
// after the bottom row.
#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "lintrp/prs.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"
#include "mogridio/progress.h"
#include "gridsys/celwrt.h"
#include "mobase/wsnames.h"

CelGridBlock celgrd;

void celask(bool ask) { celgrd.ask = ask; }

void celcre_(Fstr grid, const int32_t& type, const double cell[2], const double origin[2],
             const int32_t& nrows, const int32_t& ncols, const int32_t& background,
             const int32_t& features, int32_t& status) {
  CelGridBlock& g = celgrd;
  char name[129];
  f772c(grid, name, sizeof name);
  g.type = type;
  g.nrows = nrows;
  g.ncols = ncols;
  g.features = features;
  g.failed = false;
  g.clean = false;
  g.creator = std::this_thread::get_id();
  // Empty cells are written as the grid's own NODATA (or zero), never as a mark that a data
  // value could equal (see ggrexaC below).
  if (background == 0) {
    g.ifill = 0;
    g.ffill = 0.0f;
  } else {
    g.ifill = kGridNodataInt;
    g.ffill = MISSINGFLOAT;
  }

  ginitC();
  try {
    g.row.assign(static_cast<size_t>(ncols > 0 ? ncols : 0), 0u);
  } catch (const std::bad_alloc&) {
    FATAL("celcre_: Can't allocate storage for buffer", -1);
  }
  const double box[4] = {origin[0], origin[1], origin[0] + cell[0] * ncols, origin[1] + cell[1] * nrows};

  // The output name is locked before it is checked: no other run can make the grid meanwhile.
  if (ggrlckC(name) < 0) FATAL("Can't create grid file", -1);
  if (gexistC(name) > 0) {
    MESCHR(Fstr(name), static_cast<int32_t>(std::strlen(name)), 0);
    INFORM("Output GRID %1% exists", -1);
    // A run without prompts never asks: the existing grid is refused.
    if (!g.ask) {
      wsn_give_cause(name, "grid", true);
      status = -1;
      return;
    }
    PRMSTR("Do you want to replace it? (Y/N): ", -1);
    char reply[11] = {};
    int32_t length = 0;
    int32_t st = prsstrC(0, reply, sizeof reply, &length);
    if (st != 0 || length < 1 || (reply[0] != 'Y' && reply[0] != 'y')) {
      const std::string kept = std::string(name) + ": the grid is kept, as answered";
      mescauseC(kept.c_str());
      status = -1;
      return;
    }
    // The old grid is not deleted here: the new one replaces it when it is complete.
  }

  int32_t handle = 0;
  if (ggrcrtC(&handle, name, type, box, cell[0], cell[1]) < 0) FATAL("Can't create grid file", -1);
  ggrexaC(handle);
  g.handle = handle;
  ProgressReport(-1, "Percentage of Gridded Cells...", nrows / 100, nrows);
}

void celfil() {
  CelGridBlock& g = celgrd;
  std::fill(g.row.begin(), g.row.end(), celfill());
  g.clean = true;
}

void celend(int32_t k) {
  CelGridBlock& g = celgrd;
  g.clean = false;  // whoever filled the row may have written it directly
  celend(k, g.row.data());
}

void celend(int32_t k, const uint32_t* row) {
  CelGridBlock& g = celgrd;
  if (g.handle == 0) return;
  int32_t rownum = g.nrows - k;
  // After a failed write the rows that follow would fail the same way: none is written.
  if (g.failed) return;
  if (ggrwrtC(g.handle, g.type, g.ncols, row, rownum) != 0) {
    g.failed = true;
    // The first failed write ends the command, with the file and the cause. A sweep that
    // writes its rows on a thread of its own stops, and its caller reports it.
    if (std::this_thread::get_id() == g.creator) {
      NONFTL("Cannot write output grid file.", -1);
      ERROR("Unable to grid coverage.", -1);
    }
    return;
  }
  ProgressReport(rownum);
  if (k == 0) {
    if (gclsvtC(g.handle, g.features) != 0) g.failed = true;
    g.handle = 0;
  }
}

void celsto(int32_t k, int32_t i, double value) {
  CelGridBlock& g = celgrd;
  if (i < 0 || i >= g.ncols) return;
  if (value == kCelEmpty) {
    g.row[static_cast<size_t>(i)] = celfill();
    g.clean = false;
  } else {
    celput(i, value);
  }
  if (i == g.ncols - 1) celend(k);
}

void celsto_(const int32_t& row, const int32_t& col, const double& value) { celsto(row - 1, col - 1, value); }

void celcls() {
  CelGridBlock& g = celgrd;
  if (g.handle == 0) return;
  // Closing before the bottom row discards the grid.
  gclsvtC(g.handle, g.features);
  g.handle = 0;
}
