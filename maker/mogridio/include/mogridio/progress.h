// mogridio: progress reports: a progress line on standard error when it is a terminal.
//
//   ProgressReport(-1, "Percentage of Gridded Cells...", step, total);   start
//   ProgressReport(done);                                                advance
//
// The line shows the title and the percentage done, redrawn each time the count done passes
// another `step` (a step of 0 or less redraws at every call); it ends when the count reaches
// the total. Nothing is written when standard error is not a terminal.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Starts a report; the first argument is -1 (any value starts one).
MO_EXPORT void ProgressReport(int32_t start, const char* title, int32_t step, int32_t total);
// Advances the current report to `done` (0 .. total); ignored when none was started.
MO_EXPORT void ProgressReport(int32_t done);
