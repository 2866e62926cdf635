// mobase: terminal input of the macro language's prompting functions: one keystroke, a line
// read without echo, the prompt they show, and the count of reads that met the end of input.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Sets the prompt that the next read alone shows (runs of trailing blanks shown as one), in
// place of the interpreter's prompt, when standard input is a terminal; TT1IN and TTRSIL show
// it once echo is off. Unlike PRMSTR it leaves the interpreter's own prompt alone.
MO_EXPORT void PRMQEX(Fstr prompt);
// One keystroke: on a terminal one key, read without waiting for Enter and without echo; from
// a pipe or a file one byte (a line end is the Enter key). The key menus' TT1IN(key, status) of
// mobase/base.h is this read passing over line ends from a pipe or a file. A byte of 128 or
// more in a multi-byte code-page class (ceucchk) brings the rest of its character (at most 4 bytes in all). Key out (the field's first
// bytes), its length. Status 0; -1 at the end of input (on a terminal also the key Ctrl-D).
MO_EXPORT void TT1IN(Fstr key, int32_t& length, int32_t& status);
// One line read as TTREAD reads it, but on a terminal without echo (a line end is written
// after it). Status 0, -1 at the end of input, > 0 a read error.
MO_EXPORT void TTRSIL(Fstr line, int32_t& length, int32_t& status);
// Number of terminal reads (TTREAD, TTRSIL, TT1IN) that met the end of input since the start.
MO_EXPORT int32_t TTENDS();
