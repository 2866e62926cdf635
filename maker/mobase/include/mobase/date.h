// mobase: dates of the macro language.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Writes a date and time, read from the date-time text, in the format (its language, and the
// forms of date-time text it reads: docs/formats.md, "Date formats"); "DEFAULT" in any case
// is "%Y-%m-%d %H:%M:%S". At most `capacity` characters and a NUL go into the result (it holds
// capacity + 1 bytes). Returns 0; -1 when the date-time text is not a valid date and time,
// -2 when the formatted text is longer than the capacity (the result is then empty).
MO_EXPORT int32_t mo_formatdate(const char* datetime, const char* format, char* result, int32_t capacity);

// The clock: the year (four digits), month 1..12, day, hour 0..23, weekday 1 (Monday) to 7
// (Sunday) and the 16-character stamp CCYYMMDDhhmmsscc (the field's first 16 characters).
// The setting ZEM_CLOCK, "CCYYMMDDhhmmss" with an optional "cc" of hundredths, fixes the clock
// (for tests); a setting that is not such a valid date and time is ignored.
MO_EXPORT void OSTIME(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& weekday, Fstr stamp);
// The process's CPU time so far in seconds (user and system), and its I/O operations so far
// (blocks read and written).
MO_EXPORT void OSCPU(double& seconds);
MO_EXPORT void OSDIO(double& operations);
