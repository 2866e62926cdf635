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

// Date formats of the message system: 6 characters (docs/formats.md, "Date formats of the
// message system"): the order of the year, month and day ("YMD", "MDY", "DMY", ...), the
// separator after the first and after the second field (blank: none), and "M" for the month
// as its three-letter code or blank for the month's number. The current format starts as
// "MDY// ". Dates are numbers CCYYMMDD.
// MESRDF gives the current format, MESSDF sets it (a field that is no format is refused and
// the format kept).
MO_EXPORT void MESRDF(Fstr format);
MO_EXPORT void MESSDF(Fstr format);
// A date as text in a format, into the field (blank-padded). Status 0; -1 not a valid date;
// -2 not a valid format; -3 the text does not fit the field.
MO_EXPORT void DTECHR(const int32_t& date, Fstr format, Fstr text, int32_t& status);
// A date read from text in a format: the fields as the format orders and separates them (a
// numeric month and the day in one or two digits, the year in four); blanks around are
// allowed. Status 0 with the date; -1 the text is no date of the format; -2 not a format.
MO_EXPORT void DTENUM(Fstr text, Fstr format, int32_t& date, int32_t& status);
// NUL-terminated forms: the current format into 7 bytes; the date written into a buffer of
// `capacity` bytes (status as DTECHR); the date read (status as DTENUM).
MO_EXPORT void mesrdfC(char* format);
MO_EXPORT int32_t dtechrC(int32_t date, const char* format, char* text, int32_t capacity);
MO_EXPORT int32_t dtenumC(const char* text, const char* format, int32_t* date);
