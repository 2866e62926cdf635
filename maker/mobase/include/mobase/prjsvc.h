// mobase: the projection services: the slots of the two projection services, the projection
// command flag, the projection file of a dataset and the datum parameter file's records.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"
#include "mobase/slots.h"

// The entry of projection service 0 (a dataset's projection) or 1, for CALL_SetCall with a
// routine, or for CALL_GetCall. Another service number gives an entry that installs nothing.
MO_EXPORT CallEntry PROJECT_Call(const int32_t& service, SlotRoutine routine = nullptr);
// The routine in the slot an entry names (base slots and the projection services), or null.
MO_EXPORT SlotRoutine CALL_GetCall(const CallEntry& entry);

// Projection command flag 1 (0 until set).
MO_EXPORT void PRJ_SET_CMD1(const int32_t& value);
MO_EXPORT void PRJ_GET_CMD1(int32_t& value);

// The projection file of a dataset (a coverage, grid, stack or TIN directory, its last
// component lower-cased), named by the naming service of workspaces: "prj.adf", or "prj" in the
// PRE-7.0 convention (a dataset with PRE-7.0 names, or a new one in a PRE-7.0 workspace). The
// selector word is not used. Status 0; -1 for a blank name or a path that does not fit the
// field (then blank).
MO_EXPORT void PRJPTH(Fstr dataset, Fstr path, const int32_t& selector, int32_t& status);

// One record of the datum parameter file from a unit open for reading, read list-directed: a
// name (up to 16 characters, quoted or not) and nine numbers (semi-major axis, inverse
// flattening, dx, dy, dz, rx, ry, rz, ds), separated by blanks or commas; a record may go on
// over several lines and ends with the line that holds its last value. Status 0; -1 at the
// end of the file (no value read); 1 for a record that cannot be read (a value that is no
// number, or the file ending inside the record).
MO_EXPORT void DATRED(const int32_t& unit, Fstr name, double* values, int32_t& status);
