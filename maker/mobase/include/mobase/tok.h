// mobase: text services of replies and usage strings: quote scanner, continuation test,
// distance and angle readers, quote removal and layout of fixed fields.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Quote scanner over one line, character by character. The state is a two-character field
// kept by the caller. A string opens with "'" or '"' and closes with the same character; the
// other quote character inside it is an ordinary character.
//   mode 0: reset the state (result 0);
//   mode 1: scan `c`: outside a string 3 when `c` opens one, else 1; inside a string 0 when
//           `c` closes it, 1 when `c` belongs to it (2, skip, is never needed by these rules);
//   mode 9: 1 while a string is still open, else 0.
constexpr int32_t kQuoteOpens = 3;
MO_EXPORT int32_t AQUOTE(const int32_t& mode, const char& c, Fstr state);

// Continuation test: 1 when the character at position `len` (1-based, within the first `width`
// characters of the line) is one of the first `count` characters of `marks`, else 0.
MO_EXPORT int32_t WCHK(Fstr line, const int32_t& width, const int32_t& len, Fstr marks,
                       const int32_t& count);

// Distance reader: a number with an optional unit word directly after it ("M", "KM", "CM",
// "MM", "FT", "IN", "YD", "MI", any case); the value in metres. Status 0 when read.
MO_EXPORT void CHRSDI(Fstr text, const int32_t& len, double& metres, int32_t& status);
// Angle reader; the value in radians. Forms (optional sign first, any case): decimal degrees
// "12.5"; degrees, minutes and seconds "12D", "12D30M", "12D30M15.5S"; radians "0.25R".
// Status 0 when read.
MO_EXPORT void CHRSAN(Fstr text, const int32_t& len, double& radians, int32_t& status);

// Removes one level of quotes in place: a text that, without its surrounding blanks, begins
// and ends with the same quote character loses both, a doubled quote character inside it
// becomes one, and the result is left-aligned. Any other text is left as it stands.
MO_EXPORT void CHRUNQ(Fstr text);
// Left-aligns a field and reduces every run of blanks inside it to one blank.
MO_EXPORT void CHRPAK(Fstr text);
// Puts a blank on each side of every occurrence of the characters of `chars`, in place; what
// no longer fits the field is cut.
MO_EXPORT void CHREXP(Fstr text, Fstr chars);
// The upper-case letters of a text, in order, into `out` (cut at its length); length out.
MO_EXPORT void CHRUPO(Fstr in, Fstr out, int32_t& length);
// Wild-card match of a name against a pattern (as chrmwdC): 0 when it matches, 1 otherwise.
MO_EXPORT int32_t CHRMWD(Fstr pattern, Fstr name);
