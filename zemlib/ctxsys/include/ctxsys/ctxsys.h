// The context block: the number-format code and the context items of a current entry.
#pragma once
#include <cstdint>

struct ContextBlock {
  int32_t format_code = 0;  // the preset value, item 15
};
extern ContextBlock ctxcmn;

// Stores the preset value (the number-format code).
void CTXPRE(const int32_t& preset);
// The option value of a read-ahead request: always 0.
void QRYOPT(int32_t& option);
