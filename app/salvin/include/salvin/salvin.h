// SALVIN: the command that turns the data cells of a grid into a point coverage.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Main routine: start-up, the arguments (grid, coverage, value item, grid settings, closing
// state blocks), the grid's existence, the worker, the normal end. Every failure is fatal.
void SALVIN();
// Worker: creates the coverage, writes one label point and one PAT record per data cell in
// reading order, defines the PAT over the records, and makes the BND and TIC external.
// Failures end the command "FATAL" where they are found; status 0 otherwise.
void SALWRK(Fstr grid, Fstr cover, Fstr item, int32_t& status);
