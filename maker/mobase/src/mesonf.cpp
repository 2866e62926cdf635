// The message switch of the macro language's &MESSAGES state.
#include "mobase/mesonf.h"

#include "internal.h"

using namespace mobase_impl;

// Keeps the message switch in the shared message block. The inform flag is stored inverted, so
// MESONF with 5 clears inform_off and MESONG then returns 1.
void MESONF(const int32_t& inform, const int32_t& again, const int32_t& word) {
  MessageBlock& m = messages();
  m.inform_off = inform == 0;
  m.inform_again = again;
  m.switch_word = word;
}

void MESONG(int32_t& inform, int32_t& again, int32_t& word) {
  const MessageBlock& m = messages();
  inform = m.inform_off ? 0 : 1;
  again = m.inform_again;
  word = m.switch_word;
}
