// mofeat: the files behind QIRO tables, for callers that date them: the data file of a table
// and the directory file of a QIRO directory.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

// The data file of a table of a QIRO directory and owner word. Status 0; -1 no such table;
// -2 the path does not fit (then blank).
MO_EXPORT void INFTBF(Fstr table, Fstr dir, Fstr word, Fstr path, int32_t& status);
// The directory file of a QIRO directory in its convention ("zem.dir" NEW, "zemdr9" PRE-7.0;
// the session's for a directory without one), whether it exists or not. Status 0; -2 the path
// does not fit (then blank).
MO_EXPORT void INFDRF(Fstr dir, Fstr path, int32_t& status);
