// The message switch of the macro language's &MESSAGES state.
#include "mobase/mesonf.h"

#include "internal.h"

using namespace mobase_impl;

void MESONF(const int32_t& inform, const int32_t& warn, const int32_t& word) {
  MessageBlock& m = messages();
  m.inform_off = inform == 0;
  m.warn_off = warn == 0;
  m.switch_word = word;
}

void MESONG(int32_t& inform, int32_t& warn, int32_t& word) {
  const MessageBlock& m = messages();
  inform = m.inform_off ? 0 : 1;
  warn = m.warn_off ? 0 : 1;
  word = m.switch_word;
}
