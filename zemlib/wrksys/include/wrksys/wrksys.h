// Qualified QIRO table names (database@library@directory!owner!table).
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Splits a qualified name into QIRO directory path, owner, table, database, library and
// sub-directory. Status 0, or -1 with every result blank. No library is registered yet, so
// every name is refused.
void WRKPARSE_F(Fstr name, Fstr directory, Fstr owner, Fstr table, Fstr database, Fstr library,
                Fstr subdir, int32_t& status);
