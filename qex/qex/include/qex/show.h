// qex: the settings report of &SHOW and [SHOW]: the current value of an interpreter setting.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Answers the setting that the words of the text name. `length` is the result field's
// capacity on entry and the result's length (trailing blanks removed) on return. Status 0;
// 1 not a setting of the interpreter; 2 the second word missing, not allowed or unknown; 3
// the third word missing or unknown, or too many words; 4 too many words for a thread query;
// 11 more than 10 words; -1 the result does not fit (the field is left as it was).
void QEXSHO(Fstr text, Fstr result, int32_t& length, int32_t& status);
// The same on the NUL-terminated side: the result into a buffer of capacity + 1 bytes.
int32_t qexshoC(const char* text, char* result, int32_t capacity, int32_t* length);
// &SHOW: the report of the rest of the current line (quoted strings put back) shown as one
// message, messages off or not; any status but 0 prints the usage of &SHOW and fails (-1).
void ADSHOW(const int32_t& arg, int32_t& status);
// [SHOW]: the report, or for a parameter the interpreter does not know, the command's own
// SHOW hook (1025 characters); status as the last of the two answered.
void show_function(Fstr text, Fstr result, int32_t& length, int32_t& status);

}  // namespace qex
