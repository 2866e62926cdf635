// mogridio: what the stack description asks of a stack (its common box, cell size, data type
// and layer count, its INDEX table), and the batch lister of the grids of a workspace.
//
// Names are stack names as in stack.h; results 0 or negative.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// The box (xmin, ymin, xmax, ymax) common to every layer: 0; -1 no such stack, no layers or a
// layer that cannot be read; -2 the layers have no common area.
MO_EXPORT int32_t StackBnd(const char* name, double box[4]);
// The cell size (width, height) the layers share: 0, or -1 (as GenStackCellSize).
MO_EXPORT int32_t StackCellSize(const char* name, double cell[2]);
// The data type: 1 when every layer is an integer grid, 2 when a layer holds floats; -1 when
// the stack has no layers or a layer cannot be read.
MO_EXPORT int32_t StackDataType(const char* name, int32_t* type);
// The layer count, or -1 when the stack file cannot be read.
MO_EXPORT int32_t StackNLayers(const char* name);
// Opens the stack's table (only "INDEX", any case) for reading (mode 1): a handle > 0 whose
// record length StakRecordLength gives, or -1 (no such stack, another table or mode, or the
// table does not exist in the stack's workspace).
MO_EXPORT int32_t StakOpen(const char* name, const char* table, int32_t mode);
// The record length in bytes of an open stack table, or -1 for a bad handle.
MO_EXPORT int32_t StakRecordLength(int32_t handle);
// Closes an open stack table: 0, or -1 for a bad handle.
MO_EXPORT int32_t StakClose(int32_t handle);

// The grids of a workspace in batches (the protocol of the other workspace batch listers):
// `names` is the first field of the caller's array (fields of names.len() characters one
// after the other), `batch` how many fit. Entries of the directory are numbered from 1 in the
// reader's order; entries below `position` are skipped, the position advances past each entry
// examined, and the batch ends when `batch` names were found or the directory ends. Each name
// is the entry name, blank-padded or cut to the field. Status 0; -1 not a workspace; or the
// directory reader's open status.
MO_EXPORT void WRKGRD(Fstr workspace, const int32_t& batch, int32_t& position, Fstr names, int32_t& count,
                      int32_t& status);
