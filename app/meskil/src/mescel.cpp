// MESKIL's words for the grid writer: the outside value is written as NODATA.
#include <cstring>

#include "gridsys/celwrt.h"
#include "meskil/messwp.h"

int32_t mesout(int32_t type) {
  // Below the integer grid's range (which ends at -2147483646), or minus infinity.
  if (type == 1) return INT32_MIN;
  return static_cast<int32_t>(0xff800000u);
}

uint32_t mesword(int32_t key) {
  if (key == mesrow.outside) return celfill();
  uint32_t bits;
  std::memcpy(&bits, &key, 4);
  return bits;
}
