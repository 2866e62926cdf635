// MESKIL's grid writer: TOVRAN's, with the outside value written as NODATA.
#include <cstring>

#include "meskil/messwp.h"
#include "tovran/cell.h"

int32_t mesout(int32_t type) {
  // Below the integer grid's range (which ends at -2147483646), or minus infinity.
  if (type == 1) return INT32_MIN;
  return static_cast<int32_t>(0xff800000u);
}

void mescre_(Fstr grid, const int32_t& type, const double cell[2], const double origin[2], const int32_t& nrows,
             const int32_t& ncols, const int32_t& features, int32_t& status) {
  const int32_t nodata = 1;
  celcre_(grid, type, cell, origin, nrows, ncols, nodata, features, status);
}

uint32_t mesword(int32_t key) {
  const CelGridBlock& g = celgrd;
  uint32_t bits;
  if (key == mesrow.outside) {
    if (g.type == 1) std::memcpy(&bits, &g.ifill, 4);
    else std::memcpy(&bits, &g.ffill, 4);
  } else {
    std::memcpy(&bits, &key, 4);
  }
  return bits;
}
