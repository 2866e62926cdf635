// Selection sets: the state the feature library asks for when it reads features.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// The selection block. No selection file or current selection is ever named by these
// programs, so only the state word handed over by the feature library changes.
struct SelectionBlock {
  int32_t state = 0;  // option 4
};
extern SelectionBlock selcmn;

// The value of a state option: 4 the state word, 1-3, 5-9 and 13 zero; any other option is
// fatal "Illegal option code: %1%".
int32_t VALSEL(const int32_t& option);
// Stores the state word.
void SELSTS(const int32_t& state);
// The bitmap selecting a table's features: 0, no selection applies.
void SELGBF(Fstr table, Fstr directory, Fstr dirword, int32_t& bitmap);
