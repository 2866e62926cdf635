// Selection-set options by number.
#include "mobase/mes.h"
#include "selsys/selsys.h"

// Answers option questions from the shared block selcmn, whose state word SELSTS fills: one switch
// serves the numeric options for both entries, and VALSEL2 adds the text options.
SelectionBlock selcmn;

namespace {

bool numbered(int32_t option, int32_t& value) {
  switch (option) {
    case 1: value = selcmn.word1; return true;
    case 2: value = selcmn.word2; return true;
    case 3: value = selcmn.fclass; return true;
    case 4: value = selcmn.state; return true;
    // Reduced to a flag: a word5 of 7 or -3 gives 1.
    case 5: value = selcmn.word5 != 0 ? 1 : 0; return true;
    case 6: value = selcmn.count; return true;
    case 7: value = selcmn.word7; return true;
    case 8: value = selcmn.word8; return true;
    case 9: value = selcmn.position; return true;
    case 13: value = selcmn.word13; return true;
    default: return false;
  }
}

[[noreturn]] void illegal(const char* who, int32_t option) {
  MESRTN(Fstr(who));
  MESINT(option);
  FATAL("Illegal option code: %1%", -1);
}

}  // namespace

int32_t VALSEL(const int32_t& option) {
  int32_t value = 0;
  // The text options 10 to 12 are illegal here, since only a number can be returned.
  if (!numbered(option, value)) illegal("VALSEL", option);
  return value;
}

void VALSEL2(const int32_t& option, int32_t& value, Fstr text) {
  value = 0;
  text.clear();
  if (numbered(option, value)) return;
  // For 10 to 12 value stays 0.
  const char* t = option == 10 ? selcmn.subclass : option == 11 ? selcmn.table : option == 12 ? selcmn.text12 : nullptr;
  if (!t) illegal("VALSEL2", option);
  text.set(Fstr(const_cast<char*>(t), 128).trim());
}
