// Selection-set queries.
#include "mobase/mes.h"
#include "selsys/selsys.h"

SelectionBlock selcmn;

int32_t VALSEL(const int32_t& option) {
  switch (option) {
    case 4:
      return selcmn.state;
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 13:
      return 0;
    default:
      MESRTN("VALSEL");
      MESINT(option);
      FATAL("Illegal option code: %1%", -1);
  }
}

void SELSTS(const int32_t& state) { selcmn.state = state; }

void SELGBF(Fstr, Fstr, Fstr, int32_t& bitmap) { bitmap = 0; }
