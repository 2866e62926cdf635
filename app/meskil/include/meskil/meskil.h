// meskil: the MESKIL command's main routine: arguments, prompts, the worker, the end.
#pragma once
#include <cstdint>

// Converts a polygon coverage into a grid; the process's main routine. Returns 0.
int32_t MESKIL();
