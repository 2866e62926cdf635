// command: the main routine of the gridding commands: the argument stream, the start-up macro,
// the prompts for what the shell did not supply, the command's worker, the end.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "gridsys/prompts.h"

// The values a gridding command gathers for its worker.
struct GrsRun {
  int32_t mode = 0;  // 1 rectangular cell, 2 square cell, 3 no prompts
  Ftext<128> cover;
  Ftext<42> item;
  Ftext<128> lookup;
  Ftext<42> lookup_item;
  Ftext<128> weight;
  Ftext<128> grid;
  double cell[2] = {0, 0};
  double origin[2] = {0, 0};
  int32_t nrows = 0, ncols = 0;  // nrows 0: the entire coverage
  int32_t background = 1;        // 1 NODATA, 0 ZERO
};

// A gridding command's worker: cover (128), item (42), lookup table (128), lookup item (42),
// weight table (128), grid (128), origin (filled, with nrows and ncols, when nrows is 0), cell
// (width, height), nrows, ncols, background (1 NODATA, 0 ZERO); status 0, or negative
// (reported).
using GrsWorker = void(Fstr cover, Fstr item, Fstr lookup, Fstr lookup_item, Fstr weight, Fstr grid,
                       double origin[2], const double cell[2], int32_t& nrows, int32_t& ncols,
                       const int32_t& background, int32_t& status);

// What makes one gridding command of the shared main routine.
struct GrsCommand {
  const char* name;            // "TOVRAN": the command's name in messages; "TOVRAN.QEX" its macro
  GrsExtentQuestion extent;    // its question whether to grid the entire coverage
  bool background;             // it reads the background from the stream and asks for it
  GrsWorker* worker;
};

// Runs the command: start-up, the argument stream (run mode, the interpreter and REL states,
// the six names, in run mode 3 the cell size, the background if the command has one and the
// grid settings), the command's name, then in run modes 1 and 2 the start-up macro and the
// prompts, in run mode 3 the extent from the grid settings; the worker; "Unable to grid
// coverage." when it failed; the end through AEXFIN.
[[noreturn]] void grsrun(const GrsCommand& command);
