// mobase: date numbers (year x 10000 + month x 100 + day) written and read in a date format,
// and the session's default date format.
//
// A date format has 6 characters: 1-3 the order of the year, month and day (a permutation of
// "YMD"); 4 the separator between them (a blank: none); 5 the year: "-" or "4" four digits,
// "2" two digits (read back as 1950-2049); 6 the month: " " or "-" two digits, "A" its
// three-letter abbreviation (JAN ... DEC, read in any case). "YMD-- " writes 1999-01-31,
// "DMY-2A" 31-JAN-99. The date number 0 is no date: an empty text, and a blank text reads as 0.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

// The message system's date format; "YMD-- " until MESSDF sets another.
MO_EXPORT void MESRDF(Fstr format);
MO_EXPORT int32_t mesrdfC(char* format, int32_t cap);
// The message system's date format from now on (6 characters; &DATE_FORMAT).
MO_EXPORT void MESSDF(Fstr format);
// Writes the date number in the format into `text` (cap bytes); a text longer than `width`
// characters (when width is above 0) fails. 0, or -1 for a number that is no date, a bad
// format or a text that does not fit (the text is then empty).
MO_EXPORT int32_t dtechrC(double number, const char* format, int32_t width, char* text, int32_t cap);
MO_EXPORT void DTECHR(const double& number, Fstr format, Fstr text, int32_t& status);
// Reads a date text in the format: 0 with the number, or -1 with the number 0.
MO_EXPORT int32_t dtenumC(const char* text, const char* format, double& number);
MO_EXPORT void DTENUM(Fstr text, Fstr format, double& number, int32_t& status);
