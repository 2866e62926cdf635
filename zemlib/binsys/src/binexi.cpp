// Spatial index existence test for the unnamed sub-class.
#include "binsys/binsys.h"

void BINEXI(Fstr cover, const int32_t& kind, int32_t& exists, int32_t& status) {
  BINEX2(cover, " ", kind, exists, status);
}
