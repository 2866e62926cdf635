// qex: the terminal, date and text functions: [GETCHAR], [RESPONSE], [DATE], [TRIM],
// [LOCASE], [UPCASE], [SORT], and the unquoting routine.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Each body takes its texts (fields, some with their lengths), the result field, the result's
// length (the capacity in, the length out) and the status: 0, or a failure (k argument k
// invalid, -1 the result does not fit, 98 failed after its own message).

// [GETCHAR]: one keystroke after the prompt; Enter gives the default (one blank for none).
// The end of input ends the command "ERROR".
void FUNGCH(Fstr prompt, Fstr dflt, Fstr result, int32_t& length, int32_t& status);
// [RESPONSE]: one line after the prompt, read with or without echo (echo 1 or 0); an empty
// answer gives the default as passed (one blank for none). The watch file records the answer,
// or one "#" per character of an answer read without echo, and such an answer is kept from
// every display of the line that carries it. The end of input ends the command "ERROR".
void FUNRSP(Fstr prompt, Fstr dflt, const int32_t& echo, Fstr result, int32_t& length, int32_t& status);
// FUNRSP with echo and a blank default for a value typed in place of a pick of a list: the
// end of input gives status -99 and no message, so that the list's popup closes.
void typed_reply(Fstr prompt, Fstr result, int32_t& length, int32_t& status);
// [DATE]: the date and time of the clock in the form of the option number 1..20.
void FUNDAT(const int32_t& option, Fstr result, int32_t& length, int32_t& status);
// The header date of encoded files (Hooks::date_text): FUNDAT into the whole field.
void date_text(const int32_t& form, Fstr text, int32_t& length, int32_t& status);
// [TRIM]: mode 1 both ends, 2 the left, 3 the right; the trim character one character long.
void FUNTRM(Fstr text, const int32_t& mode, Fstr trim, Fstr result, int32_t& length, int32_t& status);
// [LOCASE], [UPCASE].
void FUNLCS(Fstr text, Fstr result, int32_t& length, int32_t& status);
void FUNUCS(Fstr text, Fstr result, int32_t& length, int32_t& status);
// [SORT]: the elements are `count` fields of `width` characters, each with its length.
void FUNSOR(const char* elements, const int32_t& width, const int32_t* lengths, const int32_t& count, Fstr result,
            int32_t& length, int32_t& status);

// One level of quotes removed from the first `text_length` characters of the text (the
// unquoting scan, qex/tok.h), into the output field: capacity in (at most the field's
// length), length out. Status 0, or -1 when the unquoted text (at most 1024 characters) does
// not fit.
void FUNUNQ(Fstr text, const int32_t& text_length, Fstr out, int32_t& length, int32_t& status);
// The scan itself: the output's length out (cut at its capacity).
void FUNUQ2(Fstr text, const int32_t& text_length, Fstr out, const int32_t& capacity, int32_t& length);

}  // namespace qex
