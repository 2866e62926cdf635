// qex: encoded QEX and menu files: a scrambled header line and scrambled lines.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The scrambler turns lines into a form a casual reader cannot read: it is obfuscation, not
// protection; anyone with this code or the key reads the files. Its key is the setting
// ZEM_QEX_SCRAMBLE_KEY, by default a built-in text. Blanks and characters outside the
// printable range are left as they are, so a line keeps its length and its trailing blanks.
// Mode is the encoding type 1..3; the line's first `length` characters change in place.
void ENCENC(const int32_t& mode, Fstr line, const int32_t& length);
void ENCDEC(const int32_t& mode, Fstr line, const int32_t& length);

void ENCFIL(Fstr input, Fstr output, Fstr header, int32_t& status);
void ENCHDR(Fstr name, Fstr text, int32_t& status);
void ENCOPN(Fstr name, const int32_t& filetype, int32_t& unit, int32_t& enc, int32_t& status);
void ENCRWD(const int32_t& unit);

}  // namespace qex
