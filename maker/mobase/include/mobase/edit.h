// mobase: editing services on text fields: quoted strings, replacement, word lists, line edits.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Quoted strings run from one "'" to the next "'" that is not doubled ("''" inside stands for
// one quote). The next quoted string of the field from the 1-based position `from`: start is
// the position of its opening quote (0: no quote), end that of its closing quote (0 when the
// string is not closed).
MO_EXPORT void LOCQOT(Fstr text, const int32_t& from, int32_t& start, int32_t& end);
// Position (1-based) of the first occurrence of `what` in the field outside quoted strings,
// 0 when none. An unclosed quote and everything after it count as ordinary text.
MO_EXPORT int32_t WIDX(Fstr text, Fstr what);
// Replaces the characters from..to (1-based, inclusive; to = from - 1 inserts) of the first
// `length` characters of the field by the first rlen characters of the replacement; length
// in and out. Status 0; -1 when the positions are outside the text or the result would not
// fit the field (the text is then unchanged).
MO_EXPORT void RPLSTR(Fstr text, int32_t& length, const int32_t& from, const int32_t& to, Fstr repl,
                      const int32_t& rlen, int32_t& status);
// Splits the text into words separated by blanks or commas; a quoted string stays inside its
// word with its quotes. The words go into `words`, maxw fields of `width` characters each
// (blank padded); count out. Status 0; -1 more than maxw words; -2 a word longer than width.
MO_EXPORT void CHRTKN(Fstr text, const int32_t& maxw, char* words, const int32_t& width, int32_t& count,
                      int32_t& status);
// Applies a line edit to the first `length` characters of the field; length in and out. The
// edit's letter may be in either case; d is any delimiter character:
//   C d old d new [d [G]]  change the first "old" into "new" (G: every one)
//   M d old d new [d [G]]  the same, "old" matched without regard to case
//   A string               append the string
//   O string               overlay: each non-blank character of the string replaces the
//                          character at the same position (the text grows when needed)
//   R string               replace the whole text by the string
// The string of A, O and R is the text after the letter and one blank. Status 0; -1 an
// unknown or malformed edit, or "old" not found; -2 the result does not fit the field. On
// failure the text is unchanged.
MO_EXPORT void CHREDT(Fstr text, int32_t& length, Fstr edit, int32_t& status);
