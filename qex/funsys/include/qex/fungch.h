// qex: [GETCHOICE] lists and choice sets. GETCHOICE reads its arguments (plain words,
// display/value pairs, the columns of a text file or two items of a QIRO table), puts the
// display texts into the interpreter's string list and keeps the values, with the -VAR name,
// in a choice set under a pair of keys: the evaluator uses -1, -1, forms their menu and field.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

struct EvlAllocs;

// Builds the list and refills the choice set of the keys. In: `count` arguments of `width`
// characters with their lengths. Out: count the number of entries, the display width (the
// longest display text, at least 1), the placement record (4 words, zeros), the flags (1
// -NONE, 2 -OTHER; a -SORT is done here), the -PROMPT text cut to the prompt field and its
// length. Status 0; 99 the list could not be built (reported unless the message switch is
// off), with count 0.
void GETCHOICE(const char* arguments, const int32_t& width, const int32_t* lengths, int32_t& count,
               int32_t& display_width, int32_t* placement, int32_t& flags, Fstr prompt, int32_t& prompt_length,
               const int32_t& key1, const int32_t& key2, int32_t& status);

// The selection of a set, 1-based; 0 when there is no set or nothing is selected.
void GETCHOSEL(int32_t& index, const int32_t& key1, const int32_t& key2);
// Sets the 0-based selection of an existing set (-1 clears it); no set, nothing happens.
void SETCHOSEL(const int32_t& index, const int32_t& key1, const int32_t& key2);
// True when the set exists and holds at least one value.
bool gch_HasChoices(int32_t key1, int32_t key2);
// The selected value into the field (blank first, cut to the field); blank without one.
void GETCHOVAL(const int32_t& key1, const int32_t& key2, Fstr field);
// The -VAR name into the field (blank first) when the set holds values.
void GETVALVAR(const int32_t& key1, const int32_t& key2, Fstr field);
// Frees the values and the variable name of the set; its count becomes 0.
void FREECHOICE(const int32_t& key1, const int32_t& key2);
// The message switch: 0 reports failures through the status only.
void SETCHOCTX(const int32_t& on);
// The allocation list of a build: whoever started the build frees it after the call.
EvlAllocs& gch_ListHead();
// Byte-wise comparison of two display texts (the order of -SORT).
int32_t gch_Compare(const char* a, const char* b);

// The form entry: the choice string of a field split into blank- or comma-separated words,
// which GETCHOICE then reads as a macro's arguments. Status: the splitter's, else GETCHOICE's.
void gch_FormChoices(Fstr choices, const int32_t& length, int32_t& count, int32_t& display_width,
                     int32_t* placement, int32_t& flags, Fstr prompt, int32_t& prompt_length, const int32_t& key1,
                     const int32_t& key2, int32_t& status);

// The evaluator's step after a [GETCHOICE] call: after a success, the picked value of the set
// -1, -1 goes into the -VAR variable and the set is freed; the build's allocations are freed
// after every call.
void gch_AfterCall(int32_t status);

}  // namespace qex
