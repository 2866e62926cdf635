// korvel: the KORVEL command: its main routine and the worker that builds the line coverage.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"

// The worker's process-wide block.
struct KorwrkBlock {
  double third_real = 0;  // received and kept; it has no further effect
  int32_t arc_unit = 0;   // the ARC file being built
  int32_t anc_unit = 0;   // the arc-ancestry file
  int32_t aat = 0;        // the AAT handle of the grid library
};
extern KorwrkBlock korblk;

// Entry routine of the program: start-up, the arguments from the stream, the grid's
// existence, the worker, the normal end.
void KORVEL();

// The worker: grid 128, coverage 128, item_name 42 and parameter_file 128 characters.
// thickness and second_length may receive their defaults, third_real the generalisation
// tolerance. Every failure ends the command through the message levels.
void KORWRK(Fstr grid, Fstr cover, const int32_t& all_cells, const int32_t& thin, const int32_t& filter,
            const int32_t& thin_variant, Fstr item_name, double& thickness, double& second_length,
            double& third_real, Fstr parameter_file, int32_t& status);

// One value right-aligned in 15 columns with 5 decimals, or 15 asterisks when it does not fit
// (the "F15.5" edit descriptor).
std::string f15_5(double value);
