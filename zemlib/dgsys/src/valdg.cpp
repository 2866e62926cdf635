// The digitizer's device state.
#include "dgsys/dgsys.h"
#include "mobase/mes.h"

DigitizerDevice dgdcmn;

int32_t VALDG(const int32_t& code) {
  if (code == 1) return dgdcmn.type;
  if (code == 2) return dgdcmn.release_wait;
  FATAL(Fstr("Invalid CODE (VALDG)"), -1);
}

void DGNUMB(int32_t& number) {
  // Keys come only from a device; without one the entry holds no digit.
  number = 0;
}
