// mobase: string and name services on fixed-length fields.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Position of the last non-blank character, 0 for a blank field.
MO_EXPORT int32_t LENCHR(Fstr text);
// Upper case in place (CHRCAS, CHRFCS), lower case in place (CHRLOW).
MO_EXPORT void CHRCAS(Fstr text);
MO_EXPORT void CHRFCS(Fstr text);
MO_EXPORT void CHRLOW(Fstr text);
// Left (-1), centre (0) or right (1) justify in place.
MO_EXPORT void CHRJST(Fstr text, const int32_t& how);
// Decodes a number: optional sign, digits with an optional ".", optional E or D exponent, no
// inner blanks; leading and trailing blanks allowed. Status 0 when the text is a number.
MO_EXPORT void DECSTR(Fstr text, const int32_t& len, double& value, int32_t& status);
MO_EXPORT void DECINT(Fstr text, const int32_t& len, int32_t& value, int32_t& status);
// Position (1-based) of a word in a list of `count` entries of `width` characters, by
// case-insensitive unique abbreviation; an exact match wins over longer names that begin
// with the word. 0 = no entry, -1 = ambiguous.
MO_EXPORT void FNDLST(Fstr word, const char* list, const int32_t& width, const int32_t& count,
                      int32_t& index);
// A number into text with `decimals` places (decimals 0: an integer form), left-aligned; "*"
// fills the field when it is too narrow. Length out.
MO_EXPORT void CHRNUM(const double& value, const int32_t& decimals, Fstr out, int32_t& length);
// The full (shortest exact) form of a double.
MO_EXPORT void CHRDBL(const double& value, Fstr out, int32_t& length);
MO_EXPORT void CHRINT(const int32_t& value, Fstr out, int32_t& length);
// Wild cards "*" (any run of characters) and "?" (any one character), case-insensitive:
// chrvwdC non-zero when the word holds no wild card (a plain word); chrmwdC 0 when the name
// matches the pattern, 1 otherwise.
MO_EXPORT int32_t chrvwdC(const char* word);
MO_EXPORT int32_t chrmwdC(const char* pattern, const char* name);
