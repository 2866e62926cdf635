// mobase: dates of the macro language.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// Writes a date and time, read from the date-time text, in the format (its language, and the
// forms of date-time text it reads: docs/formats.md, "Date formats"); "DEFAULT" in any case
// is "%Y-%m-%d %H:%M:%S". At most `capacity` characters and a NUL go into the result (it holds
// capacity + 1 bytes). Returns 0; -1 when the date-time text is not a valid date and time,
// -2 when the formatted text is longer than the capacity (the result is then empty).
MO_EXPORT int32_t mo_formatdate(const char* datetime, const char* format, char* result, int32_t capacity);
