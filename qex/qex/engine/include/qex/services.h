// qex: small interpreter services: the yes/no question, settings by number, terminal input,
// messages on and off, the reset, and the helpers of the directive handlers.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/fstr.h"

namespace qex {

// Base-slot routines (slot number in brackets).
// [55] Asks a yes/no question: the answer is ".TRUE.", ".FALSE." or the default for an empty
// reply; length out; status 0, -1 when the default does not fit the answer field, or the
// terminal's read error.
void FUNQRY(Fstr prompt, Fstr dflt, Fstr answer, int32_t& length, int32_t& status);
int32_t QEXLOG(const int32_t& number);  // [54] 1 true, 0 false
int32_t QEXINT(const int32_t& number);  // [53]
void QEXLOG(const int32_t& number, int32_t& value);
void QEXINT(const int32_t& number, int32_t& value);
void QEXTTY();                   // [52]
void QEXEND();                   // [51]
void QEXMOF(const int32_t& flag);  // [41]
void QEXMON();                   // [40]
void QEXRST();                   // [39]

// Shared with the directive handlers and the menus.
bool QEXOKT(int32_t& status);
// The position (from 1) of a word in a short list of keywords by unique abbreviation, any
// case; 0 none, -1 ambiguous.
int32_t keyword_index(std::string_view word, std::initializer_list<const char*> list);
void STRVAL(Fstr field, const int32_t& handle);
void QEXGVR(Fstr name, Fstr value);
void QEXGT1(Fstr text, int32_t& length, int32_t& status);
void QEXGT2(Fstr first, int32_t& first_length, Fstr second, int32_t& second_length, int32_t& status);

}  // namespace qex
