// mobase: copying and renaming single files.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Copies a regular file to a new file of the other name (which must not exist), with the
// access bits of the original less the umask. A symbolic link is never followed, neither as
// the original nor as the copy. A copy that fails part-way is removed. Status 0, -1.
MO_EXPORT void ACOPY(Fstr from, Fstr to, int32_t& status);
// Renames a file (not a directory); the new name must not exist and must lie on the same file
// system. Status 0, -1.
MO_EXPORT void ARENAM(Fstr from, Fstr to, int32_t& status);
