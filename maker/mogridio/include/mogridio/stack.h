// mogridio: stacks (directories of grids with a stack file) and the workspace conversion's
// call to the grid library.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// A stack is a directory holding the stack file, "stk.adf" (NEW) or "stk" (PRE-7.0): 1 when
// the name names one, else 0.
MO_EXPORT int32_t StackExists(const char* name);
MO_EXPORT void STKEXI(Fstr name, int32_t& exists);
// Called after a workspace holding grids or stacks was converted between the file-name
// conventions (to_new 1: to NEW). The grid library keeps no name state (every name comes from
// the naming service), so nothing is reset; the result is 0.
MO_EXPORT int32_t stawsconvC(const char* workspace, int32_t to_new);
