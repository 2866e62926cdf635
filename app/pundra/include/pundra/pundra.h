// pundra: the PUNDRA command's main routine: arguments, prompts, the worker, the end.
#pragma once
#include <cstdint>

// Converts a point coverage into a grid; the process's main routine. Returns 0.
int32_t PUNDRA();
