// BRENIK main routine: the arguments and the worker.
#include "brenik/brenik.h"

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"

void BRENIK() {
  aenter2();
  ARGRCV();
  Ftext<128> etak, cover, landmark;
  ARGRCH(etak);
  ARGRCH(cover);
  ARGRCH(landmark);
  ARGEND();
  BRNWRK(etak, cover, landmark);
  AEXFIN();
}
