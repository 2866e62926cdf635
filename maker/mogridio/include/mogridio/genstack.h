// mogridio: stacks as the image answers see them: a stack is a directory holding the stack
// file, "stk.adf" (NEW) or "stk" (PRE-7.0), which lists its layer grids, one grid name a line
// (format in docs/formats.md). A name without a leading "/" is the name of a grid beside the
// stack, in the directory that holds the stack. The layers share one cell size; the stack's
// box is the area common to all of them.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// The most layers a stack lists.
constexpr int32_t kStackMaxLayers = 4096;

// 1 when the name names a stack, else 0 (StackExists of stack.h).
MO_EXPORT int32_t GenStackExists(const char* name);
// The layer count: 0 or more, or -1 when the stack file cannot be read or is not a list of
// grid names.
MO_EXPORT int32_t GenStackNLayers(const char* name);
// The layers' names, made into grid paths, as an array of count texts (freed with
// StackNamesFree): 0, or -1 (names null, count 0).
MO_EXPORT int32_t GenStackNamesRead(const char* name, char*** names, int32_t* count);
MO_EXPORT void StackNamesFree(char** names, int32_t count);
// The cell size (width, height) the layers share: 0, or -1 when the stack has no layers, a
// layer cannot be read or two layers' cell sizes differ.
MO_EXPORT int32_t GenStackCellSize(const char* name, double cellsize[2]);
// The box (xmin, ymin, xmax, ymax) common to every layer: 0; -1 when the stack has no layers
// or a layer cannot be read; -2 when the layers have no common area.
MO_EXPORT int32_t GenStackBnd(const char* name, double box[4]);
