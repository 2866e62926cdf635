// The context block: the number-format code and the context items of a current entry, the
// value of an item and the number formatting by the format code.
#pragma once
#include <cstdint>
#include "base/fstr.h"

constexpr int32_t kContextEntries = 1060;

// Per-entry tables are indexed by the slot that the entry map gives (1 to 1060; element 0 is
// read by items 14 and 16).
struct ContextBlock {
  int32_t format_code = 0;  // the preset value, item 15
  int32_t current = 0;      // current entry; 1 to 1060 makes the per-entry items available
  int32_t map[kContextEntries] = {};  // entry -> slot
  int32_t item1[kContextEntries + 1] = {};
  float item2[kContextEntries + 1] = {};
  int32_t packed3[kContextEntries + 1][3] = {};
  float pair_a[kContextEntries + 1][2] = {};  // items 6 and 4
  int32_t item8[kContextEntries + 1] = {};
  int32_t item9[kContextEntries + 1] = {};
  float item10[kContextEntries + 1] = {};
  float pair_b[kContextEntries + 1][2] = {};  // items 11 and 12
  float item23[kContextEntries + 1] = {};
  int32_t item24[kContextEntries + 1] = {};
  int32_t item25[kContextEntries + 1] = {};
  int32_t item26[kContextEntries + 1] = {};
  float item27[kContextEntries + 1] = {};
  int32_t packed28[kContextEntries + 1][3] = {};
  int32_t item29[kContextEntries + 1] = {};
  int32_t item7 = 0;
  float item13 = 0;
  int32_t item30 = 0;
};
extern ContextBlock ctxcmn;

// Stores the preset value (the number-format code).
void CTXPRE(const int32_t& preset);
// The option value of a read-ahead request: always 0.
void QRYOPT(int32_t& option);

// The value of context item 1 to 30 as a real (0.0 for a per-entry item without a current
// entry); any other item is fatal.
float VALCTX(const int32_t& item);
void VALCTR(const int32_t& item, float& value);
// The value as text by the format code: 99 the full double form, n >= 0 n decimals, n < 0 the
// first |n| digits and "x" for the rest, then a point.
void CTXNUM(const double& value, Fstr text);
// Unpacks a three-word packed value: status -1 when it is negative, else 0 and the value.
void CTXUNP(const int32_t* words, int32_t& value, int32_t& status);
