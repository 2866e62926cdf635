// The digitizer transformation block.
#include "dgsys/dgsys.h"

DigitizerTransform dgtcmn;

void DGTRST() {
  DigitizerTransform& t = dgtcmn;
  t.m11 = t.m22 = 1.0;
  t.m12 = t.m21 = t.m13 = t.m23 = 0.0;
  t.trntyp = 1;
}
