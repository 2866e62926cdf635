// Selection sets: the state word handed over by the feature library.
#include "selsys/selsys.h"

void SELSTS(const int32_t& state) { selcmn.state = state; }
