// Selection sets: what the feature library asks through its slots when it reads features.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// The selection block. No selection file or current selection is ever named by these
// programs, so only the state word handed over by the feature library changes; the lookups
// work on whatever a filled block names.
struct SelectionBlock {
  char text12[128] = {};    // option 12
  char table[128] = {};     // option 11: QIRO table path of the current selection
  char subclass[128] = {};  // option 10: its sub-class
  int32_t unit = 0;         // the selection file (record file)
  int32_t count = 0;        // option 6: entries in the selection file
  int32_t fclass = 0;       // option 3: class of the current selection; 0 the table itself
  int32_t state = 0;        // option 4: the last word handed over through feature slot 3
  int32_t word13 = 0, word2 = 0, word1 = 0, word7 = 0;
  int32_t bitmap = 0;       // bit set of the current selection
  int32_t position = 0;     // option 9: entry last found; a search starts here
  int32_t word5 = 0;        // option 5, answered as 1 when not 0
  int32_t word8 = 0;
};
extern SelectionBlock selcmn;

// Words of an entry's header record in the selection file (entry n: header 3n - 2, bitmap
// 3n - 1, record 3n not read).
constexpr int32_t kSelHeader = 40;

// The value of a state option: 1-9 and 13 as stored (5 as 0 or 1); any other option is
// fatal "Illegal option code: %1%".
int32_t VALSEL(const int32_t& option);
// Options 1-9 and 13 as VALSEL with a blank text; 10, 11 and 12 their texts with value 0.
void VALSEL2(const int32_t& option, int32_t& value, Fstr text);
// Stores the state word.
void SELSTS(const int32_t& state);
// Feature slot 4: the bitmap selecting a table's features (SELGIB).
void SELGBF(Fstr table, Fstr directory, Fstr dirword, int32_t& bitmap);
// The bitmap that selects the table's features: a new bit set, or 0 when no selection applies.
void SELGIB(Fstr table, Fstr directory, Fstr dirword, int32_t& bitmap);
// Finds an entry of the selection file by key ("directory!word!table"), class (-1: class 0,
// or a coverage entry whose class table is the key), sub-class and state word.
void SELSEK(Fstr key, const int32_t& fclass, Fstr subclass, const int32_t& state, int32_t& value1,
            int32_t& value2, int32_t& found);
