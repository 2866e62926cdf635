// mofeat: full names of QIRO tables and table copies.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

// The full name of a table from its three fields, the reverse of INFPTH: the table name
// after the workspace of the QIRO directory ("<workspace>/qiro" gives "<workspace>/<table>"),
// made an absolute path. The owner word is not part of the name (every table of this system
// is the ZEM owner's). Blank when the result does not fit the field.
MO_EXPORT void INFFUL(Fstr dir, Fstr word, Fstr table, Fstr full);
// Copies a table (names as INFPTH takes them) to a new table with the same items and records.
// Status 0; -2 the target exists already; -1 the source does not open, or the copy could not
// be written (nothing of it is left).
MO_EXPORT void CPYINF(Fstr from, Fstr to, int32_t& status);
