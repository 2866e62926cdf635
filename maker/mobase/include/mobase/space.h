// mobase: scratch names on the NUL-terminated side, and the free space of a directory.
#pragma once
#include <cstdint>

#include "mobase/export.h"

// A new scratch file's name into `name` (cap bytes): the file is created empty, exclusively,
// mode 0600, in TMP (or /tmp), as SCRNAM makes it, and registered for an immediate end as
// SCRNAM's are. 0, or -1 (the name is then empty).
MO_EXPORT int32_t scrnamC(char* name, int32_t cap);
// The space free for this user in the file system of a directory, in kilobytes (64 bits: a
// disk of terabytes is counted whole); -1 when the directory cannot be asked.
MO_EXPORT int64_t kbavailable(const char* dir);
