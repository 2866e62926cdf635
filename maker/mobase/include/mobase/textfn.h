// mobase: text services of the macro language's functions: number classes, collating, blank
// trimming, and NUL-terminated forms of the number, distance, angle and justification services;
// the user's name and the environment.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// The class of a text, blanks around it allowed: 0 blank, 1 a number (optional sign, digits
// with an optional ".", at least one digit, an optional exponent E, D or Q with an optional
// sign and digits; no blank inside), 2 a truth value (".TRUE." or ".FALSE.", any case), 3 any
// other text.
MO_EXPORT int32_t chrtypC(const char* text);
// The distance reader (CHRSDI) and the angle reader (CHRSAN) on NUL-terminated text; the two
// settings of the angle reader are taken as the callers pass them. Status 0 when read.
MO_EXPORT int32_t chrsdiC(const char* text, int32_t option, double* metres);
MO_EXPORT int32_t chrsanC(const char* text, int32_t first, int32_t second, double* radians);
// Justifies a NUL-terminated text within its own length: 1 right, -1 left.
MO_EXPORT void chrjstC(char* text, int32_t how);
// CHRDBL into a buffer of `capacity` bytes ("*" fills it when the number does not fit);
// returns the length.
MO_EXPORT int32_t chrdblC(double value, char* buffer, int32_t capacity);
// The name of the user the process runs as, into a buffer of `capacity` bytes (cut); its
// length.
MO_EXPORT int32_t chrusrC(char* buffer, int32_t capacity);
// The value of an environment variable, or null when it is not set.
MO_EXPORT const char* VELK_getenv(const char* name);

// Collating compare of two fields as blank-padded texts (the shorter padded with blanks), by
// unsigned byte value: -1, 0, 1. A total order.
MO_EXPORT int32_t CHRCOL(Fstr a, Fstr b);
// Removes the first n characters of the field; the rest moves left, blanks fill the end.
MO_EXPORT void SQEEZE(Fstr text, const int32_t& n);
// Tabs become blanks and the text is left-justified; length out: the text without its
// trailing blanks.
MO_EXPORT void TRBLNK(Fstr text, int32_t& length);
