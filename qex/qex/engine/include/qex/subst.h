// qex: the substitution stages of a line: set-aside text, abbreviations and %variables%.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/abbrev.h"

namespace qex {

// Sets aside the rest of an &IF line after &THEN, of an &ELSE line after the word, or of a
// &DO line after &WHILE, &UNTIL or &REPEAT, and cuts the current line before it. Status 0 or -1.
void QEXTCN(int32_t& status);
// The &THEN keyword of an &IF line, searched from the 1-based position: the first word that
// stands for "&THEN" alone among the words that begin "&T" ("&THEN", "&TH"), else the last
// one that could stand for several of them. Its 1-based start and the position after it;
// false when there is none. QEXTCN cuts the line there, and &IF takes the same word.
bool then_keyword(Fstr line, const int32_t& length, int32_t position, int32_t& start, int32_t& after);
// Substitutes the %variable% references of the current line, a name that is no variable
// taking the environment variable of that name. Status 0 or -1.
void QEXVAR(int32_t& status);

}  // namespace qex
