// mobase: environment references in names.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Replaces, in place, every "$NAME", "${NAME}" and "%NAME%" of the NUL-terminated text in a
// buffer of `cap` bytes by the value of the environment variable NAME (letters, digits and
// "_"); a reference to a variable that is not set stays as it is. 0, or -1 when the result
// would not fit (the text is then unchanged).
MO_EXPORT int32_t sub_env(char* text, int32_t cap);
