// qex: the substitution stages of a line: set-aside text, abbreviations and %variables%.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Sets aside the rest of an &IF line after &THEN, of an &ELSE line after the word, or of a
// &DO line after &WHILE, &UNTIL or &REPEAT, and cuts the current line before it. Status 0 or -1.
void QEXTCN(int32_t& status);
// Replaces the line's first word by its abbreviation (a variable of that name, local or
// global). Status 0 or -1.
void QEXABB(Fstr line, int32_t& length, int32_t& status);
// Substitutes the %variable% references of the current line, a name that is no variable
// taking the environment variable of that name. Status 0 or -1.
void QEXVAR(int32_t& status);

}  // namespace qex
